// Codec of the text body: {"type":"txt","msg":text}.
#ifndef QUORVEX_QVTEXTMESSAGEBODYPRIVATE_H
#define QUORVEX_QVTEXTMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVTextMessageBody;

class QVTextMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVTextMessageBodyPrivate(QVTextMessageBody* body);

 private:
  // The flag is left unused: a text body has no local fields, so both forms are the same.
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void readMembers(const rapidjson::Value& object) override;

  // The same body the base is given, kept under its own type for text() and setText().
  QVTextMessageBody* const mTextBody;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTEXTMESSAGEBODYPRIVATE_H
