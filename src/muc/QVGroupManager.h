// The group manager: the object behind QVGroupManagerInterface (the script binding's group
// API) and QVMyGroupsInterface (what the chat manager asks of groups). It gives every group
// id exactly one live QVGroup object, remembers which groups the login user has joined, keeps
// those in the user's database, checks the session and the group before every group
// operation, and tells its listeners on the session's callback thread when the joined groups
// change. Its REST requests go through its own REST worker (QVMucManager, the group kind),
// which asks this manager (as its QVMucCreator) for the object of every id it reads.
//
// The client creates one per client with the configuration manager, the session manager,
// the database and the chat manager, and registers it as a connection listener of the
// session. Login: nothing to do (onInit); the joined groups are read from the database on
// first use. Logout (onDestroy): both caches are emptied, so the next user's groups come from
// that user's database; listeners stay. The joined groups are read, replaced or added to
// only while a user is logging in or logged in and that user's database is open, and the
// tasks queued under one login do nothing under the next. An operation (or a posted task)
// runs for the login it began under (QVMucLogin): once that login has ended, what its
// request brings changes neither the joined groups nor a row (the store refuses the row
// writes of an earlier login), and a specification read for it ends with 201.
//
// Ownership: shares the configuration manager, the session manager and the database; owns
// the REST worker; borrows the chat manager and the listeners, which outlive it (or are
// removed before they go).
//
// Threads: every operation may be called from any thread (the script's for the interface,
// the connection and callback threads for server events, the chat manager's for groups of
// received messages). The caches lock themselves; locks are taken in the order: joined
// groups, then the database, then the object map or a group's state. Listener calls run on
// the callback thread under the listener set's lock: a listener must not add or remove
// listeners from inside a call, and addListener, removeListener and clearListeners wait for
// a notification that is under way. Every task the manager posts to the callback thread
// holds a lifetime guard: once the destructor has begun, a task that has not started does
// nothing, and the destructor waits for one that is running (unless it runs on that thread).
//
// Events: the manager is the protocol chat client's handler of group operations
// (protocol::MucEventHandler) and of the login user's group operations on other devices
// (protocol::MultiDevicesEventHandler), registered while it lives. Both are called on the
// connection thread, which never waits for a listener or a request. A server event is
// copied into a task on the callback thread, which changes the group and its row before it
// tells the listeners. An operation of another device changes the joined groups, the group
// and its row at once (a join waits on the callback thread for the group's description) and
// is reported to the multi-device callback from the callback thread.
#ifndef QUORVEX_QVGROUPMANAGER_H
#define QUORVEX_QVGROUPMANAGER_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChatClient.h"
#include "MUCBody.h"
#include "MucEventHandler.h"
#include "MultiDevicesEventHandler.h"
#include "QVConnectionListener.h"
#include "QVGroupManagerInterface.h"
#include "QVLifetimeGuard.h"
#include "QVManagerBase.h"
#include "QVMucCreator.h"
#include "QVMucLogin.h"
#include "QVMucManager.h"
#include "QVMultiDevicesCallbackInterface.h"
#include "QVMyGroupsInterface.h"
#include "QVTaskEpoch.h"
#include "QVTaskQueue.h"
#include "qvstl.h"

namespace quorvex {

class QVCancellation;
class QVChatManagerInterface;
class QVConfigManager;
class QVDatabase;
class QVMucPrivate;
class QVSessionManager;

class QVGroupManager : public QVGroupManagerInterface,
                       public QVManagerBase,
                       public protocol::MucEventHandler,
                       public QVConnectionListener,
                       public QVMucCreator,
                       public protocol::MultiDevicesEventHandler,
                       public QVMyGroupsInterface {
 public:
  using Groups = std::vector<std::shared_ptr<QVGroup>>;

  // None of the shared pointers may be null, but `requestCancellation`; `chatManager` may be.
  // Every REST request and shared-file transfer of the manager takes `requestCancellation`
  // (the client's, cancelled when its teardown begins).
  QVGroupManager(std::shared_ptr<QVConfigManager> configManager,
                 std::shared_ptr<QVSessionManager> sessionManager,
                 std::shared_ptr<QVDatabase> database, QVChatManagerInterface* chatManager,
                 std::shared_ptr<const QVCancellation> requestCancellation = nullptr);
  ~QVGroupManager() override;
  QVGroupManager(const QVGroupManager&) = delete;
  QVGroupManager& operator=(const QVGroupManager&) = delete;

  // --- QVGroupManagerInterface ---
  void addListener(QVGroupManagerListener* listener) override;
  void removeListener(QVGroupManagerListener* listener) override;
  void clearListeners() override;
  std::shared_ptr<QVGroup> groupWithId(const std::string& groupId) override;
  Groups allMyGroups(QVError& error) override;
  Groups loadAllMyGroupsFromDB() override;
  Groups fetchAllMyGroups(QVError& error) override;
  Groups fetchAllMyGroupsWithPage(int pageNum, int pageSize, QVError& error) override;
  QVCursorResultRaw<std::shared_ptr<QVBaseObject>> fetchPublicGroupsWithCursor(
      const std::string& cursor, int pageSize, QVError& error) override;
  QVPageResultRaw<std::shared_ptr<QVBaseObject>> fetchPublicGroupsWithPage(
      int pageNum, int pageSize, QVError& error) override;
  std::shared_ptr<QVGroup> createGroup(const std::string& subject, const std::string& description,
                                       const std::string& welcomeMessage,
                                       const QVMucSetting& setting, const Names& members,
                                       QVError& error) override;
  std::shared_ptr<QVGroup> joinPublicGroup(const std::string& groupId, QVError& error) override;
  std::shared_ptr<QVGroup> applyJoinPublicGroup(const std::string& groupId,
                                                const std::string& nickname,
                                                const std::string& message,
                                                QVError& error) override;
  void leaveGroup(const std::string& groupId, QVError& error) override;
  void destroyGroup(const std::string& groupId, QVError& error) override;
  std::shared_ptr<QVGroup> addGroupMembers(const std::string& groupId, const Names& members,
                                           const std::string& welcomeMessage,
                                           QVError& error) override;
  std::shared_ptr<QVGroup> removeGroupMembers(const std::string& groupId, const Names& members,
                                              QVError& error) override;
  std::shared_ptr<QVGroup> blockGroupMembers(const std::string& groupId, const Names& members,
                                             QVError& error, const std::string& reason) override;
  std::shared_ptr<QVGroup> unblockGroupMembers(const std::string& groupId, const Names& members,
                                               QVError& error) override;
  std::shared_ptr<QVGroup> changeGroupSubject(const std::string& groupId,
                                              const std::string& subject,
                                              QVError& error) override;
  std::shared_ptr<QVGroup> changeGroupDescription(const std::string& groupId,
                                                  const std::string& description,
                                                  QVError& error) override;
  std::shared_ptr<QVGroup> changeGroupExtension(const std::string& groupId,
                                                const std::string& extension,
                                                QVError& error) override;
  std::shared_ptr<QVGroup> fetchGroupSpecification(const std::string& groupId, QVError& error,
                                                   bool fetchMembers) override;
  QVCursorResultRaw<std::string> fetchGroupMembers(const std::string& groupId,
                                                   const std::string& cursor, int pageSize,
                                                   QVError& error) override;
  Names fetchGroupBans(const std::string& groupId, int pageNum, int pageSize,
                       QVError& error) override;
  std::shared_ptr<QVGroup> searchPublicGroup(const std::string& groupId, QVError& error) override;
  std::shared_ptr<QVGroup> blockGroupMessage(const std::string& groupId, QVError& error) override;
  std::shared_ptr<QVGroup> unblockGroupMessage(const std::string& groupId,
                                               QVError& error) override;
  std::shared_ptr<QVGroup> acceptJoinGroupApplication(const std::string& groupId,
                                                      const std::string& applicant,
                                                      QVError& error) override;
  std::shared_ptr<QVGroup> declineJoinGroupApplication(const std::string& groupId,
                                                       const std::string& applicant,
                                                       const std::string& reason,
                                                       QVError& error) override;
  std::shared_ptr<QVGroup> acceptInvitationFromGroup(const std::string& groupId,
                                                     const std::string& inviter,
                                                     QVError& error) override;
  void declineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                  const std::string& reason, QVError& error) override;
  std::shared_ptr<QVGroup> transferGroupOwner(const std::string& groupId,
                                              const std::string& newOwner,
                                              QVError& error) override;
  std::shared_ptr<QVGroup> addGroupAdmin(const std::string& groupId, const std::string& admin,
                                         QVError& error) override;
  std::shared_ptr<QVGroup> removeGroupAdmin(const std::string& groupId, const std::string& admin,
                                            QVError& error) override;
  std::shared_ptr<QVGroup> muteGroupMembers(const std::string& groupId, const Names& members,
                                            long long muteDuration, QVError& error) override;
  std::shared_ptr<QVGroup> unmuteGroupMembers(const std::string& groupId, const Names& members,
                                              QVError& error) override;
  std::shared_ptr<QVGroup> addWhiteListMembers(const std::string& groupId, const Names& members,
                                               QVError& error) override;
  std::shared_ptr<QVGroup> removeWhiteListMembers(const std::string& groupId,
                                                  const Names& members, QVError& error) override;
  std::shared_ptr<QVGroup> muteAllGroupMembers(const std::string& groupId,
                                               QVError& error) override;
  std::shared_ptr<QVGroup> unmuteAllGroupMembers(const std::string& groupId,
                                                 QVError& error) override;
  Mutes fetchGroupMutes(const std::string& groupId, int pageNum, int pageSize,
                        QVError& error) override;
  Names fetchGroupWhiteList(const std::string& groupId, QVError& error) override;
  bool fetchIsMemberInWhiteList(const std::string& groupId, QVError& error) override;
  std::shared_ptr<QVMucSharedFile> uploadGroupSharedFile(const std::string& groupId,
                                                         const std::string& filePath,
                                                         std::shared_ptr<QVCallback> callback,
                                                         QVError& error) override;
  SharedFiles fetchGroupSharedFiles(const std::string& groupId, int pageNum, int pageSize,
                                    QVError& error) override;
  std::shared_ptr<QVGroup> downloadGroupSharedFile(const std::string& groupId,
                                                   const std::string& filePath,
                                                   const std::string& fileId,
                                                   std::shared_ptr<QVCallback> callback,
                                                   QVError& error) override;
  std::shared_ptr<QVGroup> deleteGroupSharedFile(const std::string& groupId,
                                                 const std::string& fileId,
                                                 QVError& error) override;
  std::string fetchGroupAnnouncement(const std::string& groupId, QVError& error) override;
  std::shared_ptr<QVGroup> updateGroupAnnouncement(const std::string& groupId,
                                                   const std::string& announcement,
                                                   QVError& error) override;

  // The file a shared-file event's text describes ({"data":{"file_id", "file_name",
  // "file_owner", "created", "file_size"}}); null for a text that names no complete file.
  // Touches no state: safe from any thread.
  static std::shared_ptr<QVMucSharedFile> sharedFileFromJsonString(const std::string& json);

  // --- Lifecycle ---
  void onInit() override;
  // Empties both caches; listeners stay.
  void onDestroy() override;
  // groupWithId: every object the REST worker makes is this manager's live one.
  std::shared_ptr<QVGroup> createGroupWithId(const std::string& groupId) override;
  // The login user's name.
  std::string loginUser() const;
  void onConnect() override;
  void onDisconnect(std::shared_ptr<QVError> error) override;

  // --- The joined groups ---
  // The complete list the server returned: it becomes the joined set, in the cache and the
  // database. A group no longer in it loses its row; its conversation goes too (its
  // messages stay) when the configuration says so (the client deletes a left group's
  // messages, the default). Listeners hear the new list. Dropped while nobody is logged in.
  void updateMyGroups(const Groups& groups);
  // Erases the object-map entries whose objects are gone.
  void clearReleasedGroups();
  // The joined group of the id, after reading the joined groups from the database when they
  // were not read yet (and can be: see isUserStoreOpen); empty when the user has not joined
  // it.
  std::shared_ptr<QVGroup> joinedGroupById(const std::string& groupId);
  // The joined group whose state is `state`; no read from the database.
  std::shared_ptr<QVGroup> joinedGroup(const QVMucPrivate* state);
  // Joins the group to the joined groups, writes its row and tells the listeners; a group
  // whose id is joined already, or a call while nobody is logged in, changes nothing.
  void insertMyGroup(std::shared_ptr<QVGroup> group) override;
  // The login user is out of the group: it leaves the joined groups and its row, and when
  // the configuration says so its conversation goes with its messages. For a group not
  // joined only the conversation is removed (when configured); nobody is told.
  void removeMyGroup(const std::string& groupId);
  // Tells every listener the joined groups (in id order) on the callback thread.
  void callbackMyGroupListUpdate();

  // --- Checks before group operations ---
  // Before joining or applying: 600 for an empty id; the joined group with 601; otherwise
  // none, with the session check's error (0 when the session is usable).
  std::shared_ptr<QVGroup> getValidNotJoinedGroupById(const std::string& groupId, QVError& error);
  // Before an operation on a group of the user's: 600 for an empty id; a joined group with
  // the session check's error; otherwise the group as the service describes it, with 602
  // when the user is not a member.
  std::shared_ptr<QVGroup> getValidJoinedGroupById(const std::string& groupId, QVError& error);

  // --- Events (QVGroupManagerEvents.cpp, QVGroupManagerMultiDevices.cpp) ---
  // A group operation from the server; chat-room bodies are left to the chat-room manager.
  void handleMUCOperation(const protocol::MUCBody& body) override;
  // Where group operations of the login user's other devices are reported, not owned; null
  // (the start) reports nothing. Once it returns, the callback it replaced hears nothing
  // more.
  void setMultiDevicesCallback(QVMultiDevicesCallbackInterface* callback);
  // A group operation the login user made on another device; the targets are lent.
  void handleMultiDevicesGroupEvent(protocol::MUCBody::Operation operation,
                                    const std::string& groupId,
                                    const std::vector<protocol::JID*>& targets) override;

 protected:
  // The fields, in this order. Open to subclasses: tests look into the caches.

  // Registered listeners, not owned.
  QVSet<QVGroupManagerListener*> mListeners;
  // The joined groups by id; holds them alive.
  QVMap<std::string, std::shared_ptr<QVGroup>> mMyGroup;
  // Every group object handed out, by id.
  QVMap<std::string, std::weak_ptr<QVGroup>> mAllGroups;
  std::shared_ptr<QVConfigManager> mConfigManager;
  std::shared_ptr<QVSessionManager> mSessionManager;
  // The session's protocol chat client holder; may hold no client.
  std::unique_ptr<protocol::ChatClient>& mChatClient;
  std::shared_ptr<QVDatabase> mDatabase;
  QVChatManagerInterface* mChatManager;
  std::unique_ptr<QVMucManager> mMucManager;
  // The chat and group domains of the configuration, taken at construction.
  std::string mChatDomain;
  std::string mGroupDomain;
  // The session's callback thread, on which listeners are called.
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> mCallbackThread;
  // mMyGroup has been filled from the database or the server since the last logout.
  std::atomic<bool> mIsMyGroupLoaded{false};
  // Guards mMultiDevicesCallback.
  std::recursive_mutex mMutex;
  QVMultiDevicesCallbackInterface* mMultiDevicesCallback = nullptr;
  // Keeps posted tasks off a manager that is going away.
  QVLifetimeGuard mTaskGuard;
  // Advanced at every logout: the tasks queued for one user do nothing under the next.
  QVTaskEpoch mLoginEpoch;
  // The most pages fetchAllMyGroups asks for: a service that keeps answering full pages of
  // new groups is not followed for ever.
  int mMyGroupsPageLimit = 1000;

 private:
  // --- The login an operation runs for (QVMucLogin) ---
  using Login = QVMucLogin::Id;
  Login currentLogin() const;
  bool isCurrentLogin(Login login) const;
  // True, with 201 and a warning naming the operation and the group, when the login has
  // ended: what the operation's request brought is not kept.
  bool endedWithItsLogin(Login login, const char* operation, const std::string& groupId,
                         QVError& error);
  // The interface's operations of the same names, for the login they began under; the
  // list replacement gives false when it was dropped.
  bool updateMyGroups(const Groups& groups, Login login);
  void insertMyGroup(std::shared_ptr<QVGroup> group, Login login);
  void removeMyGroup(const std::string& groupId, Login login);
  std::shared_ptr<QVGroup> getValidJoinedGroupById(const std::string& groupId, QVError& error,
                                                   Login login);
  std::shared_ptr<QVGroup> fetchGroupSpecification(const std::string& groupId, QVError& error,
                                                   bool fetchMembers, Login login);
  QVCursorResultRaw<std::string> fetchGroupMembers(const std::string& groupId,
                                                   const std::string& cursor, int pageSize,
                                                   QVError& error, Login login);

  // --- Other devices (QVGroupManagerMultiDevices.cpp) ---
  using MultiDevicesOperation = QVMultiDevicesListener::MultiDevicesOperation;
  // The joining task: on the callback thread the group is refreshed from the service and
  // joined (also when the request fails), then the event is reported; nothing of it once
  // the login has ended meanwhile.
  void postOtherDeviceJoin(MultiDevicesOperation reported, const std::string& groupId,
                           const std::vector<std::string>& users, Login login);
  // False when the login ended while the request ran: nothing was joined.
  bool joinFromOtherDevice(const std::shared_ptr<QVGroup>& group, Login login);
  // The group leaves the joined groups and its row, its conversation too when configured.
  void leaveFromOtherDevice(const std::string& groupId, Login login);
  // The report task, posted only while a callback is set.
  void postMultiDevicesReport(MultiDevicesOperation reported, const std::string& groupId,
                              const std::vector<std::string>& users);
  void reportMultiDevicesEvent(MultiDevicesOperation reported, const std::string& groupId,
                               const std::vector<std::string>& users);

  // --- Server events, on the connection thread (QVGroupManagerEvents.cpp) ---
  // The answer to an operation of the login user's on this device (or one without device).
  void handleOwnOperation(const protocol::MUCBody& body, const std::string& groupId,
                          const std::string& sender);
  // The user's own creation or joining: the group joins the joined groups unless it is
  // there; only a creation makes the user its owner.
  void adoptOwnGroup(const std::string& groupId, bool created);
  void handleOthersOperation(const protocol::MUCBody& body, const std::string& groupId,
                             const std::string& sender);
  // ASSIGN_OWNER, ADD_ADMIN and REMOVE_ADMIN name their user as the first target; a body
  // without one is dropped with a log line.
  void handleRoleOperation(int operation, const std::string& groupId, const std::string& sender,
                           const std::vector<std::string>& targets);
  bool isAutoAcceptGroupOn() const;
  void logAlreadyJoined(const std::string& groupId);

  // --- The posters and their tasks (QVGroupManagerEventTasks.cpp) ---
  // Each poster copies its arguments into one guarded task on the callback thread and
  // returns at once.
  using Group = std::shared_ptr<QVGroup>;
  using ListenerCall = std::function<void(QVGroupManagerListener&)>;
  using GroupChange = std::function<void(const Group&)>;
  using GroupNotice = std::function<void(QVGroupManagerListener&, const Group&)>;

  void callbackInviteToJoinGroup(const std::string& groupId, const std::string& inviter,
                                 const std::string& message);
  void callbackAutoAcceptInvite(const std::string& groupId, const std::string& inviter,
                                const std::string& message);
  void callbackDirectJoinedGroup(const std::string& groupId, const std::string& inviter,
                                 const std::string& message);
  void callbackInviteAcception(const std::string& groupId, const std::string& invitee);
  void callbackInviteDecline(const std::string& groupId, const std::string& invitee,
                             const std::string& reason);
  void callbackApplyToJoinGroup(const std::string& groupId, const std::string& applicant,
                                const std::string& message);
  void callbackAcceptionFromGroup(const std::string& groupId);
  void callbackRejectionFromGroup(const std::string& groupId, const std::string& reason);
  void callbackLeaveGroup(const std::string& groupId, QVMuc::QVMucLeaveReason reason);
  void callbackMemberJoin(const std::string& groupId, const std::string& member);
  void callbackMemberLeave(const std::string& groupId, const std::string& member);
  void callbackAssignOwner(const std::string& groupId, const std::string& newOwner,
                           const std::string& previousOwner);
  void callbackAddAdmin(const std::string& groupId, const std::string& user);
  void callbackRemoveAdmin(const std::string& groupId, const std::string& user);
  void callbackAddMutes(const std::string& groupId, const std::vector<std::string>& users,
                        long long expiry);
  void callbackRemoveMutes(const std::string& groupId, const std::vector<std::string>& users);
  void callbackAddWhiteList(const std::string& groupId, const std::vector<std::string>& users);
  void callbackRemoveWhiteList(const std::string& groupId,
                               const std::vector<std::string>& users);
  void callbackAllMembersMuted(const std::string& groupId);
  void callbackAllMembersUnmuted(const std::string& groupId);
  void callbackUpdateAnnouncement(const std::string& groupId, const std::string& announcement);
  void callbackAddShareFile(const std::string& groupId, const std::string& json);
  void callbackDeleteShareFile(const std::string& groupId, const std::string& fileId);

  // The same change made for each user, then one call naming them all.
  using EachUserChange = void (QVMucPrivate::*)(const std::string& user);
  using UsersNotice = void (QVGroupManagerListener::*)(Group group,
                                                       const std::vector<std::string>& users);
  void postEachUserEvent(const std::string& groupId, const std::vector<std::string>& users,
                         EachUserChange change, UsersNotice notice);
  void postAllMembersMuteChange(const std::string& groupId, bool muted);
  // The group of an event: the joined one, else the one the service describes (which joins
  // it when the service gives the user a role; a failed request leaves the object as it
  // was); empty only for an empty id. May block for a request: callback thread only.
  std::shared_ptr<QVGroup> getGroupWithSpecification(const std::string& groupId, Login login);
  // Calls every listener under the listener set's lock, on the calling thread.
  void notifyListeners(const ListenerCall& call);
  // One task that only tells the listeners.
  void postListenerCall(ListenerCall call);
  // One task that finds the group, applies `change` (may be empty), writes the row when
  // `writeRow`, then gives the group to `notice` for every listener. Nothing without a
  // group, and nothing once the login it was posted under has ended.
  void postGroupEvent(const std::string& groupId, GroupChange change, GroupNotice notice,
                      bool writeRow = false);
  // The body of that task, on the callback thread.
  void runGroupEvent(const std::string& groupId, const GroupChange& change,
                     const GroupNotice& notice, bool writeRow, Login login);

  // Posts the task to the callback thread through the lifetime guard, bound to this login.
  void postTask(QVTaskQueue::Task task);
  // A user is logging in or logged in, and that user's database is open: the joined groups
  // may be read and changed.
  bool isUserStoreOpen() const;
  // Whether leaving a group takes its conversation too: the configuration's choice, yes
  // without a configuration.
  bool deletesConversationOnExit() const;
  // Copies the joined groups in id order.
  Groups joinedGroupsInIdOrder();

  // --- What the operations share (QVGroupManagerOperations.cpp) ---
  // Whether an operation writes the group's row after a successful request.
  enum class RowWrite { kOnSuccess, kNever };
  // Makes the operation's request on the looked-up group; false when it sent none (it
  // decided from the group alone, or refused the arguments).
  using GroupRequest = std::function<bool(QVGroup& group)>;
  // The joined look-up, then the request when the look-up passed, then the row when asked
  // for and the request succeeded. The looked-up group, also after a failure.
  std::shared_ptr<QVGroup> requestOnJoinedGroup(const std::string& groupId, QVError& error,
                                                RowWrite rowWrite, const GroupRequest& request);
  // The names in their order without the login user and without repeats (exact matches).
  Names removeLoginUserAndDuplicate(const Names& users);
  std::shared_ptr<QVGroup> changeGroupAttribute(const std::string& groupId,
                                                QVMucManager::MucAttributeType type,
                                                const std::string& value, QVError& error);
  std::shared_ptr<QVGroup> groupListOperation(const std::string& groupId,
                                              QVMucManager::MucListOperationType type,
                                              const Names& members, QVError& error,
                                              const std::string& reason);
  std::shared_ptr<QVGroup> groupRoleOperation(const std::string& groupId,
                                              QVMucManager::MucRoleOperationType type,
                                              const std::string& user, QVError& error);

  // --- Entering a public group (QVGroupManagerMembership.cpp) ---
  // The not-joined look-up, then the group's specification: the group, or null (the joined
  // group with 601) with the code. A group without setting after a read specification is
  // 303: nothing to decide on.
  std::shared_ptr<QVGroup> publicGroupToEnter(const std::string& groupId, QVError& error);
  // The member count has reached the setting's largest one; the group has a setting.
  static bool isFull(const QVGroup& group);
  // Applies as the login user and joins the group when the service agrees; null otherwise.
  std::shared_ptr<QVGroup> enterOpenGroup(std::shared_ptr<QVGroup> group, QVError& error,
                                          Login login);

  // --- The lists of one joined group (QVGroupManagerQueries.cpp) ---
  // The joined look-up; the group's own list (`cached`) when it refused a group it found,
  // nothing when it found none; otherwise the list `fetch` reads, and the row written when
  // asked for and the fetch succeeded.
  template <class List>
  List listOfJoinedGroup(const std::string& groupId, QVError& error,
                         List (QVGroup::*cached)() const, RowWrite rowWrite,
                         const std::function<void(QVMucPrivate*, List&)>& fetch);
};

}  // namespace quorvex

#endif  // QUORVEX_QVGROUPMANAGER_H
