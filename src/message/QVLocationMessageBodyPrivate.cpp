/*
 * Maps the location body to its JSON members and back, going through the body's public accessors
 * so that each field is read and set under its lock.
 */
#include "QVLocationMessageBodyPrivate.h"

#include "QVLocationMessageBody.h"
#include "QVMessageJsonKeys.h"

namespace quorvex {

QVLocationMessageBodyPrivate::QVLocationMessageBodyPrivate(QVLocationMessageBody* body)
    : QVMessageBodyPrivate(body), mLocation(body) {}

// The flag is unnamed because the same members are written with or without local fields.
void QVLocationMessageBodyPrivate::writeMembers(QVJsonMemberWriter::Writer& writer, bool) {
  constexpr double kNoPosition = QVLocationMessageBody::kNoPosition;
  QVJsonMemberWriter::string(writer, MSG_KEY_TYPE, MSG_KIND_LOCATION);
  QVJsonMemberWriter::string(writer, MSG_KEY_ADDR, mLocation->address());
  QVJsonMemberWriter::finiteDouble(writer, MSG_KEY_LAT, mLocation->latitude(), kNoPosition);
  QVJsonMemberWriter::finiteDouble(writer, MSG_KEY_LNG, mLocation->longitude(), kNoPosition);
}

void QVLocationMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  // Read into locals first, so a failure on the second coordinate leaves the body untouched. An
  // integer such as 40 fails as well; 40.0 passes.
  double latitude = 0;
  double longitude = 0;
  if (!QVJsonMemberReader::readDouble(object, MSG_KEY_LAT, latitude) ||
      !QVJsonMemberReader::readDouble(object, MSG_KEY_LNG, longitude)) {
    return;
  }
  std::string address;
  // The result is ignored on purpose: without a string address, the empty one replaces whatever
  // the body held.
  QVJsonMemberReader::readString(object, MSG_KEY_ADDR, address);
  mLocation->setLatitude(latitude);
  mLocation->setLongitude(longitude);
  mLocation->setAddress(address);
}

}  // namespace quorvex
