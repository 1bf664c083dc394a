/*
 * Translates a custom body to and from JSON through its public getters and setters, so each field
 * is locked separately. Local fields make no difference to the output.
 */
#include "QVCustomMessageBodyPrivate.h"

#include "QVCustomMessageBody.h"
#include "QVMessageJsonKeys.h"

namespace quorvex {

QVCustomMessageBodyPrivate::QVCustomMessageBodyPrivate(QVCustomMessageBody* body)
    : QVMessageBodyPrivate(body), mCustom(body) {}

void QVCustomMessageBodyPrivate::writeMembers(QVJsonMemberWriter::Writer& writer, bool) {
  QVJsonMemberWriter::string(writer, MSG_KEY_TYPE, KEY_CUSTOM);
  QVJsonMemberWriter::string(writer, MSG_KEY_CUSTOM_EVENT, mCustom->event());
  QVJsonMemberWriter::pairs(writer, MSG_KEY_CUSTOM_EXTS, mCustom->exts());
}

void QVCustomMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  std::string event;
  // Decoded into a local first: when reading fails, the body keeps the event it had.
  if (QVJsonMemberReader::readString(object, MSG_KEY_CUSTOM_EVENT, event)) mCustom->setEvent(event);
  QVCustomMessageBody::Exts exts;
  if (QVJsonMemberReader::readPairs(object, MSG_KEY_CUSTOM_EXTS, exts)) mCustom->setExts(exts);
}

}  // namespace quorvex
