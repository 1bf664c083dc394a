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
// core message holds a plain share of that same part (QVNCallbackPart::coreHolder), or, once
// an operation has been started from script (startOperation), a relay to it
// (QVNCallbackRelay): every operation reports through the relay to the message's callback
// of the moment and keeps that callback alive until it has reported, so a callback set while
// an operation is under way hears it, whichever object of the message sets it.
//
// Thread safety: loop thread only. The core message locks itself against the send and
// receive threads.
#ifndef QUORVEX_QVNMESSAGE_H
#define QUORVEX_QVNMESSAGE_H

#include <napi.h>

#include <memory>

#include "QVCallback.h"
#include "QVMessage.h"
#include "QVNCallbackPart.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNMessage : public QVNObjectWrap<QVNMessage> {
 public:
  static constexpr const char* kClassName = "QVMessage";
  // An operation that reports through the message's callback: a send or a resend, or a
  // download.
  enum class Operation { SEND, TRANSFER };

  // What startOperation answers, kept for the core call: meanwhile the core message's
  // callback is the operation's own, which the core reads as the operation begins. When it
  // goes, the core message holds the relay again, unless the core has let go of the
  // operation's callback already (a call refused at once) or something else has taken its
  // place. An empty one does nothing.
  class OperationCall {
   public:
    OperationCall() = default;
    OperationCall(std::shared_ptr<QVMessage> message, std::shared_ptr<QVCallback> operation,
                  std::shared_ptr<QVCallback> relay);
    OperationCall(OperationCall&&) = default;
    OperationCall& operator=(OperationCall&&) = default;
    ~OperationCall();

   private:
    std::shared_ptr<QVMessage> mMessage;
    std::shared_ptr<QVCallback> mOperation;
    std::shared_ptr<QVCallback> mRelay;
  };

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
  // Before a core operation that reports through the message's callback, kept until the
  // call has returned: the operation gets a callback of its own from the message's relay,
  // made when the message has none yet from its script callback (or this object's, when the
  // core let go of it after an earlier report). A send without any callback gets one too, so
  // that a callback set later hears it; a download without one gets none and reports to the
  // listeners. A callback of the core's own on the message is left as it is.
  OperationCall startOperation(Operation operation);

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
