// The script class "QVCursorResult": one page of groups, chat rooms or messages as the
// service handed it out, with the cursor of the next page.
//
//   const page = chatManager.fetchHistoryMessages("bob", 0, error);
//   page.result();           // new "QVMessage" objects over the page's messages, each call
//   page.nextPageCursor();   // as the core gave it, "" included
//
// Methods, in order: "nextPageCursor", "result"; both take no arguments. The kind written
// last decides which of the two held pages they read: a page of messages (kind 2,
// setMsgCursorResult) or a page of groups (kind 0) or chat rooms (any other kind)
// (setCursorResult). They answer undefined while that page is not held (as for an object
// made by script).
//
// Ownership: the object owns its own copies of the pages, each made once by its setter; the
// elements are the core's shared records, which every "result" array wraps anew.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCURSORRESULT_H
#define QUORVEX_QVNCURSORRESULT_H

#include <napi.h>

#include <cstdint>
#include <memory>

#include "QVBaseObject.h"
#include "QVCursorResultRaw.h"
#include "QVMessage.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNCursorResult : public QVNObjectWrap<QVNCursorResult> {
 public:
  static constexpr const char* kClassName = "QVCursorResult";

  enum CursorType : int32_t {
    GROUP = 0,
    CHATROOM = 1,
    MESSAGE = 2,
  };
  using ObjectResult = QVCursorResultRaw<std::shared_ptr<QVBaseObject>>;
  using MessageResult = QVCursorResultRaw<std::shared_ptr<QVMessage>>;

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for one of the setters to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNCursorResult(const Napi::CallbackInfo& info);

  // Holds a copy of a page of groups or chat rooms, and kind (GROUP or CHATROOM).
  void setCursorResult(const ObjectResult& result, CursorType kind);
  // Holds a copy of a page of messages; the kind becomes MESSAGE.
  void setMsgCursorResult(const MessageResult& result);

 private:
  Napi::Value nextPageCursor(const Napi::CallbackInfo& info);
  Napi::Value result(const Napi::CallbackInfo& info);
  bool readsMessages() const { return mKind == MESSAGE && mMessages; }

  std::unique_ptr<const ObjectResult> mObjects;
  std::unique_ptr<const MessageResult> mMessages;
  CursorType mKind = GROUP;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCURSORRESULT_H
