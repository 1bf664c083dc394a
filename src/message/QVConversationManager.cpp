#include "QVConversationManager.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "QVCollector.h"
#include "QVConversationPrivate.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVStringUtil.h"
#include "QVTaskQueue.h"
#include "QVTimeTag.h"

namespace quorvex {

QVConversationManager::QVConversationManager(QVConversationManagerListener* listener,
                                             std::shared_ptr<QVDatabase> database)
    : mListener(listener),
      mDatabase(std::move(database)),
      mTaskQueue(QVTaskQueue::create(1, "ConversationTaskQueue")) {}

QVConversationManager::~QVConversationManager() {
  // The queue first: once no conversation holds it either, its thread stops here, before
  // the database the queued writes would use is let go.
  mTaskQueue.reset();
}

void QVConversationManager::adopt(const QVConversation& conversation) const {
  conversation.privateState()->setDatabase(mDatabase);
  conversation.privateState()->setTaskQueue(mTaskQueue);
}

std::shared_ptr<QVConversation> QVConversationManager::conversationWithType(
    const std::string& conversationId, QVConversation::QVConversationType type,
    bool createIfNotExist, bool storeIfCreated) {
  const std::string key = QVStringUtil::lowercaseString(conversationId);
  std::shared_ptr<QVConversation> conversation;
  synchronize(mCache, [&] {
    const auto cached = mCache.find(key);
    if (cached != mCache.end()) conversation = cached->second;
  });
  if (conversation) return conversation;
  if (!createIfNotExist || conversationId.empty()) return nullptr;

  conversation = std::make_shared<QVConversation>(conversationId, type, "");
  adopt(*conversation);
  if (mDatabase) mDatabase->loadConversationInfo(conversation);
  if (!storeIfCreated) return conversation;

  if (mDatabase) mDatabase->insertConversation(conversation);
  bool cachedHere = false;
  synchronize(mCache, [&] {
    const auto inserted = mCache.insert({key, conversation});
    cachedHere = inserted.second;
    // Another thread cached the id meanwhile: its object is the one of the id, so that the
    // counts are kept in one place.
    if (!cachedHere) conversation = inserted.first->second;
  });
  if (cachedHere && mLoaded) callbackUpdateConversationList();
  return conversation;
}

std::vector<std::shared_ptr<QVConversation>> QVConversationManager::loadAllConversationsFromDB() {
  QVTimeTag timeTag;
  timeTag.start();
  std::vector<std::shared_ptr<QVConversation>> conversations;
  if (mDatabase) conversations = mDatabase->loadAllConversationsFromDB();
  Cache::Map loaded;
  long long messages = 0;
  for (const auto& conversation : conversations) {
    adopt(*conversation);
    loaded.emplace(conversation->conversationId(), conversation);
    messages += conversation->messagesCount();
  }
  // Swapped under the cache's lock; the entries it held go when `loaded` does, outside it.
  mCache.swap(loaded);
  mLoaded = true;
  timeTag.stop();
  QVCollector::collectLoadingAllConversations(
      timeTag, static_cast<int>(conversations.size()),
      static_cast<int>(std::min<long long>(messages, std::numeric_limits<int>::max())));
  return conversations;
}

std::vector<std::shared_ptr<QVConversation>> QVConversationManager::getConversations() {
  if (mLoaded) return cachedConversations();
  return loadAllConversationsFromDB();
}

std::vector<std::shared_ptr<QVConversation>> QVConversationManager::cachedConversations() const {
  std::vector<std::shared_ptr<QVConversation>> conversations;
  synchronize(mCache, [&] {
    conversations.reserve(mCache.size());
    for (const auto& entry : mCache) conversations.push_back(entry.second);
  });
  return conversations;
}

bool QVConversationManager::removeStoredAndCached(const std::string& conversationId,
                                                  bool isRemoveMessages) {
  QVLog::getInstance(0)->getLogStream()
      << "QVConversationManager::removeConversation: " << conversationId
      << " isRemoveMessages: " << (isRemoveMessages ? 1 : 0);
  if (mDatabase) mDatabase->removeConversation(conversationId, isRemoveMessages);
  // Cached under the lower-cased id, whatever case the caller gives.
  const std::string key = QVStringUtil::lowercaseString(conversationId);
  std::shared_ptr<QVConversation> removed;
  synchronize(mCache, [&] {
    const auto cached = mCache.find(key);
    if (cached == mCache.end()) return;
    removed = std::move(cached->second);
    mCache.erase(cached);
  });
  // `removed` goes here, outside the cache's lock.
  return removed != nullptr;
}

void QVConversationManager::removeConversation(const std::string& conversationId,
                                               bool isRemoveMessages) {
  if (removeStoredAndCached(conversationId, isRemoveMessages)) callbackUpdateConversationList();
}

void QVConversationManager::removeConversations(
    const std::vector<std::shared_ptr<QVConversation>>& conversations, bool isRemoveMessages) {
  for (const auto& conversation : conversations) {
    if (conversation) removeStoredAndCached(conversation->conversationId(), isRemoveMessages);
  }
  if (!conversations.empty()) callbackUpdateConversationList();
}

void QVConversationManager::callbackUpdateConversationList() {
  if (!mListener) return;
  mListener->onUpdateConversationList(cachedConversations());
}

void QVConversationManager::clearCachedConversations() {
  const std::chrono::milliseconds bound(mQueuedWritesBoundMs.load());
  if (!mTaskQueue->waitForQueuedTasks(bound)) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVConversationManager::clearCachedConversations: queued conversation writes not "
           "done within "
        << bound.count() << " ms, the rest are dropped";
    mTaskQueue->clearTask();
  }
  Cache::Map cleared;
  mCache.swap(cleared);
  mLoaded = false;
}

void QVConversationManager::setQueuedWritesBound(std::chrono::milliseconds bound) {
  mQueuedWritesBoundMs = bound.count();
}

}  // namespace quorvex
