// What the chat-room manager tells the application about the rooms the login user is in: the
// user is out of a room (kicked, the room destroyed), other users came or went, were muted,
// white-listed or made admin or owner, the whole room was muted or unmuted, or the
// announcement changed. Every event has an empty default, so an implementer overrides only
// what it wants.
//
// Registered by raw pointer with QVChatroomManager::addListener; the manager never owns or
// deletes a listener, and a listener removes itself before it goes away (nobody deletes
// through this type, so the destructor is protected and not virtual).
// Threads: every call runs on the session's callback thread ("CallbackTaskQueue"), one at a
// time, while the manager holds its listener set's lock: a listener must not add or remove
// chat-room listeners from inside a call, and must not throw. The room is the manager's one
// shared object for its id, with its state already changed by the event.
#ifndef QUORVEX_QVCHATROOMMANAGERLISTENER_H
#define QUORVEX_QVCHATROOMMANAGERLISTENER_H

#include <memory>
#include <string>
#include <vector>

#include "QVChatroom.h"
#include "QVMuc.h"

namespace quorvex {

class QVChatroomManagerListener {
 public:
  // The login user is out of the room; it has left the joined list.
  virtual void onLeaveChatroom(std::shared_ptr<QVChatroom>, QVMuc::QVMucLeaveReason) {}
  virtual void onMemberJoinedChatroom(std::shared_ptr<QVChatroom>, const std::string&) {}
  virtual void onMemberLeftChatroom(std::shared_ptr<QVChatroom>, const std::string&) {}
  // The users are muted until muteExpire (milliseconds since 1970).
  virtual void onAddMutesFromChatroom(std::shared_ptr<QVChatroom>,
                                      const std::vector<std::string>&, long long) {}
  virtual void onRemoveMutesFromChatroom(std::shared_ptr<QVChatroom>,
                                         const std::vector<std::string>&) {}
  virtual void onAddWhiteListFromChatroom(std::shared_ptr<QVChatroom>,
                                          const std::vector<std::string>&) {}
  virtual void onRemoveWhiteListFromChatroom(std::shared_ptr<QVChatroom>,
                                             const std::vector<std::string>&) {}
  // True: the whole room was muted; false: unmuted.
  virtual void onAllMembersMuteChangedFromChatroom(std::shared_ptr<QVChatroom>, bool) {}
  virtual void onAddAdminFromChatroom(std::shared_ptr<QVChatroom>, const std::string&) {}
  virtual void onRemoveAdminFromChatroom(std::shared_ptr<QVChatroom>, const std::string&) {}
  // (room, new owner, old owner).
  virtual void onAssignOwnerFromChatroom(std::shared_ptr<QVChatroom>, const std::string&,
                                         const std::string&) {}
  // An empty text: the announcement was deleted.
  virtual void onUpdateAnnouncementFromChatroom(std::shared_ptr<QVChatroom>,
                                                const std::string&) {}

 protected:
  QVChatroomManagerListener() = default;
  QVChatroomManagerListener(const QVChatroomManagerListener&) = default;
  QVChatroomManagerListener& operator=(const QVChatroomManagerListener&) = default;
  ~QVChatroomManagerListener() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATROOMMANAGERLISTENER_H
