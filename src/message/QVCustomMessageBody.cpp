/*
 * Holds an event name and its pairs behind the body's lock; getters return copies, so callers
 * never share the stored values. Each constructor ends in init(), which installs the JSON codec.
 */
#include "QVCustomMessageBody.h"

#include "QVCustomMessageBodyPrivate.h"

namespace quorvex {

QVCustomMessageBody::QVCustomMessageBody() : QVCustomMessageBody("") {}

QVCustomMessageBody::QVCustomMessageBody(const std::string& event)
    : QVMessageBody(CUSTOM), mEvent(event) {
  init();
}

// The codec keeps a plain pointer to this body.
void QVCustomMessageBody::init() { setCodec(std::make_unique<QVCustomMessageBodyPrivate>(this)); }

std::string QVCustomMessageBody::event() const { return mLock.read(mEvent); }

void QVCustomMessageBody::setEvent(const std::string& event) { mLock.write(mEvent, event); }

QVCustomMessageBody::Exts QVCustomMessageBody::exts() const { return mLock.read(mExts); }

void QVCustomMessageBody::setExts(const Exts& exts) { mLock.write(mExts, exts); }

}  // namespace quorvex
