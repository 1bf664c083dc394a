// Codec of the custom body: {"type":"custom","customEvent":event,"customExts":[{key:value},
// ...]}; "customExts" only when there are pairs, read back as the command body's "param".
#ifndef QUORVEX_QVCUSTOMMESSAGEBODYPRIVATE_H
#define QUORVEX_QVCUSTOMMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVCustomMessageBody;

class QVCustomMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVCustomMessageBodyPrivate(QVCustomMessageBody* body);

 private:
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void readMembers(const rapidjson::Value& object) override;

  QVCustomMessageBody* const mCustom;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCUSTOMMESSAGEBODYPRIVATE_H
