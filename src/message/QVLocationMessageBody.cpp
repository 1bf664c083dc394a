/*
 * Holds a position and an address behind the inherited field lock, and installs the codec that
 * converts them to and from JSON. The accessors lock for one field at a time, so setting latitude
 * and then longitude is two separate changes to a concurrent reader.
 */
#include "QVLocationMessageBody.h"

#include "QVLocationMessageBodyPrivate.h"

namespace quorvex {

// Delegates, so the codec is installed in one place.
QVLocationMessageBody::QVLocationMessageBody()
    : QVLocationMessageBody(kNoPosition, kNoPosition, "") {}

QVLocationMessageBody::QVLocationMessageBody(const double& latitude, const double& longitude,
                                             const std::string& address)
    : QVMessageBody(LOCATION), mLatitude(latitude), mLongitude(longitude), mAddress(address) {
  init();
}

void QVLocationMessageBody::init() {
  // The codec keeps a plain pointer back to this body and works through its public accessors.
  setCodec(std::make_unique<QVLocationMessageBodyPrivate>(this));
}

double QVLocationMessageBody::latitude() const { return mLock.read(mLatitude); }

double QVLocationMessageBody::longitude() const { return mLock.read(mLongitude); }

std::string QVLocationMessageBody::address() const { return mLock.read(mAddress); }

// Stored unchecked; a non-finite value is replaced only when the body is written.
void QVLocationMessageBody::setLatitude(double latitude) { mLock.write(mLatitude, latitude); }

void QVLocationMessageBody::setLongitude(double longitude) { mLock.write(mLongitude, longitude); }

void QVLocationMessageBody::setAddress(const std::string& address) {
  mLock.write(mAddress, address);
}

}  // namespace quorvex
