/*
 * Registers a script class with an empty member list, so its objects serve only to carry the core
 * handle natively.
 */
#include "QVNCallbackObserverHandle.h"

namespace quorvex {

Napi::Object QVNCallbackObserverHandle::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(env, exports, {});
}

Napi::Object QVNCallbackObserverHandle::NewInstance(Napi::Env env) { return newInstance(env); }

QVNCallbackObserverHandle::QVNCallbackObserverHandle(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNCallbackObserverHandle>(info) {}

}  // namespace quorvex
