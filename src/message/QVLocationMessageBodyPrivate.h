// Codec of the location body: {"type":"loc","addr":address,"lat":latitude,"lng":longitude}.
// A coordinate that is not a finite number is written as the no-position value, so the
// document stays valid JSON. Reading takes all or nothing: only when "lat" and "lng" are both
// doubles are the coordinates and the address ("addr" when it is a string, else empty) set.
#ifndef QUORVEX_QVLOCATIONMESSAGEBODYPRIVATE_H
#define QUORVEX_QVLOCATIONMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVLocationMessageBody;

class QVLocationMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVLocationMessageBodyPrivate(QVLocationMessageBody* body);

 private:
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void readMembers(const rapidjson::Value& object) override;

  QVLocationMessageBody* const mLocation;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOCATIONMESSAGEBODYPRIVATE_H
