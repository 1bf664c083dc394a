/*
 * Holds a command's action, parameters and online-only flag, each read and written on its own
 * through the body's lock.
 */
#include "QVCmdMessageBody.h"

#include "QVCmdMessageBodyPrivate.h"

namespace quorvex {

QVCmdMessageBody::QVCmdMessageBody() : QVCmdMessageBody("") {}

QVCmdMessageBody::QVCmdMessageBody(const std::string& action)
    : QVMessageBody(COMMAND), mAction(action) {
  init();
}

// The codec keeps a raw pointer back to this body, which it uses to read and set the fields.
void QVCmdMessageBody::init() { setCodec(std::make_unique<QVCmdMessageBodyPrivate>(this)); }

std::string QVCmdMessageBody::action() const { return mLock.read(mAction); }

void QVCmdMessageBody::setAction(const std::string& action) { mLock.write(mAction, action); }

// A copy, so changes to it reach the body only through setParams().
QVCmdMessageBody::Params QVCmdMessageBody::params() const { return mLock.read(mParams); }

void QVCmdMessageBody::setParams(const Params& params) { mLock.write(mParams, params); }

bool QVCmdMessageBody::isDeliverOnlineOnly() const { return mLock.read(mDeliverOnlineOnly); }

void QVCmdMessageBody::deliverOnlineOnly(bool onlineOnly) {
  mLock.write(mDeliverOnlineOnly, onlineOnly);
}

}  // namespace quorvex
