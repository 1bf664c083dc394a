/*
 * Keeps one page of core results and turns it into script values on request. Until setPageResult
 * has run, mResult is null and both methods answer undefined. The stored kind matters only to
 * result, where it picks the element maker.
 */
#include "QVNPageResult.h"

#include "QVNMucResultElements.h"

namespace quorvex {

Napi::Object QVNPageResult::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNPageResult;
  return defineClass(env, exports,
                     {InstanceMethod<&W::count>("count"), InstanceMethod<&W::result>("result")});
}

Napi::Object QVNPageResult::NewInstance(Napi::Env env) { return newInstance(env); }

QVNPageResult::QVNPageResult(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNPageResult>(info) {}

void QVNPageResult::setPageResult(const ObjectResult& result, PageType kind) {
  // Copies the page, so the caller's may go away afterwards; a second call frees the earlier copy.
  mResult = std::make_unique<const ObjectResult>(result);
  mKind = kind;
}

Napi::Value QVNPageResult::count(const Napi::CallbackInfo& info) {
  if (!mResult) return info.Env().Undefined();
  return Napi::Number::New(info.Env(), mResult->count());
}

Napi::Value QVNPageResult::result(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!mResult) return env.Undefined();
  if (mKind == GROUP) return QVNMucResultElements::groups(env, mResult->result());
  return QVNMucResultElements::chatrooms(env, mResult->result());
}

}  // namespace quorvex
