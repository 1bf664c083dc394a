#include "QVConversationManager.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "QVCollector.h"
#include "QVConversationPrivate.h"
#include "QVConversationWriteQueue.h"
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
      mWriteQueue(QVConversationWriteQueue::create()) {}

QVConversationManager::~QVConversationManager() {
  // The queue first: once no conversation holds it either, its thread stops here, before
  // the database the queued writes would use is let go.
  mWriteQueue.reset();
}

const std::shared_ptr<QVTaskQueue>& QVConversationManager::taskQueue() const {
  return mWriteQueue->taskQueue();
}

bool QVConversationManager::isCurrent(const QVConversation& conversation) {
  return !conversation.privateState()->belongsToEarlierLogin();
}

void QVConversationManager::adopt(const QVConversation& conversation) const {
  conversation.privateState()->setDatabase(mDatabase);
  conversation.privateState()->setWriteQueue(mWriteQueue);
}

bool QVConversationManager::waitForQueuedWrites() {
  const std::chrono::milliseconds bound(mQueuedWritesBoundMs.load());
  if (mWriteQueue->waitForQueuedWrites(bound)) return true;
  QVLog::getInstance(0)->getErrorLogStream()
      << "QVConversationManager: queued conversation writes not done within " << bound.count()
      << " ms";
  return false;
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
  if (conversation && isCurrent(*conversation)) return conversation;
  if (conversation) {
    // Made before the file open now was opened: its writes would be refused.
    synchronize(mCache, [&] {
      const auto cached = mCache.find(key);
      if (cached != mCache.end() && cached->second == conversation) mCache.erase(cached);
    });
    conversation.reset();
  }
  if (!createIfNotExist || conversationId.empty()) return nullptr;

  conversation = std::make_shared<QVConversation>(conversationId, type, "");
  adopt(*conversation);
  if (mDatabase) mDatabase->loadConversationInfo(conversation);
  if (!storeIfCreated) return conversation;

  // Queued like every other write of the conversation: the caller may be the script's
  // thread, and the writes queued after it find the row.
  conversation->privateState()->storeRow();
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
  // What is queued reaches the file first: a conversation whose only messages are queued
  // would be missed, and the others would come back without the queued counts.
  waitForQueuedWrites();
  std::vector<std::shared_ptr<QVConversation>> conversations;
  if (mDatabase) conversations = mDatabase->loadAllConversationsFromDB();
  const Cache::Map before = mCache.clone();
  Cache::Map loaded;
  for (auto& conversation : conversations) {
    // The cached object stays the one of its id; its counts are the newest there are.
    const auto cached = before.find(conversation->conversationId());
    if (cached != before.end() && isCurrent(*cached->second)) {
      conversation = cached->second;
    } else {
      adopt(*conversation);
    }
    loaded.emplace(conversation->conversationId(), conversation);
  }
  // Cached with messages that the file does not show yet: kept, with those cached since.
  for (const auto& entry : before) {
    const auto& kept = entry.second;
    if (loaded.count(entry.first) != 0 || kept->messagesCount() == 0 || !isCurrent(*kept)) {
      continue;
    }
    loaded.emplace(entry.first, kept);
    conversations.push_back(kept);
  }
  synchronize(mCache, [&] {
    for (const auto& entry : mCache) {
      if (before.count(entry.first) != 0 || !loaded.emplace(entry).second) continue;
      conversations.push_back(entry.second);
    }
    // Swapped under the cache's lock; the entries it held go when `loaded` does, outside it.
    mCache.swap(loaded);
  });
  long long messages = 0;
  for (const auto& conversation : conversations) messages += conversation->messagesCount();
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

void QVConversationManager::logRefusedRemoval(const std::string& conversationId) {
  QVLog::getInstance(0)->getErrorLogStream()
      << "QVConversationManager::removeConversation: conversation " << conversationId
      << " belongs to an earlier login, its removal is refused";
}

bool QVConversationManager::removeStoredAndCached(const std::string& conversationId,
                                                  bool isRemoveMessages,
                                                  unsigned long long session) {
  QVLog::getInstance(0)->getLogStream()
      << "QVConversationManager::removeConversation: " << conversationId
      << " isRemoveMessages: " << (isRemoveMessages ? 1 : 0);
  // A row still queued would come back after the delete.
  waitForQueuedWrites();
  if (mDatabase) {
    bool current = true;
    bool removed = false;
    // Under the store's lock, so that no other file can be opened between the check and
    // the delete.
    const bool committed = mDatabase->writeInOneTransaction([&] {
      current = mDatabase->session() == session;
      if (current) removed = mDatabase->removeConversation(conversationId, isRemoveMessages);
    });
    if (!current) {
      logRefusedRemoval(conversationId);
      return false;
    }
    // The file still holds the conversation: so does the cache, and nobody is told otherwise.
    if (!committed || !removed) {
      QVLog::getInstance(0)->getErrorLogStream()
          << "QVConversationManager::removeConversation: conversation " << conversationId
          << " could not be removed from the file, it stays";
      return false;
    }
  }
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

unsigned long long QVConversationManager::currentSession() const {
  return mDatabase ? mDatabase->session() : 0;
}

void QVConversationManager::removeConversation(const std::string& conversationId,
                                               bool isRemoveMessages) {
  removeConversation(conversationId, isRemoveMessages, currentSession());
}

void QVConversationManager::removeConversation(const std::string& conversationId,
                                               bool isRemoveMessages,
                                               unsigned long long session) {
  if (removeStoredAndCached(conversationId, isRemoveMessages, session)) {
    callbackUpdateConversationList();
  }
}

void QVConversationManager::removeConversations(
    const std::vector<std::shared_ptr<QVConversation>>& conversations, bool isRemoveMessages) {
  for (const auto& conversation : conversations) {
    if (!conversation) continue;
    // Taken before the check: a file opened after it fails the check under the store's lock.
    const unsigned long long session = currentSession();
    // Its id may name a conversation of the user logged in now, whose rows are not its own.
    if (!isCurrent(*conversation)) {
      logRefusedRemoval(conversation->conversationId());
      continue;
    }
    removeStoredAndCached(conversation->conversationId(), isRemoveMessages, session);
  }
  if (!conversations.empty()) callbackUpdateConversationList();
}

void QVConversationManager::callbackUpdateConversationList() {
  if (!mListener) return;
  mListener->onUpdateConversationList(cachedConversations());
}

void QVConversationManager::clearCachedConversations() {
  const std::chrono::milliseconds bound(mQueuedWritesBoundMs.load());
  if (!mWriteQueue->waitForQueuedWrites(bound)) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVConversationManager::clearCachedConversations: queued conversation writes not "
           "done within "
        << bound.count() << " ms, the rest are dropped";
    mWriteQueue->dropQueuedWrites();
  }
  Cache::Map cleared;
  mCache.swap(cleared);
  mLoaded = false;
}

void QVConversationManager::setQueuedWritesBound(std::chrono::milliseconds bound) {
  mQueuedWritesBoundMs = bound.count();
}

}  // namespace quorvex
