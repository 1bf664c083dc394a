// The script class "QVChatroomManagerListener": the object script registers with a chat-room
// manager ("addListener") to hear room events. Script assigns one function per event to its
// write-only accessors, in this order:
//
//   "onLeaveChatroom"                  (room, reason: 0 kicked, 1 destroyed, 2 kicked offline)
//   "onMemberJoinedChatroom"           (room, member)
//   "onMemberLeftChatroom"             (room, member)
//   "onAddMutesFromChatroom"           (room, [member, ...], muteTime)
//   "onRemoveMutesFromChatroom"        (room, [member, ...])
//   "onAddAdminFromChatroom"           (room, admin)
//   "onRemoveAdminFromChatroom"        (room, admin)
//   "onAssignOwnerFromChatroom"        (room, newOwner, oldOwner)
//   "onUpdateAnnouncementFromChatroom" (room, announcement)
//
// The room comes first, always as a new "QVChatroom" over the core's own room (one holding
// none when the event has none), made before the other arguments; two events about one room
// give two objects. Assigning anything but a function keeps the function assigned before;
// reading an accessor yields undefined; an event whose function is unassigned when it arrives
// is dropped. White-list and whole-room mute changes keep the core's empty handlers: no script
// hears them.
//
// Ownership: the wrapper holds one share of the native part (QVNChatroomManagerListenerPart);
// a client holds another while the listener is registered with its chat-room manager, and
// keeps the script object alive for as long.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCHATROOMMANAGERLISTENER_H
#define QUORVEX_QVNCHATROOMMANAGERLISTENER_H

#include <napi.h>

#include <memory>

#include "QVNChatroomManagerListenerPart.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatroomManagerListener : public QVNObjectWrap<QVNChatroomManagerListener> {
 public:
  static constexpr const char* kClassName = "QVChatroomManagerListener";
  using ChatroomCbType = QVNChatroomManagerListenerPart::ChatroomCbType;

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNChatroomManagerListener(const Napi::CallbackInfo& info);

  // The core listener; empty only when the constructor failed.
  const std::shared_ptr<QVNChatroomManagerListenerPart>& part() const { return mPart; }

 private:
  template <ChatroomCbType Kind>
  void setOn(const Napi::CallbackInfo& info, const Napi::Value& value);

  std::shared_ptr<QVNChatroomManagerListenerPart> mPart;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATROOMMANAGERLISTENER_H
