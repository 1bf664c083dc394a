/*
 * Builds, resets and tears down the state the chat subsystem shares: the pool of outgoing
 * messages, the joined-group and joined-room maps, the answer waits and the worker queues. The
 * constructor puts these in place before it registers with the chat client, and the destructor
 * cuts off that source before it dismantles them. onDestroy ends a login, not the manager: it
 * empties what belonged to the user and leaves queues, listeners and registration standing.
 * Connection notices end answer waits by connection number, and conversation calls go on to the
 * conversation manager.
 */
#include "QVChatManager.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "ChatClient.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

// The pointer is borrowed: it stays good only while the session manager keeps its client, which is
// why the manager holds the session by shared pointer.
protocol::ChatClient* chatClientOf(const std::shared_ptr<QVSessionManager>& session) {
  return session ? session->getChatClient().get() : nullptr;
}

std::shared_ptr<QVTaskQueue::QVTaskQueueThread> callbackThreadOf(
    const std::shared_ptr<QVSessionManager>& session) {
  return session ? session->getCallbackThread() : nullptr;
}

bool isUnfinished(QVMessage::QVMessageStatus status) {
  return status == QVMessage::NEW || status == QVMessage::DELIVERING;
}

// The line both removals of a conversation begin with.
void logRemoval(const std::string& conversationId, bool isRemoveMessages) {
  QVLog::getInstance(0)->getLogStream() << "QVChatManager::removeConversation: " << conversationId
                                        << " isRemoveMessages: " << (isRemoveMessages ? 1 : 0);
}

}  // namespace

QVChatManager::QVChatManager(std::shared_ptr<QVConfigManager> configManager,
                             std::shared_ptr<QVSessionManager> sessionManager,
                             std::shared_ptr<QVDatabase> database)
    : QVChatManager(std::move(configManager), std::move(sessionManager), std::move(database),
                    Settings()) {}

// Members are initialized in the order the class declares them, not the order listed here.
// mChatClient comes before mSessionManager and so can still read the parameter; mCallbackThread
// comes after it and must read the member, because the parameter has been moved from by then.
// Reordering the declarations would break one or the other.
QVChatManager::QVChatManager(std::shared_ptr<QVConfigManager> configManager,
                             std::shared_ptr<QVSessionManager> sessionManager,
                             std::shared_ptr<QVDatabase> database, Settings settings)
    : mSettings(settings),
      mChatClient(chatClientOf(sessionManager)),
      mConfigManager(std::move(configManager)),
      mSessionManager(std::move(sessionManager)),
      mDatabase(std::move(database)),
      mCallbackThread(callbackThreadOf(mSessionManager)) {
  mSemaphoreTracker = std::make_shared<QVSemaphoreTracker>();
  mFastMessageQueue = QVTaskQueue::create(1, "FastMessageQueue");
  mSlowMessageQueue = QVTaskQueue::create(2, "SlowMessageQueue");
  mDownloadAttachmentsQueue = QVTaskQueue::create(2, "DownloadAttachmentsQueue");
  mDownloadThumbnailAttachmentsQueue = QVTaskQueue::create(2, "DownloadThumbnailAttachmentsQueue");
  mDebugCommandQueue = QVTaskQueue::create(1, "DebugCommandQueue");
  mConversationManager = std::make_unique<QVConversationManager>(this, mDatabase);
  if (mConfigManager) mGroupDomain = mConfigManager->groupDomain();
  // Last: from here on the connection thread may hand over messages, which meet every
  // member in place.
  if (mChatClient) mChatClient->registerChatHandler(this);
}

QVChatManager::~QVChatManager() {
  // Before anything waits for the queues: a transfer may otherwise hold them for minutes.
  mTransferCancellation->cancel();
  // Nothing new arrives from the connection: a running handler call has returned once
  // these do, so no received message meets a queue being stopped.
  if (mChatClient) {
    mChatClient->removeChatHandler(this);
    mChatClient->removeSyncHandler(this);
  }
  // Queue threads blocked on an answer return at once instead of waiting it out.
  mSemaphoreTracker->removeAll(-1);
  clearRoamingMessageObjects();
  // A running event finishes; the queued ones do nothing.
  mEventGuard.close();
  // The answer waits were cancelled above, so a queue thread blocked on one can finish. The
  // conversation manager goes only after this, since queued work may still use it.
  stopQueues();
  // After the debug-command thread, the timer's only other user.
  mDelayConnectTimer.reset();
  clearListeners();
  mConversationManager.reset();
  std::lock_guard<std::mutex> lock(mEncryptProviderMutex);
  mEncryptProvider.reset();
}

void QVChatManager::stopQueues() {
  mDebugCommandQueue.reset();
  mFastMessageQueue.reset();
  mSlowMessageQueue.reset();
  mDownloadAttachmentsQueue.reset();
  mDownloadThumbnailAttachmentsQueue.reset();
}

void QVChatManager::setGroupManager(QVMyGroupsInterface* groupManager) {
  mGroupManager = groupManager;
}

std::string QVChatManager::loginUser() const {
  return mConfigManager ? mConfigManager->userName() : std::string();
}

// Only `name` is lower-cased, so the match relies on the configuration holding the user name in
// lower case: "Anna" matches a stored "anna". The test for an empty user keeps an empty name from
// matching when no user name is known.
bool QVChatManager::isLoginUser(const std::string& name) const {
  if (!mSessionManager || !mSessionManager->isLoggedIn()) return false;
  const std::string user = loginUser();
  return !user.empty() && user == QVStringUtil::lowercaseString(name);
}

// --- Lifecycle ---

void QVChatManager::onInit() {}

void QVChatManager::onDestroy() {
  mConversationManager->clearCachedConversations();
  mSemaphoreTracker->removeAll(-1);
  // What one user's history brought is no one else's.
  clearRoamingMessageObjects();
  {
    std::lock_guard<std::mutex> guard(mUnkeptPagesMutex);
    mHandledOfUnkeptPages.clear();
  }
  mJoinedGroups.clear();
  mJoinedChatrooms.clear();
  // One lock spans the whole pass, so no message can enter the pool between the marking and the
  // clear and be dropped without becoming FAIL. The database writes therefore run with the pool
  // locked, and look-ups from other threads wait for them.
  synchronize(mMessagePool, [this] {
    for (const auto& entry : mMessagePool) {
      const std::shared_ptr<QVMessage>& message = entry.second;
      if (!isUnfinished(message->status())) continue;
      // Set before the store, so that the row is written with FAIL. Messages that already finished
      // keep their status and merely leave the pool.
      message->setStatus(QVMessage::FAIL);
      // Pooled under the id its row has: an answer may have renamed the message since.
      if (mDatabase) mDatabase->storeSentMessage(message, entry.first, Durability::Lazy);
    }
    mMessagePool.clear();
  });
}

// Without a session no connection has a number: every wait is of an earlier one.
uint64_t QVChatManager::noticedConnection() const {
  return mSessionManager ? mSessionManager->noticedConnection()
                         : std::numeric_limits<uint64_t>::max();
}

void QVChatManager::onConnect() {
  // With a notice about connection 5, waits sent on 4 or earlier end and those sent on 5 go on.
  // The number is the notice's own, not the current connection's, because notices arrive later on
  // the callback thread.
  cancelAnswerWaits(kCancelledConnected, noticedConnection(), false);
}

void QVChatManager::onDisconnect(std::shared_ptr<QVError> error) {
  if (error && error->mErrorCode == QVError::USER_NOT_LOGGED_IN) return;
  // Here the noticed connection is included: the loss of 5 ends the waits of 5 and earlier, while
  // those of a connection 6 that is already up go on. A null error counts as a loss too.
  cancelAnswerWaits(kCancelledConnectionLost, noticedConnection(), true);
}

// --- Joined groups and chat rooms ---

void QVChatManager::onUpdateMyGroupList(const std::vector<std::shared_ptr<QVGroup>>& groups) {
  // Filled aside and swapped in whole, so a reader on another thread finds the old list or the new
  // one, never a partly filled map.
  std::map<std::string, std::shared_ptr<QVGroup>> fresh;
  for (const auto& group : groups) {
    if (group) fresh.emplace(group->groupId(), group);
  }
  mJoinedGroups.swap(fresh);
}

void QVChatManager::onUpdateMyChatroomList(const std::vector<std::shared_ptr<QVChatroom>>& rooms) {
  std::map<std::string, std::shared_ptr<QVChatroom>> fresh;
  for (const auto& room : rooms) {
    if (room) fresh.emplace(room->chatroomId(), room);
  }
  mJoinedChatrooms.swap(fresh);
}

std::map<std::string, std::shared_ptr<QVGroup>> QVChatManager::joinedGroups() const {
  return mJoinedGroups.clone();
}

std::map<std::string, std::shared_ptr<QVChatroom>> QVChatManager::joinedChatrooms() const {
  return mJoinedChatrooms.clone();
}

// --- The message pool ---

std::shared_ptr<QVMessage> QVChatManager::findMessage(const std::string& msgId) {
  // The pool is asked first because it holds the very object a send is working on, with its
  // current status. The database is read only after the lock is released, so a slow read does not
  // hold up the pool.
  std::shared_ptr<QVMessage> pooled;
  synchronize(mMessagePool, [&] {
    const auto found = mMessagePool.find(msgId);
    if (found != mMessagePool.end()) pooled = found->second;
  });
  if (pooled) return pooled;
  return mDatabase ? mDatabase->loadMessage(msgId) : nullptr;
}

void QVChatManager::insertMessageToPool(std::shared_ptr<QVMessage> message) {
  if (!message) return;
  // The key is the id of this moment and does not follow a later change of the message's id.
  mMessagePool.insert({message->msgId(), message});
}

void QVChatManager::eraseMessageFromPool(std::shared_ptr<QVMessage> message) {
  if (!message) return;
  // The object is compared, not just the id, so another message pooled under the same id stays.
  // For example, a message pooled as "17" and since renamed "9001" is not found under "9001", and
  // the scan then finds it under "17". Both steps share one lock; each return leaves only the
  // lambda, and the loop must end there because the erased iterator is no longer valid.
  synchronize(mMessagePool, [&] {
    const auto underItsId = mMessagePool.find(message->msgId());
    if (underItsId != mMessagePool.end() && underItsId->second == message) {
      mMessagePool.erase(underItsId);
      return;
    }
    // Renamed by the server's answer since it was pooled.
    for (auto entry = mMessagePool.begin(); entry != mMessagePool.end(); ++entry) {
      if (entry->second != message) continue;
      mMessagePool.erase(entry);
      return;
    }
  });
}

bool QVChatManager::isPooledAs(const std::string& msgId,
                               const std::shared_ptr<QVMessage>& message) {
  bool pooled = false;
  synchronize(mMessagePool, [&] {
    const auto found = mMessagePool.find(msgId);
    pooled = found != mMessagePool.end() && found->second == message;
  });
  return pooled;
}

std::vector<std::string> QVChatManager::pooledMessageIds() const {
  std::vector<std::string> ids;
  // The loop runs over a copy, so the pool is not locked meanwhile. These are the pooled keys,
  // which may differ from the messages' present ids.
  for (const auto& entry : mMessagePool.clone()) ids.push_back(entry.first);
  return ids;
}

// --- Conversations, forwarded ---

void QVChatManager::removeConversation(const std::string& conversationId, bool isRemoveMessages) {
  logRemoval(conversationId, isRemoveMessages);
  mConversationManager->removeConversation(conversationId, isRemoveMessages);
}

void QVChatManager::removeConversationOfLogin(const std::string& conversationId,
                                              bool isRemoveMessages, unsigned long long login) {
  logRemoval(conversationId, isRemoveMessages);
  mConversationManager->removeConversation(conversationId, isRemoveMessages, login);
}

void QVChatManager::removeConversations(const Conversations& conversations,
                                        bool isRemoveMessages) {
  mConversationManager->removeConversations(conversations, isRemoveMessages);
}

std::shared_ptr<QVConversation> QVChatManager::conversationWithType(
    const std::string& conversationId, QVConversation::QVConversationType type,
    bool createIfNotExist) {
  return mConversationManager->conversationWithType(conversationId, type, createIfNotExist, true);
}

QVChatManager::Conversations QVChatManager::getConversations() {
  return mConversationManager->getConversations();
}

QVChatManager::Conversations QVChatManager::loadAllConversationsFromDB() {
  return mConversationManager->loadAllConversationsFromDB();
}

bool QVChatManager::insertMessages(const Messages& messages) {
  return mDatabase ? mDatabase->insertMessages(messages, true) : false;
}

// --- The encryption provider ---

void QVChatManager::setEncryptProvider(QVEncryptProviderInterface* provider) {
  std::lock_guard<std::mutex> lock(mEncryptProviderMutex);
  // Without this test, setting the same provider again would make reset delete the object it goes
  // on holding. A null provider deletes the current one and leaves the slot empty.
  if (mEncryptProvider.get() == provider) return;
  mEncryptProvider.reset(provider);
}

QVEncryptProviderInterface* QVChatManager::getEncryptProvider(bool /*create*/) { return nullptr; }

}  // namespace quorvex
