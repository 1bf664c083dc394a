// The script class "QVMessage": script's handle on one core QVMessage record, the very record
// the chat manager, the conversation cache and the database work on.
//
//   new QVMessage(from, to, body[, chatType])                       // a message to send
//   new QVMessage(selector, from, to, body[, chatType[, msgId]])    // 0: to send, else received
//
// Any other arguments leave the object empty: its getters answer undefined and its setters
// do nothing. body is an object of any of the nine body classes, whose body (shared, not
// copied) becomes the message's one body; an object of another class throws a TypeError.
// 40 methods: the field accessors, "bodies" (new wrappers over the message's own bodies),
// "clearBodies", "addBody", the attribute methods, "ext", "callback", "setCallback",
// "setProgress" and "getProgress".
//
// Ownership: the object holds a share of the core message (others may hold the same record)
// and a share of the native part of the "QVCallback" last given to "setCallback", whose
// script object it keeps on its own script slots (QVNScriptSlots): the callback lives as
// long as this object, and a function of it that refers back to the message is no leak. The
// core message holds a share of that same part (QVNCallbackPart::coreHolder) until it lets go
// after the final report of an operation; an operation started from this object
// (startOperation) gives the core message the share that keeps the script callback alive
// until the operation has reported. A send reports to the callback its message holds when it
// reports, so a callback set while a send of the message is under way gets a send's share
// as well, whichever object of the message sets it.
//
// Thread safety: loop thread only. The core message locks itself against the send and
// receive threads.
#ifndef QUORVEX_QVNMESSAGE_H
#define QUORVEX_QVNMESSAGE_H

#include <napi.h>

#include <memory>

#include "QVMessage.h"
#include "QVNCallbackPart.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNMessage : public QVNObjectWrap<QVNMessage> {
 public:
  static constexpr const char* kClassName = "QVMessage";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setMessage to fill.
  static Napi::Object NewInstance(Napi::Env env);
  // The constructor called with (0, from, to, body, chatType), the values passed on as they
  // are; what "createSendMessage" makes.
  static Napi::Object NewSendInstance(Napi::Env env, Napi::Value from, Napi::Value to,
                                      Napi::Value body, Napi::Value chatType);
  // The constructor called with (1, from, to, body, chatType, msgId); what
  // "createReceiveMessage" makes.
  static Napi::Object NewRceiveInstance(Napi::Env env, Napi::Value from, Napi::Value to,
                                        Napi::Value body, Napi::Value chatType, Napi::Value msgId);

  explicit QVNMessage(const Napi::CallbackInfo& info);

  // Replaces the held message; an empty pointer empties the object.
  void setMessage(std::shared_ptr<QVMessage> message) { mMessage = std::move(message); }
  // A new share of the held message; empty when none is held.
  std::shared_ptr<QVMessage> getMessage() const { return mMessage; }
  // Before a core operation that reports through the message's callback (a send or a
  // resend, a download): the core message gets an operation's share of its script callback
  // (or of this object's, when the core let go of it after an earlier report), which keeps
  // the script callback alive until the operation has let go of it. A send without any
  // callback still leaves its mark (QVNCallbackPart::sendWithoutCallback).
  void startOperation(QVNCallbackPart::Operation operation);

 private:
  // A method over one field: a setter takes argument 0 when it is of the field's kind; a
  // getter answers the field, converted to As when one is given.
  template <auto Set>
  void set(const Napi::CallbackInfo& info);
  template <auto Get, class As = void>
  Napi::Value get(const Napi::CallbackInfo& info);
  template <auto Clear>
  void clear(const Napi::CallbackInfo& info);

  Napi::Value bodies(const Napi::CallbackInfo& info);
  void addBody(const Napi::CallbackInfo& info);
  void setAttribute(const Napi::CallbackInfo& info);
  Napi::Value getAttribute(const Napi::CallbackInfo& info);
  void setJsonAttribute(const Napi::CallbackInfo& info);
  Napi::Value getJsonAttribute(const Napi::CallbackInfo& info);
  Napi::Value ext(const Napi::CallbackInfo& info);
  Napi::Value callback(const Napi::CallbackInfo& info);
  void setCallback(const Napi::CallbackInfo& info);

  std::shared_ptr<QVMessage> mMessage;
  std::shared_ptr<QVNCallbackPart> mCallback;
  QVNLiveCount mLive{kClassName};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNMESSAGE_H
