/*
 * Translates a voice body to JSON members and back: QVFileBodyMembers handles the attachment's
 * fields, and the duration is handled here.
 */
#include "QVVoiceMessageBodyPrivate.h"

#include "QVFileBodyMembers.h"
#include "QVMessageJsonKeys.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {

QVVoiceMessageBodyPrivate::QVVoiceMessageBodyPrivate(QVVoiceMessageBody* body)
    : QVMessageBodyPrivate(body), mVoice(body) {}

void QVVoiceMessageBodyPrivate::writeMembers(QVJsonMemberWriter::Writer& writer,
                                             bool includeLocalFields) {
  QVJsonMemberWriter::string(writer, MSG_KEY_TYPE, MSG_KIND_VOICE);
  QVFileBodyMembers::writeRemote(writer, *mVoice);
  // The duration is written in both forms; the flag for local fields matters only to the next
  // call.
  QVJsonMemberWriter::int32(writer, MSG_KEY_LENGTH, mVoice->duration());
  QVFileBodyMembers::writeLengthAndLocal(writer, *mVoice, includeLocalFields);
}

void QVVoiceMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  QVFileBodyMembers::read(object, *mVoice);
  int duration = 0;
  // Without a readable number the body keeps its duration, which is 0 after the default
  // constructor.
  if (QVJsonMemberReader::readInt32(object, MSG_KEY_LENGTH, duration))
    mVoice->setDuration(duration);
}

}  // namespace quorvex
