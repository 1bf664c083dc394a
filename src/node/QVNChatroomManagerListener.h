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
// Ownership: the native object is the core listener the chat-room manager holds by pointer;
// the manager wrapper keeps the script object alive while it is registered. The functions are
// shared with every pending event record (QVNListenerFunctions).
//
// Thread safety: the event operations on the core's callback thread (they copy the event and
// post it, touching no script value); everything else on the loop thread.
#ifndef QUORVEX_QVNCHATROOMMANAGERLISTENER_H
#define QUORVEX_QVNCHATROOMMANAGERLISTENER_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVChatroomManagerListener.h"
#include "QVNListenerFunctions.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatroomManagerListener : public QVChatroomManagerListener,
                                   public QVNObjectWrap<QVNChatroomManagerListener> {
 public:
  static constexpr const char* kClassName = "QVChatroomManagerListener";

  using Room = std::shared_ptr<QVChatroom>;
  using Names = std::vector<std::string>;

  // The event kinds, in accessor order; each is the index of its function.
  enum ChatroomCbType : int32_t {
    LEAVE_CHATROOM = 0,
    MEMBER_JOINED = 1,
    MEMBER_LEFT = 2,
    ADD_MUTES = 3,
    REMOVE_MUTES = 4,
    ADD_ADMIN = 5,
    REMOVE_ADMIN = 6,
    ASSIGN_OWNER = 7,
    UPDATE_ANNOUNCEMENT = 8,
    CHATROOM_CB_TYPE_COUNT = 9,
  };

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNChatroomManagerListener(const Napi::CallbackInfo& info);

  // --- QVChatroomManagerListener, on the core's callback thread ---
  void onLeaveChatroom(Room room, QVMuc::QVMucLeaveReason reason) override;
  void onMemberJoinedChatroom(Room room, const std::string& member) override;
  void onMemberLeftChatroom(Room room, const std::string& member) override;
  void onAddMutesFromChatroom(Room room, const Names& members, long long muteTime) override;
  void onRemoveMutesFromChatroom(Room room, const Names& members) override;
  void onAddAdminFromChatroom(Room room, const std::string& admin) override;
  void onRemoveAdminFromChatroom(Room room, const std::string& admin) override;
  void onAssignOwnerFromChatroom(Room room, const std::string& newOwner,
                                 const std::string& oldOwner) override;
  void onUpdateAnnouncementFromChatroom(Room room, const std::string& announcement) override;

 private:
  struct ChatroomCbData;
  class EventRecord;

  template <ChatroomCbType Kind>
  void setOn(const Napi::CallbackInfo& info, const Napi::Value& value);

  // The events with a room and one or two texts.
  void onCallback(ChatroomCbType kind, Room room, const std::string& first,
                  const std::string& second = {});
  void post(ChatroomCbData data);

  std::shared_ptr<QVNListenerFunctions> mFunctions;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATROOMMANAGERLISTENER_H
