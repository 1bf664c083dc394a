/*
 * Lets script read one page of a cursor query: the page's elements and the cursor for the next
 * page. A setter stores a copy of the core result with its kind, and the two script methods use
 * that kind to pick the stored page and the wrapper class for its elements. Until a setter has
 * run, both answer undefined.
 */
#include "QVNCursorResult.h"

#include "QVNMessage.h"
#include "QVNMucResultElements.h"
#include "QVNWrapperList.h"

namespace quorvex {

Napi::Object QVNCursorResult::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNCursorResult;
  return defineClass(env, exports,
                     {InstanceMethod<&W::nextPageCursor>("nextPageCursor"),
                      InstanceMethod<&W::result>("result")});
}

Napi::Object QVNCursorResult::NewInstance(Napi::Env env) { return newInstance(env); }

QVNCursorResult::QVNCursorResult(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNCursorResult>(info) {}

void QVNCursorResult::setCursorResult(const ObjectResult& result, CursorType kind) {
  // The page is copied, so the caller's result object need not outlive this call.
  mObjects = std::make_unique<const ObjectResult>(result);
  mKind = kind;
}

void QVNCursorResult::setMsgCursorResult(const MessageResult& result) {
  mMessages = std::make_unique<const MessageResult>(result);
  mKind = MESSAGE;
}

Napi::Value QVNCursorResult::nextPageCursor(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (readsMessages()) return Napi::String::New(env, mMessages->nextPageCursor());
  if (mObjects) return Napi::String::New(env, mObjects->nextPageCursor());
  return env.Undefined();
}

Napi::Value QVNCursorResult::result(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (readsMessages()) {
    return QVNWrapperList::array<&QVNMessage::setMessage>(env, mMessages->result());
  }
  if (!mObjects) return env.Undefined();
  // Message pages have returned above; GROUP makes group objects, and any other kind is read as
  // chatrooms, so a new kind needs its own branch here.
  if (mKind == GROUP) return QVNMucResultElements::groups(env, mObjects->result());
  return QVNMucResultElements::chatrooms(env, mObjects->result());
}

}  // namespace quorvex
