/*
 * Connects the script's three write-only accessors to one native part. The constructor builds that
 * part from the observer handle, the environment's hand-off and the object's prepared slots, and
 * each accessor then stores its function under its own event kind.
 */
#include "QVNCallback.h"

#include "QVNCallbackObserverHandle.h"
#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

Napi::Object QVNCallback::Init(Napi::Env env, Napi::Object exports) {
  // Setters without getters: reading an accessor yields undefined.
  return defineClass(
      env, exports,
      {InstanceAccessor("onSuccess", nullptr, &QVNCallback::setOnSuccessCallback),
       InstanceAccessor("onFail", nullptr, &QVNCallback::setOnFailCallback),
       InstanceAccessor("onProgress", nullptr, &QVNCallback::setOnProgressCallback)});
}

Napi::Object QVNCallback::NewInstance(Napi::Env env) { return newInstance(env); }

QVNCallback::QVNCallback(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNCallback>(info) {
  const QVNCallbackObserverHandle* handle = QVNCallbackObserverHandle::Unwrap(info[0]);
  if (!handle) return;  // the TypeError fails the new expression
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  // The slots are prepared before the part is created, because create requires them. Any early
  // return leaves mPart empty.
  if (!environment || !QVNScriptSlots::prepare(Value())) return;
  mPart = QVNCallbackPart::create(Value(), handle->handle(), environment->handOff());
}

void QVNCallback::setOnSuccessCallback(const Napi::CallbackInfo&, const Napi::Value& value) {
  setFunction(QVNCallbackPart::CB_SUCCESS, value);
}

void QVNCallback::setOnFailCallback(const Napi::CallbackInfo&, const Napi::Value& value) {
  setFunction(QVNCallbackPart::CB_FAIL, value);
}

void QVNCallback::setOnProgressCallback(const Napi::CallbackInfo&, const Napi::Value& value) {
  setFunction(QVNCallbackPart::CB_PROGRESS, value);
}

void QVNCallback::setFunction(QVNCbType kind, const Napi::Value& value) {
  // mPart is empty if the constructor stopped early. A value that isn't a function leaves the
  // earlier one in place, so assigning null doesn't clear a callback.
  if (mPart && value.IsFunction()) mPart->setFunction(kind, value.As<Napi::Function>());
}

}  // namespace quorvex
