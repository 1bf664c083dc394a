/*
 * Gives script a client's login name, password and token: each getter passes one copying accessor
 * of the core record to read, which answers undefined or a new string. setLoginInfo has to run
 * before the getters can answer a string, since a new object starts with a null record.
 */
#include "QVNLoginInfo.h"

#include <utility>

namespace quorvex {

Napi::Object QVNLoginInfo::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(env, exports,
                     {InstanceMethod<&QVNLoginInfo::getLoginUser>("loginUser"),
                      InstanceMethod<&QVNLoginInfo::getLoginPassword>("loginPassword"),
                      InstanceMethod<&QVNLoginInfo::getLoginToken>("loginToken")});
}

Napi::Object QVNLoginInfo::NewInstance(Napi::Env env) { return newInstance(env); }

QVNLoginInfo::QVNLoginInfo(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNLoginInfo>(info) {}

// The record is kept as a bare pointer, so client must be the hold of the very client that owns
// it: read decides from this hold alone whether the pointer may still be followed.
void QVNLoginInfo::setLoginInfo(QVLoginInfo& record, QVNClientHold client) {
  mRecord = &record;
  mClient = std::move(client);
}

Napi::Value QVNLoginInfo::getLoginUser(const Napi::CallbackInfo& info) {
  return read(info.Env(), &QVLoginInfo::loginUserCopy);
}

Napi::Value QVNLoginInfo::getLoginPassword(const Napi::CallbackInfo& info) {
  return read(info.Env(), &QVLoginInfo::loginPasswordCopy);
}

Napi::Value QVNLoginInfo::getLoginToken(const Napi::CallbackInfo& info) {
  return read(info.Env(), &QVLoginInfo::loginTokenCopy);
}

Napi::Value QVNLoginInfo::read(Napi::Env env, std::string (QVLoginInfo::*copy)() const) const {
  // The record lives in the core client: none to read once the client has ended.
  if (!mRecord || !mClient.core()) return env.Undefined();
  return Napi::String::New(env, (mRecord->*copy)());
}

}  // namespace quorvex
