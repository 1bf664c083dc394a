// The native part of a "QVChatroomManagerListener" object: the QVChatroomManagerListener the
// chat-room manager holds and calls on the session's callback thread. Each event is copied
// into a record (the core's own room) and delivered on the loop of the environment the object
// was made in, to the function assigned at that moment.
//
// Ownership: shared by the script object's wrapper and by the client that registered it
// (QVNListenerStore), which keeps it until its core client is gone, so the core never calls
// a listener that has been freed; its functions live on the script object
// (QVNListenerFunctions).
//
// Thread safety: the events from any thread; the rest on the loop thread.
#ifndef QUORVEX_QVNCHATROOMMANAGERLISTENERPART_H
#define QUORVEX_QVNCHATROOMMANAGERLISTENERPART_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVChatroomManagerListener.h"
#include "QVNEventHandOff.h"
#include "QVNListenerFunctions.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNChatroomManagerListenerPart : public QVChatroomManagerListener {
 public:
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

  // listener: the script object, with its script slots, whose functions it calls.
  QVNChatroomManagerListenerPart(Napi::Object listener, std::shared_ptr<QVNEventHandOff> handOff);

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

  QVNListenerFunctions& functions() { return *mFunctions; }

 private:
  struct ChatroomCbData;
  class EventRecord;

  // The events with a room and one or two texts.
  void onCallback(ChatroomCbType kind, Room room, const std::string& first,
                  const std::string& second = {});
  void post(ChatroomCbData data);

  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  QVNLiveCount mLive{"QVChatroomManagerListener"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATROOMMANAGERLISTENERPART_H
