// The script class "QVChatManagerListener": the object through which script hears the chat
// manager's events. Script assigns a function to each event it wants and registers the
// object with "addListener" of a "QVChatManager"; the core calls the object's native part on
// its callback thread, and each event reaches the function assigned at delivery on the loop
// thread.
//
//   const listener = new QVChatManagerListener();
//   listener.onReceiveMessages = (messages) => ...;    // an array of new "QVMessage" objects
//   chatManager.addListener(listener);
//
// Eight write-only accessors, in order (the event's arguments in brackets):
//   "onReceiveMessages" (messages), "onReceiveCmdMessages" (messages),
//   "onMessageStatusChanged" (message, error), "onMessageAttachmentsStatusChanged" (message,
//   error), "onReceiveHasReadAcks" (messages), "onReceiveHasDeliveredAcks" (messages),
//   "onReceiveRecallMessages" (messages), "onUpdateConversationList" (conversations).
// Assigning a function replaces the previous one; any other value is ignored; reading gives
// undefined. An event whose function is unassigned at delivery is dropped. Group and
// conversation read acknowledgements, the group read-ack update and private messages never
// reach script.
//
// Ownership: the wrapper holds one share of the native part (QVNChatManagerListenerPart); a
// client holds another while the listener is registered with its chat manager, and keeps
// the script object alive for as long.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCHATMANAGERLISTENER_H
#define QUORVEX_QVNCHATMANAGERLISTENER_H

#include <napi.h>

#include <memory>

#include "QVNChatManagerListenerPart.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatManagerListener : public QVNObjectWrap<QVNChatManagerListener> {
 public:
  static constexpr const char* kClassName = "QVChatManagerListener";
  using ChatManagerCbType = QVNChatManagerListenerPart::ChatManagerCbType;

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNChatManagerListener(const Napi::CallbackInfo& info);

  // The core listener; empty only when the constructor failed.
  const std::shared_ptr<QVNChatManagerListenerPart>& part() const { return mPart; }

 private:
  template <ChatManagerCbType Kind>
  void assign(const Napi::CallbackInfo& info, const Napi::Value& value);

  std::shared_ptr<QVNChatManagerListenerPart> mPart;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATMANAGERLISTENER_H
