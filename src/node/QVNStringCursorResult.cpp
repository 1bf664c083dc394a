/*
 * Bridges a native page of strings to script: an object starts empty, setStringCursorResult fills
 * it from native code, and the two script methods convert what is held afresh on each call.
 */
#include "QVNStringCursorResult.h"

#include "QVNWrapperList.h"

namespace quorvex {

Napi::Object QVNStringCursorResult::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNStringCursorResult;
  return defineClass(env, exports,
                     {InstanceMethod<&W::nextPageCursor>("nextPageCursor"),
                      InstanceMethod<&W::result>("result")});
}

Napi::Object QVNStringCursorResult::NewInstance(Napi::Env env) { return newInstance(env); }

QVNStringCursorResult::QVNStringCursorResult(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNStringCursorResult>(info) {}

void QVNStringCursorResult::setStringCursorResult(const QVCursorResultRaw<std::string>& result) {
  // The new copy is complete before the old page is released, so a result that refers to the page
  // already held is still read whole.
  mResult = std::make_unique<const QVCursorResultRaw<std::string>>(result);
}

Napi::Value QVNStringCursorResult::nextPageCursor(const Napi::CallbackInfo& info) {
  // Undefined tells script that no page was set, which differs from a set page whose cursor is "".
  if (!mResult) return info.Env().Undefined();
  return Napi::String::New(info.Env(), mResult->nextPageCursor());
}

Napi::Value QVNStringCursorResult::result(const Napi::CallbackInfo& info) {
  if (!mResult) return info.Env().Undefined();
  return QVNWrapperList::strings(info.Env(), mResult->result());
}

}  // namespace quorvex
