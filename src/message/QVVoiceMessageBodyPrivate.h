// Codec of the voice body: {"type":"audio","url","filename","secret"?,"length":duration,
// "file_length"} and, with local fields, "localPath" and "attachmentDownloadStatus".
#ifndef QUORVEX_QVVOICEMESSAGEBODYPRIVATE_H
#define QUORVEX_QVVOICEMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVVoiceMessageBody;

class QVVoiceMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVVoiceMessageBodyPrivate(QVVoiceMessageBody* body);

 private:
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void readMembers(const rapidjson::Value& object) override;

  QVVoiceMessageBody* const mVoice;
};

}  // namespace quorvex

#endif  // QUORVEX_QVVOICEMESSAGEBODYPRIVATE_H
