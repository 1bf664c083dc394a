// The live-message cache of QVDatabase: message id to a weak reference of the one object
// registered for it. Every operation here runs under the database lock; each walk also holds
// the map's own lock (synchronize).
#include <algorithm>

#include "QVDatabase.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVMessageTable.h"

namespace quorvex {

namespace {

using Cache = QVMap<std::string, std::weak_ptr<QVMessage>>;

// Calls `visit` with each live message of the cache; the entries of messages that are gone
// are erased on the way.
template <class Visit>
void forEachLiveMessage(Cache& cache, Visit&& visit) {
  synchronize(cache, [&] {
    for (auto entry = cache.begin(); entry != cache.end();) {
      const auto live = entry->second.lock();
      if (!live) {
        entry = cache.erase(entry);
        continue;
      }
      ++entry;
      visit(*live);
    }
  });
}

bool isFiledUnder(const QVMessage& message, const std::vector<std::string>& conversationIds) {
  return std::find(conversationIds.begin(), conversationIds.end(), message.conversationId()) !=
         conversationIds.end();
}

}  // namespace

std::shared_ptr<QVMessage> QVDatabase::cachedMessageWithID(const std::string& msgId) {
  std::shared_ptr<QVMessage> live;
  synchronize(mMessageCache, [&] {
    const auto found = mMessageCache.find(msgId);
    if (found == mMessageCache.end()) return;
    live = found->second.lock();
    if (!live) mMessageCache.erase(found);
  });
  return live;
}

void QVDatabase::insertMessageToCache(std::shared_ptr<QVMessage> message) {
  if (!message) return;
  const std::string msgId = message->msgId();
  synchronize(mMessageCache, [&] {
    const auto found = mMessageCache.find(msgId);
    if (found != mMessageCache.end()) {
      if (!found->second.expired()) return;
      mMessageCache.erase(found);
    }
    mMessageCache.insert({msgId, message});
    sweepExpiredWhenGrown();
  });
}

void QVDatabase::updateMessageFromCache(std::shared_ptr<QVMessage> message) {
  if (!message) return;
  const std::string msgId = message->msgId();
  synchronize(mMessageCache, [&] {
    mMessageCache.erase(msgId);
    mMessageCache.insert({msgId, message});
    sweepExpiredWhenGrown();
  });
}

void QVDatabase::removeMessageFromCache(const std::string& msgId) {
  synchronize(mMessageCache, [&] {
    const auto found = mMessageCache.find(msgId);
    if (found == mMessageCache.end()) return;
    if (const auto live = found->second.lock()) {
      QVLog::getInstance(0)->getLogStream() << "remove message: " << msgId;
      detachMessage(*live);
    }
    mMessageCache.erase(found);
  });
}

void QVDatabase::updateCachedMessageId(const std::string& oldId, const std::string& newId) {
  synchronize(mMessageCache, [&] {
    const auto found = mMessageCache.find(oldId);
    if (found == mMessageCache.end()) return;
    const auto live = found->second.lock();
    mMessageCache.erase(found);
    if (!live) return;
    live->setMsgId(newId);
    // The renamed object holds the row of the new id now: it wins over any other entry.
    mMessageCache.erase(newId);
    mMessageCache.insert({newId, live});
  });
}

void QVDatabase::markCachedMessagesAsReadForConversation(
    const std::vector<std::string>& conversationIds, bool isRead) {
  forEachLiveMessage(mMessageCache, [&](QVMessage& live) {
    if (isFiledUnder(live, conversationIds)) live.setIsRead(isRead);
  });
}

void QVDatabase::markCachedSendMessagesAsReadAckForConversation(
    const std::vector<std::string>& conversationIds, bool isAcked, bool limitKinds) {
  forEachLiveMessage(mMessageCache, [&](QVMessage& live) {
    if (!isFiledUnder(live, conversationIds) || live.msgDirection() != QVMessage::SEND) return;
    // The same kinds as the table's statement, so object and row never disagree.
    if (limitKinds && !QVMessageTable::isReadAckKind(QVMessageTable::bodyTypeOf(live))) return;
    live.setIsRead(isAcked);
    live.setIsReadAcked(isAcked);
  });
}

void QVDatabase::updateCachedGroupReadAckCount(const std::string& msgId, short count) {
  QVLog::getInstance(0)->getLogStream() << "msg id  : " << msgId;
  synchronize(mMessageCache, [&] {
    const auto found = mMessageCache.find(msgId);
    if (found == mMessageCache.end()) return;
    if (const auto live = found->second.lock()) live->setGroupAckCount(count);
  });
}

void QVDatabase::clearMessageForConversation(const std::vector<std::string>& conversationIds,
                                             const std::set<const QVMessage*>& insertedSince) {
  synchronize(mMessageCache, [&] {
    for (auto entry = mMessageCache.begin(); entry != mMessageCache.end();) {
      const auto live = entry->second.lock();
      if (live && !isFiledUnder(*live, conversationIds)) {
        ++entry;
        continue;
      }
      // One inserted again since is the application's still, and is cached again once its
      // own insert has committed: until then (and for good, should that insert fail) the
      // file holds no row of it.
      if (live && insertedSince.count(live.get()) == 0) detachMessage(*live);
      entry = mMessageCache.erase(entry);
    }
  });
}

void QVDatabase::detachMessage(QVMessage& message) { message.setCallback(mCallback); }

void QVDatabase::sweepExpiredWhenGrown() {
  if (mMessageCache.size() < mMessageCacheSweepSize) return;
  for (auto entry = mMessageCache.begin(); entry != mMessageCache.end();) {
    entry = entry->second.expired() ? mMessageCache.erase(entry) : std::next(entry);
  }
  mMessageCacheSweepSize = std::max(kMessageCacheSweepMinimum, 2 * mMessageCache.size());
}

}  // namespace quorvex
