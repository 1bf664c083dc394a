// QVChatroomManager: joining and leaving rooms, and the leaves sent from "ChatroomTaskQueue":
// every room the previous login stored, at each login, and the leaves still pending, at
// each connection.
#include <map>
#include <mutex>

#include "QVChatroomManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVMucPrivate.h"
#include "QVSessionManager.h"
#include "QVTaskQueueThread.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

}  // namespace

std::shared_ptr<QVChatroom> QVChatroomManager::joinChatroom(const std::string& chatroomId,
                                                            QVError& error) {
  mainLog()->getDebugLogStream() << "QVChatroomManager::joinChatroom";
  const Login login = currentLogin();
  if (chatroomId.empty()) {
    error.setErrorCode(QVError::CHATROOM_ID_INVALID, "");
    return nullptr;
  }
  std::shared_ptr<QVChatroom> chatroom = joinedChatroomById(chatroomId);
  if (!chatroom) chatroom = chatroomWithId(chatroomId);
  if (!mSessionManager->checkSessionStatusValid(error)) return chatroom;

  // A join cancels a leave still waiting to be sent: at once, so that a background leave
  // busy with another room skips this one when it gets there.
  erasePendingLeave(chatroomId);
  std::unique_lock<std::recursive_mutex> lock(mMutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    mainLog()->getDebugLogStream() << "QVChatroomManager::joinChatroom: " << chatroomId
                                   << " waits for a background leave";
    lock.lock();
  }
  // Again under the lock: a background quit that failed meanwhile made it pending again.
  erasePendingLeave(chatroomId);
  const bool wasJoined = joinedChatroomById(chatroomId) != nullptr;
  // Joined locally, stored and reported before the service is asked.
  insertMyChatroom(chatroom, login);
  mMucManager->mucApply(chatroom->mPrivate, loginUser(), "", error);
  if (error.mErrorCode == QVError::NO_ERROR) return chatroom;
  // A room the user was in already stays: a refused second apply does not put it out.
  if (wasJoined) return chatroom;
  removeMyChatroom(chatroomId, false, login);
  return nullptr;
}

void QVChatroomManager::leaveChatroom(const std::string& chatroomId, QVError& error) {
  leaveChatroom(chatroomId, error, currentLogin());
}

void QVChatroomManager::leaveChatroom(const std::string& chatroomId, QVError& error,
                                      Login login) {
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
    return;
  }
  if (chatroomId.empty()) {
    error.setErrorCode(QVError::CHATROOM_ID_INVALID, "");
    return;
  }
  const std::shared_ptr<QVChatroom> chatroom = joinedChatroomById(chatroomId);
  if (!chatroom) {
    error.setErrorCode(QVError::CHATROOM_NOT_JOINED, "");
    return;
  }
  if (isLeaveForbidden(*chatroom, isOwnerLeaveAllowed())) {
    error.setErrorCode(QVError::CHATROOM_NO_PERMISSION, "");
    return;
  }
  mPendingLeaveChatrooms.insert({chatroomId, chatroom});
  if (!mSessionManager->checkConnect(error)) return;
  mMucManager->mucQuit(chatroom->mPrivate, error);
  // Any other failure keeps the room joined and pending: the next connection tries again.
  // Once the login has ended, neither is this user's to change.
  if (!isOutOfChatroom(error.mErrorCode) || !isCurrentLogin(login)) return;
  removeMyChatroom(chatroomId, shouldDeleteConversation(), login);
  erasePendingLeave(chatroomId);
}

bool QVChatroomManager::isOutOfChatroom(int code) {
  // The general mapping turns the service's 404 into 700; nothing produces 705 today, but it
  // says the same.
  return code == QVError::NO_ERROR || code == QVError::CHATROOM_DOES_NOT_EXIST ||
         code == QVError::CHATROOM_ID_INVALID;
}

// --- In the background ---

void QVChatroomManager::leaveAllJoinedChatrooms() {
  if (!mSessionManager->isLoggedIn()) return;
  mPendingLeaveChatrooms.clear();
  mAllChatrooms.clear();
  mJoinedChatrooms.clear();
  const std::vector<std::shared_ptr<QVChatroom>> stored =
      mDatabase->loadAllChatroomsFromDB(mAllChatrooms);
  if (stored.empty()) return;
  for (const std::shared_ptr<QVChatroom>& chatroom : stored) {
    if (chatroom) mJoinedChatrooms.insert({chatroom->chatroomId(), chatroom});
  }
  mPendingLeaveChatrooms = mJoinedChatrooms;
  if (mSessionManager->isConnected()) {
    mTaskQueue->executeTask(mLoginEpoch.bind(
        [this, stored, login = currentLogin()] { leaveStoredChatrooms(stored, login); }));
  } else {
    // Shown as joined until the first connection sends their leaves.
    mTaskQueue->executeTask(mLoginEpoch.bind([this] { callbackMyChatroomListUpdate(); }));
  }
}

void QVChatroomManager::leaveStoredChatrooms(
    const std::vector<std::shared_ptr<QVChatroom>>& chatrooms, Login login) {
  const bool ownerLeaveAllowed = isOwnerLeaveAllowed();
  const bool removeConversation = shouldDeleteConversation();
  for (const std::shared_ptr<QVChatroom>& chatroom : chatrooms) {
    // Offline, the room stays pending for the next connection.
    if (!chatroom || !mSessionManager->isLoggedIn() || !mSessionManager->isConnected()) continue;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The pending leaves are the next login's now, and its own leave sends them.
    if (!isCurrentLogin(login)) return;
    // Joined again meanwhile: no longer pending.
    if (mPendingLeaveChatrooms.erase(chatroom->chatroomId()) == 0) continue;
    // An owner who may not leave keeps the room.
    if (isLeaveForbidden(*chatroom, ownerLeaveAllowed)) continue;
    quitInBackground(chatroom, removeConversation, login);
  }
  callbackMyChatroomListUpdate();
}

void QVChatroomManager::quitInBackground(const std::shared_ptr<QVChatroom>& chatroom,
                                         bool removeConversation, Login login) {
  const std::string chatroomId = chatroom->chatroomId();
  QVError error;
  mMucManager->mucQuit(chatroom->mPrivate, error);
  // The next user's rooms are no business of this leave.
  if (!isCurrentLogin(login)) return;
  if (isOutOfChatroom(error.mErrorCode)) {
    forgetJoinedChatroom(chatroomId, removeConversation, login);
    return;
  }
  // Dropping it here would leave the service keeping the user in the room.
  mainLog()->getWarningLogStream() << "leaveAllJoinedChatrooms: quit of " << chatroomId
                                   << " failed: " << error.mErrorCode << ", kept pending";
  mPendingLeaveChatrooms.insert({chatroomId, chatroom});
}

void QVChatroomManager::leavePendingChatrooms() {
  const std::map<std::string, std::shared_ptr<QVChatroom>> pending =
      mPendingLeaveChatrooms.clone();
  if (pending.empty()) return;
  mTaskQueue->executeTask(mLoginEpoch.bind([this, pending, login = currentLogin()] {
    const bool ownerLeaveAllowed = isOwnerLeaveAllowed();
    for (const auto& entry : pending) {
      std::lock_guard<std::recursive_mutex> lock(mMutex);
      if (!isCurrentLogin(login)) return;
      if (mPendingLeaveChatrooms.erase(entry.first) == 0) continue;
      if (entry.second && isLeaveForbidden(*entry.second, ownerLeaveAllowed)) continue;
      // Enters the room as pending again when the leave fails.
      QVError ignored;
      leaveChatroom(entry.first, ignored, login);
    }
  }));
}

}  // namespace quorvex
