// The one object through which the client creates, finds, joins, leaves, administers and
// queries chat rooms, keeps the rooms the login user is in (in memory and in the per-user
// database) and tells its listeners of the server's room events.
//
//   QVChatroomManager rooms(configManager, session, database, chatManager);
//   session->addConnectionListener(&rooms);
//   rooms.setChatroomListUpdateCallback([](const auto& joined) { ... });
//   QVError error;
//   auto room = rooms.joinChatroom("r1", error);
//
// Rooms: one live QVChatroom per id for as long as anybody holds it (mAllChatrooms keeps weak
// references), so lists, specifications, joins, stored rows and events all refresh the same
// objects. The joined rooms (mJoinedChatrooms) and the stored rows change together, and every
// change of that list reaches the list-update callback with a snapshot in id order.
//
// Membership does not outlive a login: onInit (after each login) leaves every room stored by
// the previous one, and a leave that cannot reach the server stays pending
// (mPendingLeaveChatrooms) and is sent again from "ChatroomTaskQueue" at every connection.
// A join cancels a pending leave of its room; mMutex makes a join and a background leave of
// one room never interleave.
//
// Ownership: owns its REST worker and its "ChatroomTaskQueue" thread. Shares the
// configuration manager, the session manager and the database; borrows the session's
// protocol chat client (registered with it as a MUC handler for its whole life) and the chat
// manager, which must outlive it. Listeners are borrowed.
//
// Threads:
// - Every interface operation: the caller's thread, blocking on its REST request. Any number
//   of callers at once.
// - handleMUCOperation: the session's connection thread. It erases pending leaves and applies
//   the login user's own joins and leaves there; everything else is posted to the session's
//   callback thread, where the event job changes the room's state (fetching a specification
//   for a room not joined) and calls the listeners under the listener set's lock.
// - onConnect, onDisconnect: the session's callback thread; onConnect only posts.
// - The background leaves: "ChatroomTaskQueue".
// - The list-update callback runs on whichever thread changed the joined list, outside the
//   containers' locks, one call at a time; it may be replaced from any thread, and once the
//   replacement has returned the old receiver is not called again.
// - Destruction (from the owner, off the callback thread): stops listening to the session,
//   ends the event jobs (one running finishes first; later ones do nothing), stops the task
//   queue (its running leave finishes; queued ones are dropped), leaves the chat client, then
//   deletes the REST worker.
#ifndef QUORVEX_QVCHATROOMMANAGER_H
#define QUORVEX_QVCHATROOMMANAGER_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MucEventHandler.h"
#include "QVChatroom.h"
#include "QVChatroomManagerInterface.h"
#include "QVChatroomManagerListener.h"
#include "QVConnectionListener.h"
#include "QVLifetimeGuard.h"
#include "QVManagerBase.h"
#include "QVMucCreator.h"
#include "QVMucLogin.h"
#include "QVMucManager.h"
#include "QVTaskEpoch.h"
#include "QVTaskQueue.h"
#include "qvstl.h"

namespace quorvex {

namespace protocol {
class ChatClient;
}

class QVCancellation;
class QVChatManagerInterface;
class QVConfigManager;
class QVDatabase;
class QVMucPrivate;
class QVSessionManager;

class QVChatroomManager : public QVChatroomManagerInterface,
                          public QVManagerBase,
                          public protocol::MucEventHandler,
                          public QVConnectionListener,
                          public QVMucCreator {
 public:
  using ChatroomListUpdateCallback =
      std::function<void(const std::vector<std::shared_ptr<QVChatroom>>&)>;

  // The reason of a room KICK that removed the user as offline.
  static constexpr const char* kKickOfflineReason = "chatroom kick offline user";
  // The mute expiry every ADD_MUTE event reports (milliseconds since 1970): the event
  // carries none of its own.
  static constexpr long long kEventMuteExpire = 4638873600000LL;

  // Every REST request of the manager takes `requestCancellation` (the client's, cancelled
  // when its teardown begins); without one they run to their time-outs.
  QVChatroomManager(std::shared_ptr<QVConfigManager> configManager,
                    std::shared_ptr<QVSessionManager> sessionManager,
                    std::shared_ptr<QVDatabase> database, QVChatManagerInterface* chatManager,
                    std::shared_ptr<const QVCancellation> requestCancellation = nullptr);
  ~QVChatroomManager() override;

  // --- QVChatroomManagerInterface (QVChatroomManager.cpp, ...Membership.cpp,
  // ...Queries.cpp) ---
  void addListener(QVChatroomManagerListener* listener) override;
  void removeListener(QVChatroomManagerListener* listener) override;
  void clearListeners() override;
  std::shared_ptr<QVChatroom> chatroomWithId(const std::string& chatroomId) override;
  std::vector<std::shared_ptr<QVChatroom>> fetchAllChatrooms(QVError& error) override;
  std::shared_ptr<QVChatroom> createChatroom(const std::string& subject,
                                             const std::string& description,
                                             const std::string& welcomeMessage,
                                             const QVMucSetting& setting,
                                             const std::vector<std::string>& members,
                                             QVError& error) override;
  void destroyChatroom(const std::string& chatroomId, QVError& error) override;
  std::shared_ptr<QVChatroom> changeChatroomSubject(const std::string& chatroomId,
                                                    const std::string& subject,
                                                    QVError& error) override;
  std::shared_ptr<QVChatroom> changeChatroomDescription(const std::string& chatroomId,
                                                        const std::string& description,
                                                        QVError& error) override;
  std::shared_ptr<QVChatroom> changeChatroomExtension(const std::string& chatroomId,
                                                      const std::string& extension,
                                                      QVError& error) override;
  std::shared_ptr<QVChatroom> fetchChatroomSpecification(const std::string& chatroomId,
                                                         QVError& error,
                                                         bool fetchMembers) override;
  QVCursorResultRaw<std::string> fetchChatroomMembers(const std::string& chatroomId,
                                                      const std::string& cursor, int pageSize,
                                                      QVError& error) override;
  std::shared_ptr<QVChatroom> joinChatroom(const std::string& chatroomId,
                                           QVError& error) override;
  void leaveChatroom(const std::string& chatroomId, QVError& error) override;
  QVCursorResultRaw<std::shared_ptr<QVBaseObject>> fetchChatroomsWithCursor(
      const std::string& cursor, int pageSize, QVError& error) override;
  QVPageResultRaw<std::shared_ptr<QVBaseObject>> fetchChatroomsWithPage(int pageNum,
                                                                        int pageSize,
                                                                        QVError& error) override;
  std::shared_ptr<QVChatroom> joinedChatroomById(const std::string& chatroomId) override;
  std::shared_ptr<QVChatroom> transferChatroomOwner(const std::string& chatroomId,
                                                    const std::string& newOwner,
                                                    QVError& error) override;
  std::shared_ptr<QVChatroom> addChatroomAdmin(const std::string& chatroomId,
                                               const std::string& admin,
                                               QVError& error) override;
  std::shared_ptr<QVChatroom> removeChatroomAdmin(const std::string& chatroomId,
                                                  const std::string& admin,
                                                  QVError& error) override;
  std::shared_ptr<QVChatroom> muteChatroomMembers(const std::string& chatroomId,
                                                  const std::vector<std::string>& members,
                                                  long long muteDuration,
                                                  QVError& error) override;
  std::shared_ptr<QVChatroom> unmuteChatroomMembers(const std::string& chatroomId,
                                                    const std::vector<std::string>& members,
                                                    QVError& error) override;
  std::shared_ptr<QVChatroom> addWhiteListMembers(const std::string& chatroomId,
                                                  const std::vector<std::string>& members,
                                                  QVError& error) override;
  std::shared_ptr<QVChatroom> removeWhiteListMembers(const std::string& chatroomId,
                                                     const std::vector<std::string>& members,
                                                     QVError& error) override;
  std::shared_ptr<QVChatroom> muteAllChatroomMembers(const std::string& chatroomId,
                                                     QVError& error) override;
  std::shared_ptr<QVChatroom> unmuteAllChatroomMembers(const std::string& chatroomId,
                                                       QVError& error) override;
  const std::vector<std::pair<std::string, long long>> fetchChatroomMutes(
      const std::string& chatroomId, int pageNum, int pageSize, QVError& error) override;
  std::vector<std::string> fetchChatroomWhiteList(const std::string& chatroomId,
                                                  QVError& error) override;
  bool fetchIsMemberInWhiteList(const std::string& chatroomId, QVError& error) override;
  std::shared_ptr<QVChatroom> removeChatroomMembers(const std::string& chatroomId,
                                                    const std::vector<std::string>& members,
                                                    QVError& error) override;
  std::shared_ptr<QVChatroom> blockChatroomMembers(const std::string& chatroomId,
                                                   const std::vector<std::string>& members,
                                                   QVError& error) override;
  std::shared_ptr<QVChatroom> unblockChatroomMembers(const std::string& chatroomId,
                                                     const std::vector<std::string>& members,
                                                     QVError& error) override;
  const std::vector<std::string> fetchChatroomBans(const std::string& chatroomId, int pageNum,
                                                   int pageSize, QVError& error) override;
  std::string fetchChatroomAnnouncement(const std::string& chatroomId, QVError& error) override;
  std::shared_ptr<QVChatroom> updateChatroomAnnouncement(const std::string& chatroomId,
                                                         const std::string& announcement,
                                                         QVError& error) override;

  // --- QVManagerBase ---
  // After each login: leaves every room the previous login stored.
  void onInit() override;
  // At logout: forgets every room in memory, and the jobs still queued for the user; the
  // stored rows stay, no list update.
  void onDestroy() override;

  // --- QVMucCreator: the live room of the id (chatroomWithId) ---
  std::shared_ptr<QVChatroom> createChatroomWithId(const std::string& chatroomId) override;

  // --- protocol::MucEventHandler (QVChatroomManagerEvents.cpp) ---
  void handleMUCOperation(const protocol::MUCBody& body) override;

  // --- QVConnectionListener ---
  // Sends the pending leaves from the task queue.
  void onConnect() override;
  void onDisconnect(std::shared_ptr<QVError> error) override;

  // Replaces the receiver of the joined list; an empty function silences it.
  void setChatroomListUpdateCallback(ChatroomListUpdateCallback callback);

 private:
  // --- The login an operation runs for (QVMucLogin) ---
  // An operation (a posted job: from when it is posted) changes the joined rooms, the
  // pending leaves and the rows only for the login it began under: once that login has
  // ended, what its request brings is dropped (a specification read for it ends with 201).
  using Login = QVMucLogin::Id;
  Login currentLogin() const;
  bool isCurrentLogin(Login login) const;
  std::shared_ptr<QVChatroom> fetchChatroomSpecification(const std::string& chatroomId,
                                                         QVError& error, bool fetchMembers,
                                                         Login login);
  void leaveChatroom(const std::string& chatroomId, QVError& error, Login login);

  // --- Rooms and bookkeeping (QVChatroomManager.cpp) ---
  // The start of every operation on one joined room: 700 for an empty id; a joined room
  // after the session check (whatever its outcome); otherwise the room's specification,
  // with 702 when it shows the login user in no role.
  std::shared_ptr<QVChatroom> getValidJoinedChatroomById(const std::string& chatroomId,
                                                         QVError& error);
  // The room joins the list, its row is stored and the list update sent; nothing for null or
  // a room already joined.
  void insertMyChatroom(const std::shared_ptr<QVChatroom>& chatroom, Login login);
  // The room leaves the list and the store (its conversation too with removeConversation)
  // and the list update is sent; nothing when it was not joined.
  void removeMyChatroom(const std::string& chatroomId, bool removeConversation, Login login);
  // removeMyChatroom without the list update; false when the room was not joined.
  bool forgetJoinedChatroom(const std::string& chatroomId, bool removeConversation,
                            Login login);
  void callbackMyChatroomListUpdate();
  // Whether leaving a room removes its conversation (true without a chat configuration).
  bool shouldDeleteConversation() const;
  // Whether a configuration lets an owner leave its room (true without one).
  bool isOwnerLeaveAllowed() const;
  // The owner rule: the login user may not leave a room it owns unless allowed.
  bool isLeaveForbidden(const QVChatroom& chatroom, bool ownerLeaveAllowed) const;
  void clearReleasedChatrooms();
  // The joined room, or the room after a specification fetch whose error is dropped.
  std::shared_ptr<QVChatroom> getChatroomWithSpecification(const std::string& chatroomId,
                                                           Login login);
  std::string loginUser() const;
  void erasePendingLeave(const std::string& chatroomId);

  // --- Leaving in the background (QVChatroomManagerMembership.cpp) ---
  void leaveAllJoinedChatrooms();
  void leavePendingChatrooms();
  // The job of leaveAllJoinedChatrooms on the task queue; it stops once its login has ended,
  // before it takes a room from the pending leaves of the next.
  void leaveStoredChatrooms(const std::vector<std::shared_ptr<QVChatroom>>& chatrooms,
                            Login login);
  // The quit of one room by a background leave, under mMutex: success, or the service no
  // longer knowing the room, forget it; any other failure keeps it joined, stored and pending.
  void quitInBackground(const std::shared_ptr<QVChatroom>& chatroom, bool removeConversation,
                        Login login);
  // Whether a quit's code means the user is out of the room: success, or the service does not
  // know the room (705, or 700 for a 404).
  static bool isOutOfChatroom(int code);

  // --- Administration (QVChatroomManagerQueries.cpp) ---
  // A request on the state of a room that passed the joined-room check.
  using JoinedRequest = std::function<void(QVMucPrivate* state)>;
  // The joined-room check, then the request unless the check set an error; the room the check
  // returned.
  std::shared_ptr<QVChatroom> requestOnJoinedChatroom(const std::string& chatroomId,
                                                      QVError& error,
                                                      const JoinedRequest& request);
  std::shared_ptr<QVChatroom> changeChatroomAttribute(const std::string& chatroomId,
                                                      QVMucManager::MucAttributeType type,
                                                      const std::string& value,
                                                      QVError& error);
  std::shared_ptr<QVChatroom> chatroomListOperation(const std::string& chatroomId,
                                                    QVMucManager::MucListOperationType type,
                                                    const std::vector<std::string>& members,
                                                    QVError& error);
  std::shared_ptr<QVChatroom> chatroomRoleOperation(const std::string& chatroomId,
                                                    QVMucManager::MucRoleOperationType type,
                                                    const std::string& user, QVError& error);
  // The members in order without the login user and without repeats.
  std::vector<std::string> removeLoginUserAndDuplicate(
      const std::vector<std::string>& members) const;
  // The rooms of a list answer, in its order.
  static std::vector<std::shared_ptr<QVChatroom>> chatroomsOf(
      const std::vector<std::shared_ptr<QVBaseObject>>& objects);

  // --- Events (QVChatroomManagerEvents.cpp) ---
  // The operation of a body that is not the login user's own; `room` is its id.
  void dispatchEvent(const protocol::MUCBody& body, const std::string& room);
  // The login user's own join or leave (from this or another device); no listener hears it.
  void applyOwnOperation(int operation, const std::string& room);
  void callbackLeaveChatroom(const std::string& chatroomId, QVMuc::QVMucLeaveReason reason);
  void callbackMemberJoin(const std::string& chatroomId, const std::string& member);
  void callbackMemberLeave(const std::string& chatroomId, const std::string& member);
  void callbackAddMutes(const std::string& chatroomId, const std::vector<std::string>& members,
                        long long muteExpire);
  void callbackRemoveMutes(const std::string& chatroomId,
                           const std::vector<std::string>& members);
  void callbackAddWhiteList(const std::string& chatroomId,
                            const std::vector<std::string>& members);
  void callbackRemoveWhiteList(const std::string& chatroomId,
                               const std::vector<std::string>& members);
  void callbackAllMembersMuted(const std::string& chatroomId);
  void callbackAllMembersUnmuted(const std::string& chatroomId);
  void callbackAddAdmin(const std::string& chatroomId, const std::string& admin);
  void callbackRemoveAdmin(const std::string& chatroomId, const std::string& admin);
  void callbackAssignOwner(const std::string& chatroomId, const std::string& newOwner,
                           const std::string& oldOwner);
  void callbackUpdateAnnouncement(const std::string& chatroomId,
                                  const std::string& announcement);

  // What an event job does to the room before the listeners hear of it, and how each
  // listener is told.
  using EventChange = std::function<void(QVChatroom& chatroom)>;
  using EventCall =
      std::function<void(QVChatroomManagerListener& listener,
                         const std::shared_ptr<QVChatroom>& chatroom)>;
  // Posts one event job to the callback thread.
  void postEvent(const std::string& chatroomId, EventChange change, EventCall call);
  // The job: the room (joined, or after a specification fetch), the change, the listeners;
  // nothing once the login it was posted under has ended.
  void runEvent(const std::string& chatroomId, const EventChange& change, const EventCall& call,
                Login login);

  QVSet<QVChatroomManagerListener*> mListeners;
  std::shared_ptr<QVConfigManager> mConfigManager;
  std::shared_ptr<QVSessionManager> mSessionManager;
  protocol::ChatClient* mChatClient = nullptr;
  std::shared_ptr<QVDatabase> mDatabase;
  QVChatManagerInterface* mChatManager;
  std::unique_ptr<QVMucManager> mMucManager;
  QVMap<std::string, std::shared_ptr<QVChatroom>> mJoinedChatrooms;
  QVMap<std::string, std::weak_ptr<QVChatroom>> mAllChatrooms;
  QVMap<std::string, std::shared_ptr<QVChatroom>> mPendingLeaveChatrooms;
  ChatroomListUpdateCallback mChatroomListUpdateCallback;
  // Guards mChatroomListUpdateCallback, which is replaced while other threads call it, and
  // is held through each call (a receiver may cause another update on its thread).
  std::recursive_mutex mListUpdateMutex;
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> mCallbackThread;
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> mTaskQueue;
  std::recursive_mutex mMutex;
  // Every event job goes through it, so that none runs on a manager being destroyed.
  QVLifetimeGuard mEventGuard;
  // Advanced at every logout: the event jobs and background leaves queued for one user do
  // nothing under the next.
  QVTaskEpoch mLoginEpoch;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATROOMMANAGER_H
