// QVChatroomManager: construction and destruction, the lifecycle hooks, listeners, the one
// live room per id, the joined list with its stored rows and list update, and the rules the
// operations share.
#include "QVChatroomManager.h"

#include <utility>

#include "ChatClient.h"
#include "QVChatConfigs.h"
#include "QVChatManagerInterface.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVMucPrivate.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"
#include "QVTaskQueueThread.h"

namespace quorvex {

// The session manager must not be null, since the body calls it at once. The list-update callback
// starts as a function that does nothing, so the list can change before a receiver is set.
QVChatroomManager::QVChatroomManager(std::shared_ptr<QVConfigManager> configManager,
                                     std::shared_ptr<QVSessionManager> sessionManager,
                                     std::shared_ptr<QVDatabase> database,
                                     QVChatManagerInterface* chatManager,
                                     std::shared_ptr<const QVCancellation> requestCancellation)
    : mConfigManager(std::move(configManager)),
      mSessionManager(std::move(sessionManager)),
      mDatabase(std::move(database)),
      mChatManager(chatManager),
      mChatroomListUpdateCallback([](const std::vector<std::shared_ptr<QVChatroom>>&) {}) {
  // The chat client may be null; registering here and removing in the destructor both check for
  // that.
  mChatClient = mSessionManager->getChatClient().get();
  mCallbackThread = mSessionManager->getCallbackThread();
  mTaskQueue = std::make_shared<QVTaskQueue::QVTaskQueueThread>("ChatroomTaskQueue");
  mMucManager = std::make_unique<QVMucManager>(mConfigManager, true, this,
                                               std::move(requestCancellation));
  // Last: an event may arrive at once, and its job needs everything above.
  if (mChatClient) mChatClient->registerMucHandler(this);
}

// The order matters. The connection listener goes first, so that no onConnect posts to a task
// queue that is gone, and the REST worker goes last, because a background leave still running
// needs it.
QVChatroomManager::~QVChatroomManager() {
  mSessionManager->removeConnectionListener(this);
  mEventGuard.close();
  // A running background leave finishes; the queued ones are dropped.
  mTaskQueue.reset();
  if (mChatClient) mChatClient->removeMucHandler(this);
  mMucManager.reset();
}

// --- Lifecycle and connection ---

void QVChatroomManager::onInit() { leaveAllJoinedChatrooms(); }

// The epoch advances before the maps are emptied, so a job queued for the old login is already out
// of date when the rooms disappear. mAllChatrooms holds weak references, so clearing it destroys
// no room: one still held by a caller lives on, but a later chatroomWithId for its id builds a new
// object.
void QVChatroomManager::onDestroy() {
  mLoginEpoch.advance();
  std::map<std::string, std::weak_ptr<QVChatroom>> released;
  mAllChatrooms.swap(released);
  released.clear();
  mAllChatrooms.clear();
  mPendingLeaveChatrooms.clear();
  mJoinedChatrooms.clear();
}

void QVChatroomManager::onConnect() { leavePendingChatrooms(); }

// The joined and pending rooms are kept through a lost connection; the pending leaves are taken up
// again by onConnect.
void QVChatroomManager::onDisconnect(std::shared_ptr<QVError>) {}

void QVChatroomManager::setChatroomListUpdateCallback(ChatroomListUpdateCallback callback) {
  // This is the mutex callbackMyChatroomListUpdate holds during a call, so replacing the receiver
  // from another thread waits for a running call to end.
  std::lock_guard<std::recursive_mutex> lock(mListUpdateMutex);
  mChatroomListUpdateCallback = std::move(callback);
}

// --- Listeners ---

void QVChatroomManager::addListener(QVChatroomManagerListener* listener) {
  mListeners.insert(listener);
}

void QVChatroomManager::removeListener(QVChatroomManagerListener* listener) {
  mListeners.erase(listener);
}

void QVChatroomManager::clearListeners() { mListeners.clear(); }

// --- Room objects ---

std::shared_ptr<QVChatroom> QVChatroomManager::chatroomWithId(const std::string& chatroomId) {
  // The lock covers both the lookup and the insert, so two threads asking for the same new id get
  // the same object.
  std::lock_guard<std::recursive_mutex> lock(mAllChatrooms.getMutex());
  const auto found = mAllChatrooms.find(chatroomId);
  if (found != mAllChatrooms.end()) {
    if (std::shared_ptr<QVChatroom> live = found->second.lock()) return live;
    // The expired entry must go first, because insert does not replace the value of a key that is
    // already there.
    mAllChatrooms.erase(found);
  }
  auto chatroom = std::make_shared<QVChatroom>(chatroomId);
  mAllChatrooms.insert({chatroomId, chatroom});
  return chatroom;
}

// The REST worker received this manager as its room creator, so the rooms it asks for by id here
// are the live ones that callers already hold.
std::shared_ptr<QVChatroom> QVChatroomManager::createChatroomWithId(
    const std::string& chatroomId) {
  return chatroomWithId(chatroomId);
}

std::shared_ptr<QVChatroom> QVChatroomManager::joinedChatroomById(
    const std::string& chatroomId) {
  std::lock_guard<std::recursive_mutex> lock(mJoinedChatrooms.getMutex());
  const auto found = mJoinedChatrooms.find(chatroomId);
  return found == mJoinedChatrooms.end() ? nullptr : found->second;
}

// Drops the entries whose rooms nobody holds any more. Without it such an entry stays until its id
// is asked for again or the user logs out.
void QVChatroomManager::clearReleasedChatrooms() {
  std::lock_guard<std::recursive_mutex> lock(mAllChatrooms.getMutex());
  for (auto entry = mAllChatrooms.begin(); entry != mAllChatrooms.end();) {
    entry = entry->second.expired() ? mAllChatrooms.erase(entry) : std::next(entry);
  }
}

std::shared_ptr<QVChatroom> QVChatroomManager::getChatroomWithSpecification(
    const std::string& chatroomId, Login login) {
  if (std::shared_ptr<QVChatroom> joined = joinedChatroomById(chatroomId)) return joined;
  QVError ignored;
  return fetchChatroomSpecification(chatroomId, ignored, false, login);
}

// A room can come back together with an error, both when the session check fails and when the user
// has not joined. Callers must therefore test the error and not just the pointer.
std::shared_ptr<QVChatroom> QVChatroomManager::getValidJoinedChatroomById(
    const std::string& chatroomId, QVError& error) {
  if (chatroomId.empty()) {
    error.setErrorCode(QVError::CHATROOM_ID_INVALID, "");
    return nullptr;
  }
  if (std::shared_ptr<QVChatroom> joined = joinedChatroomById(chatroomId)) {
    mSessionManager->checkSessionStatusValid(error);
    return joined;
  }
  std::shared_ptr<QVChatroom> chatroom = fetchChatroomSpecification(chatroomId, error, false);
  // Membership is judged only after a fetch without error, so that a failed fetch keeps its own
  // code and is not turned into CHATROOM_NOT_JOINED.
  if (error.mErrorCode == QVError::NO_ERROR && chatroom &&
      chatroom->chatroomMemberType() <= QVMucMemberType::NONE) {
    error.setErrorCode(QVError::CHATROOM_NOT_JOINED, "");
  }
  return chatroom;
}

// --- The joined list ---

QVChatroomManager::Login QVChatroomManager::currentLogin() const {
  return QVMucLogin::now(*mDatabase);
}

bool QVChatroomManager::isCurrentLogin(Login login) const {
  return QVMucLogin::isCurrent(*mSessionManager, *mDatabase, login);
}

// The login check and the insert share one hold of the list's lock; the row and the list update
// follow after it is released, and only for the thread whose insert succeeded.
void QVChatroomManager::insertMyChatroom(const std::shared_ptr<QVChatroom>& chatroom,
                                         Login login) {
  if (!chatroom) return;
  bool inserted = false;
  synchronize(mJoinedChatrooms, [&] {
    // The insert decides, so two threads joining one room store and report it once; a room
    // asked for a login that has ended would be the next user's.
    inserted = isCurrentLogin(login) &&
               mJoinedChatrooms.insert({chatroom->chatroomId(), chatroom}).second;
  });
  if (!inserted) return;
  const std::string user = loginUser();
  if (chatroom->mPrivate->isNormalMember(user)) chatroom->mPrivate->addMember(user, false);
  mDatabase->insertChatroom(chatroom, login);
  callbackMyChatroomListUpdate();
}

// The list update is kept apart from the removal, so that code removing several rooms can call
// forgetJoinedChatroom for each and report once.
void QVChatroomManager::removeMyChatroom(const std::string& chatroomId, bool removeConversation,
                                         Login login) {
  if (forgetJoinedChatroom(chatroomId, removeConversation, login)) {
    callbackMyChatroomListUpdate();
  }
}

// Only the erase from the joined list happens under its lock. The member list, the stored row and
// the conversation are changed afterwards, so the lock is not held during database work.
bool QVChatroomManager::forgetJoinedChatroom(const std::string& chatroomId,
                                             bool removeConversation, Login login) {
  std::shared_ptr<QVChatroom> chatroom;
  {
    std::lock_guard<std::recursive_mutex> lock(mJoinedChatrooms.getMutex());
    if (!isCurrentLogin(login)) return false;
    const auto found = mJoinedChatrooms.find(chatroomId);
    if (found == mJoinedChatrooms.end()) return false;
    // The copy keeps the room alive past the erase, which may drop the last other reference, since
    // its member list is still to be changed.
    chatroom = found->second;
    mJoinedChatrooms.erase(found);
  }
  const std::string user = loginUser();
  if (chatroom && chatroom->mPrivate->isNormalMember(user)) {
    chatroom->mPrivate->removeMember(user);
  }
  mDatabase->removeChatroom(chatroomId, login);
  if (removeConversation && mChatManager) {
    mChatManager->removeConversationOfLogin(chatroomId, true, login);
  }
  // True means that the room was in the list and has been taken out; it says nothing of how the
  // database calls went.
  return true;
}

// Takes the list-update mutex first and the joined list's lock second. Calling it with the joined
// list locked would reverse that order and could deadlock with another update, so callers release
// that lock beforehand.
void QVChatroomManager::callbackMyChatroomListUpdate() {
  // Held through the call, so that lists reach the receiver in the order they were taken and
  // a receiver replaced at shutdown is not called after the replacement returned.
  std::lock_guard<std::recursive_mutex> lock(mListUpdateMutex);
  std::vector<std::shared_ptr<QVChatroom>> joined;
  synchronize(mJoinedChatrooms, [&] {
    for (const auto& entry : mJoinedChatrooms) joined.push_back(entry.second);
  });
  // The receiver gets a copy of shared pointers, so the rooms stay alive during the call even if
  // another thread removes them from the list.
  if (mChatroomListUpdateCallback) mChatroomListUpdateCallback(joined);
}

// --- Shared rules ---

std::string QVChatroomManager::loginUser() const { return mConfigManager->userName(); }

bool QVChatroomManager::shouldDeleteConversation() const {
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  return configs ? configs->getDeleteMessageAsExitChatRoom() : true;
}

bool QVChatroomManager::isOwnerLeaveAllowed() const {
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  return configs ? configs->getIsChatroomOwnerLeaveAllowed() : true;
}

// Only the owner's name is lowercased, so the login name is expected in lower case already. With
// ownerLeaveAllowed false, login user "amy" and owner "Amy" give true; with it true, the result is
// false whoever owns the room.
bool QVChatroomManager::isLeaveForbidden(const QVChatroom& chatroom,
                                         bool ownerLeaveAllowed) const {
  return !ownerLeaveAllowed && loginUser() == QVStringUtil::lowercaseString(chatroom.owner());
}

void QVChatroomManager::erasePendingLeave(const std::string& chatroomId) {
  mPendingLeaveChatrooms.erase(chatroomId);
}

}  // namespace quorvex
