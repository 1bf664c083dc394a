#include "QVConversationPrivate.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVStringUtil.h"
#include "QVTimeUtil.h"

namespace quorvex {

namespace {

long long timeOf(const QVMessage& message, bool byServerTime) {
  return byServerTime ? message.timestamp() : message.localTime();
}

// Makes `message` the newest unless `newest` is later. Of two messages with the same time the
// later inserted is the newest, as the file orders them.
void takeUnlessEarlier(std::shared_ptr<QVMessage>& newest,
                       const std::shared_ptr<QVMessage>& message, bool byServerTime) {
  if (!newest || timeOf(*newest, byServerTime) <= timeOf(*message, byServerTime)) {
    newest = message;
  }
}

// A message the database can key: not null, with an id.
bool isUsable(const std::shared_ptr<QVMessage>& message) {
  return message && !message->msgId().empty();
}

Logstream logLine() { return QVLog::getInstance(0)->getLogStream(); }

// The searches with a sender start at the newest message for a negative time.
long long nowWhenNegative(long long timestamp) {
  return timestamp < 0 ? QVTimeUtil::intTimestamp() : timestamp;
}

}  // namespace

QVConversationPrivate::QVConversationPrivate(const std::string& conversationId,
                                             QVConversation::QVConversationType type,
                                             const std::string& extField)
    : mConversationId(QVStringUtil::lowercaseString(conversationId)),
      mConversationType(type),
      mExtField(extField) {}

QVConversationPrivate::~QVConversationPrivate() = default;

std::shared_ptr<QVConversationPrivate> QVConversationPrivate::sharedPrivate() {
  return shared_from_this();
}

void QVConversationPrivate::setDatabase(std::shared_ptr<QVDatabase> database) {
  Lock lock(mMutex);
  mStoreSession = database ? database->session() : 0;
  mDatabase = std::move(database);
}

void QVConversationPrivate::setWriteQueue(std::shared_ptr<QVConversationWriteQueue> writeQueue) {
  Lock lock(mMutex);
  mWriteQueue = std::move(writeQueue);
}

bool QVConversationPrivate::belongsToEarlierLogin() const {
  const auto database = this->database();
  return database && database->session() != mStoreSession.load();
}

void QVConversationPrivate::storeRow() {
  if (refusesWrite("storeRow")) return;
  Lock lock(mMutex);
  // The row's values are read under the store's lock, where this lock may not be taken: a
  // copy that nobody else holds carries them.
  auto row = std::make_shared<QVConversation>(mConversationId, mConversationType, mExtField);
  queueWrite([row](QVDatabase& db) { return db.insertConversation(row); },
             [](QVConversationPrivate&, Outcome) {});
}

bool QVConversationPrivate::refusesWrite(const char* operation) const {
  if (!belongsToEarlierLogin()) return false;
  logRefusedWrite(operation);
  return true;
}

void QVConversationPrivate::logRefusedWrite(const char* operation) const {
  QVLog::getInstance(0)->getErrorLogStream()
      << "QVConversationPrivate::" << operation << ": conversation " << mConversationId
      << " belongs to an earlier login, its write is refused";
}

std::shared_ptr<QVDatabase> QVConversationPrivate::database() const {
  Lock lock(mMutex);
  return mDatabase;
}

void QVConversationPrivate::queueWrite(Write write, Done done) {
  Lock lock(mMutex);
  const auto self = sharedPrivate();
  // Under the store's lock, so the file cannot change between the check and the write.
  Write checked = [self, session = mStoreSession.load(),
                   write = std::move(write)](QVDatabase& database) {
    if (database.session() == session) return write(database);
    self->logRefusedWrite("queued write");
    return false;
  };
  ++mWritesUnderWay;
  QVConversationWriteQueue::Done finished = [self, done = std::move(done)](Outcome outcome) {
    {
      Lock lock(self->mMutex);
      --self->mWritesUnderWay;
    }
    done(*self, outcome);
    Lock lock(self->mMutex);
    if (self->mWritesUnderWay == 0 && self->mReloadWhenWritten) self->reload();
  };
  if (!mWriteQueue) {
    const bool written = mDatabase && checked(*mDatabase);
    finished(written ? QVConversationWriteQueue::WRITTEN : QVConversationWriteQueue::FAILED);
    return;
  }
  mWriteQueue->add(mDatabase, std::move(checked), std::move(finished));
}

QVConversationPrivate::QueuedState QVConversationPrivate::queuedStateOf(
    const QVMessage& message) const {
  const std::string msgId = message.msgId();
  const auto reaches = [&](const PendingSweep& sweep) {
    return sweep.queued > 0 && isSameConversation(message) &&
           sweep.insertedSince.count(msgId) == 0 &&
           std::none_of(sweep.insertedObjects.begin(), sweep.insertedObjects.end(),
                        [&](const std::shared_ptr<QVMessage>& inserted) {
                          return inserted.get() == &message;
                        });
  };
  QueuedState state;
  if (reaches(mPendingClear)) {
    state.counted = false;
    return state;
  }
  const auto mark = mPendingReadMarks.find(msgId);
  const bool markedAll = reaches(mPendingMarkAll);
  if (mark != mPendingReadMarks.end() &&
      (!markedAll || mark->second.order > mPendingMarkAll.order)) {
    state.isRead = mark->second.isRead;
    state.order = mark->second.order;
  } else if (markedAll) {
    state.isRead = mPendingMarkAll.isRead;
    state.order = mPendingMarkAll.order;
  } else {
    state.isRead = message.isRead();
  }
  return state;
}

void QVConversationPrivate::beginSweep(PendingSweep& sweep, bool isRead) {
  sweep.isRead = isRead;
  sweep.order = ++mQueuedOrder;
  ++sweep.queued;
  sweep.insertedSince.clear();
  sweep.insertedObjects.clear();
}

void QVConversationPrivate::settleReadMark(const std::string& msgId) {
  const auto pending = mPendingReadMarks.find(msgId);
  if (pending == mPendingReadMarks.end()) return;
  if (--pending->second.queued <= 0) mPendingReadMarks.erase(pending);
}

void QVConversationPrivate::settleSweep(PendingSweep& sweep) {
  if (--sweep.queued > 0) return;
  sweep.queued = 0;
  sweep.insertedSince.clear();
  sweep.insertedObjects.clear();
}

std::shared_ptr<QVMessage> QVConversationPrivate::newestSinceClear(bool byServerTime) const {
  std::shared_ptr<QVMessage> newest;
  for (const auto& message : mPendingClear.insertedObjects) {
    takeUnlessEarlier(newest, message, byServerTime);
  }
  return newest;
}

bool QVConversationPrivate::isSameConversation(const QVMessage& message) const {
  const std::string filedUnder = message.conversationId();
  if (filedUnder == mConversationId) return true;
  // A one-to-one conversation's messages that an older version filed under the
  // application's spelling of the peer are its messages too.
  return mConversationType == QVConversation::CHAT &&
         QVStringUtil::lowercaseString(filedUnder) == mConversationId;
}

bool QVConversationPrivate::sortsByServerTime(const std::shared_ptr<QVDatabase>& database) const {
  const auto configManager = database ? database->getConfigManager() : nullptr;
  return !configManager || configManager->getSortMessageByServerTime();
}

bool QVConversationPrivate::isKnownMessage(const QVMessage& message,
                                           const std::shared_ptr<QVDatabase>& database) {
  const std::string msgId = message.msgId();
  if (mUnwrittenMessages.count(msgId) != 0) return true;
  // A row of it that a queued clear takes is as good as gone: inserted now, the message
  // comes after the clear, as a new one does.
  if (!queuedStateOf(message).counted) return false;
  return database && database->isMessageAlreadyExist(msgId);
}

void QVConversationPrivate::takeAsLatestUnlessEarlier(const std::shared_ptr<QVMessage>& message,
                                                      bool byServerTime) {
  takeUnlessEarlier(mLatestMessage, message, byServerTime);
}

// --- Messages ---

bool QVConversationPrivate::insertMessage(std::shared_ptr<QVMessage> message) {
  return insertOrAppend(std::move(message), false);
}

bool QVConversationPrivate::appendMessage(std::shared_ptr<QVMessage> message) {
  return insertOrAppend(std::move(message), true);
}

bool QVConversationPrivate::insertOrAppend(std::shared_ptr<QVMessage> message, bool atTheEnd) {
  if (!isUsable(message)) return false;
  if (refusesWrite(atTheEnd ? "appendMessage" : "insertMessage")) return false;
  const std::string msgId = message->msgId();
  const auto database = this->database();
  const bool byServerTime = sortsByServerTime(database);
  {
    // Held across the existence check: a write of the same id that lands meanwhile is
    // either still in mUnwrittenMessages or already in the file, never neither.
    Lock lock(mMutex);
    if (isKnownMessage(*message, database)) {
      logLine() << (atTheEnd ? "Msg already exists in this conversation, do not insert again. "
                               "msg id: "
                             : "Msg already exists in this database, do not insert again. "
                               "msg id: ")
                << msgId;
      return true;
    }
    if (atTheEnd && mLatestMessage) {
      const long long latest = timeOf(*mLatestMessage, byServerTime);
      if (timeOf(*message, byServerTime) < latest) {
        if (byServerTime) {
          message->setTimestamp(latest + 1);
        } else {
          message->setLocalTime(latest + 1);
        }
      }
    }
    if (isSameConversation(*message)) {
      ++mMessagesCount;
      if (!message->isRead() && message->msgDirection() == QVMessage::RECEIVE) {
        ++mUnreadMessagesCount;
      }
      takeAsLatestUnlessEarlier(message, byServerTime);
      // Written after the sweeps queued before it, which leave it as it is.
      for (PendingSweep* sweep : {&mPendingMarkAll, &mPendingClear}) {
        if (sweep->queued <= 0) continue;
        sweep->insertedSince.insert(msgId);
        sweep->insertedObjects.push_back(message);
      }
    }
    // On its way from here: a removal before the insert runs takes it. (An earlier login's
    // insert is refused when it runs.)
    unsigned long long note = 0;
    if (database && !belongsToEarlierLogin()) {
      note = database->noteQueuedInsert(message,
                                        mPendingClear.queued > 0 && isSameConversation(*message));
    }
    mUnwrittenMessages[msgId] = {note, message};
    queueWrite(
        [message, msgId, note](QVDatabase& db) {
          return db.insertQueuedMessage(message, msgId, note);
        },
        [message, msgId, note, hadDatabase = database != nullptr](QVConversationPrivate& self,
                                                                  Outcome outcome) {
          self.insertWritten(*message, msgId, note, outcome, hadDatabase);
        });
  }
  return true;
}

void QVConversationPrivate::insertWritten(const QVMessage& message, const std::string& countedId,
                                          unsigned long long note, Outcome outcome,
                                          bool hadDatabase) {
  const bool reloaded =
      outcome == QVConversationWriteQueue::FAILED && hadDatabase && isSameConversation(message);
  {
    Lock lock(mMutex);
    // A later insert of the id, after a removal or a clear, is still to be written.
    const auto unwritten = mUnwrittenMessages.find(countedId);
    if (unwritten != mUnwrittenMessages.end() && unwritten->second.note == note) {
      mUnwrittenMessages.erase(unwritten);
    }
    if (mDatabase) {
      mDatabase->settleQueuedInsert(countedId, note, outcome == QVConversationWriteQueue::FAILED);
    }
    if (reloaded) reload();
  }
  if (outcome != QVConversationWriteQueue::DROPPED && !hadDatabase) {
    logLine() << "QVConversationPrivate::insertMessage  mDatabase==nullptr";
    return;
  }
  const char* what = "Insert msg to conversation. conversation id:";
  if (outcome == QVConversationWriteQueue::DROPPED) what = "Insert msg dropped. conversation id:";
  if (reloaded) what = "Insert msg fail. conversation id:";
  logLine() << what << mConversationId << "msg id: " << message.msgId();
}

void QVConversationPrivate::releaseUnwritten(
    const std::function<bool(const std::string&, const std::shared_ptr<QVMessage>&)>& taken) {
  for (auto entry = mUnwrittenMessages.begin(); entry != mUnwrittenMessages.end();) {
    entry = taken(entry->first, entry->second.message) ? mUnwrittenMessages.erase(entry)
                                                       : std::next(entry);
  }
}

bool QVConversationPrivate::removeMessage(const std::string& msgId) {
  const auto database = this->database();
  if (!database) return false;
  // Not in the file yet while its insert is queued, and still the application's to remove.
  auto message = database->loadMessage(msgId);
  if (!message) message = database->queuedMessage(msgId);
  return message && removeKnownMessage(message);
}

bool QVConversationPrivate::removeMessage(std::shared_ptr<QVMessage> message) {
  return message && removeKnownMessage(message);
}

bool QVConversationPrivate::removeKnownMessage(const std::shared_ptr<QVMessage>& message) {
  if (refusesWrite("removeMessage")) return false;
  const auto database = this->database();
  const std::string msgId = message->msgId();
  if (!database || !database->removeMessage(msgId)) return false;
  database->removeMessageAttachments(message);
  {
    Lock lock(mMutex);
    // Off its way, by either id, as the store took it: its queued insert writes nothing now.
    releaseUnwritten([&](const std::string& countedId, const std::shared_ptr<QVMessage>& queued) {
      return countedId == msgId || queued == message || queued->msgId() == msgId;
    });
  }
  if (!isSameConversation(*message)) return true;

  bool wasLatest = false;
  {
    Lock lock(mMutex);
    wasLatest = mLatestMessage && mLatestMessage->msgId() == msgId;
  }
  const auto nextLatest = wasLatest ? database->conversationLatestMessage(mConversationId)
                                    : std::shared_ptr<QVMessage>();
  const bool byServerTime = sortsByServerTime(database);
  Lock lock(mMutex);
  // A read mark still queued has counted it read already; a queued clear has taken it off.
  const QueuedState state = queuedStateOf(*message);
  // Gone: no longer among the messages a queued clear leaves.
  auto& left = mPendingClear.insertedObjects;
  left.erase(std::remove(left.begin(), left.end(), message), left.end());
  // Unless a newer message took its place meanwhile. While a clear is queued, the file's
  // newest row is one it takes.
  if (wasLatest && mLatestMessage && mLatestMessage->msgId() == msgId) {
    mLatestMessage = mPendingClear.queued > 0 ? newestSinceClear(byServerTime) : nextLatest;
  }
  if (!state.counted) return true;
  if (mMessagesCount > 0) --mMessagesCount;
  if (!state.isRead && mUnreadMessagesCount > 0) --mUnreadMessagesCount;
  return true;
}

bool QVConversationPrivate::updateMessage(std::shared_ptr<QVMessage> message) {
  if (refusesWrite("updateMessage")) return false;
  const auto database = this->database();
  if (!message || !database || !database->updateMessage(message)) return false;
  reload();
  return true;
}

bool QVConversationPrivate::markMessageAsRead(const std::string& msgId, bool isRead) {
  if (refusesWrite("markMessageAsRead")) return false;
  const auto database = this->database();
  const auto message = database ? database->loadMessage(msgId) : nullptr;
  if (!message) return false;
  Lock lock(mMutex);
  const QueuedState state = queuedStateOf(*message);
  // Cleared, as far as this conversation goes: as unknown as once the clear is written.
  if (!state.counted) return false;
  if (state.isRead == isRead) return isRead && consumeStoredUnreadCount(*message);
  if (isSameConversation(*message)) {
    // Within 0 and the message count, as a reload would find it.
    if (!isRead && mUnreadMessagesCount < mMessagesCount) {
      ++mUnreadMessagesCount;
    } else if (isRead && mUnreadMessagesCount > 0) {
      --mUnreadMessagesCount;
    }
  }
  PendingReadMark& pending = mPendingReadMarks[msgId];
  pending.isRead = isRead;
  pending.order = ++mQueuedOrder;
  ++pending.queued;
  queueWrite([msgId, isRead](QVDatabase& db) { return db.markMessageAsRead(msgId, isRead); },
             [message, msgId, isRead, order = pending.order](QVConversationPrivate& self,
                                                             Outcome outcome) {
               Lock lock(self.mMutex);
               // A later mark, or a later mark of all written in the same transaction (which
               // set the object already), has the last word.
               const bool last = self.queuedStateOf(*message).order == order;
               self.settleReadMark(msgId);
               if (outcome == QVConversationWriteQueue::WRITTEN && last) {
                 // Only once the row holds it: a failed write leaves object and row alike.
                 message->setIsRead(isRead);
               } else if (outcome == QVConversationWriteQueue::FAILED &&
                          self.isSameConversation(*message)) {
                 self.reload();
               }
             });
  return true;
}

bool QVConversationPrivate::consumeStoredUnreadCount(const QVMessage& message) {
  if (!isSameConversation(message) || !mDatabase || mStoredUnreadCount <= 0) return false;
  --mStoredUnreadCount;
  if (mUnreadMessagesCount > 0) --mUnreadMessagesCount;
  // The count as it is now: two such marks queue the two lower counts in order.
  queueWrite([id = mConversationId, stored = mStoredUnreadCount](
                 QVDatabase& db) { return db.updateConversationUnreadCount(id, stored); },
             reloadWhenFailed());
  return true;
}

bool QVConversationPrivate::markAllMessagesAsRead(bool isRead) {
  if (refusesWrite("markAllMessagesAsRead")) return false;
  Lock lock(mMutex);
  const int oldStoredUnreadCount = mStoredUnreadCount;
  const int oldUnreadCount = mUnreadMessagesCount;
  mStoredUnreadCount = 0;
  mUnreadMessagesCount = isRead ? 0 : mMessagesCount;
  if (isRead && oldStoredUnreadCount == 0 && oldUnreadCount == 0) return true;
  // Marking unread rewrites the rows whatever was unread before: the count says every
  // message is unread, and so must the rows, or a reload and the next marks would disagree.
  const bool rewritesRows = !isRead || oldUnreadCount != 0;
  if (rewritesRows) beginSweep(mPendingMarkAll, isRead);
  queueWrite(
      [id = mConversationId, oldStoredUnreadCount, rewritesRows, isRead](QVDatabase& db) {
        bool written = true;
        if (oldStoredUnreadCount != 0) written = db.updateConversationUnreadCount(id, 0);
        if (written && rewritesRows) written = db.markConversationAllMessagesAsRead(id, isRead);
        return written;
      },
      rewritesRows ? sweepDone(&QVConversationPrivate::mPendingMarkAll) : reloadWhenFailed());
  return true;
}

bool QVConversationPrivate::markAllSendMessagesAsReadAck(bool isAcked, bool limitKinds) {
  if (refusesWrite("markAllSendMessagesAsReadAck")) return false;
  const auto database = this->database();
  if (!database ||
      !database->markConversationAllSendMessagesAsReadAck(mConversationId, isAcked, limitKinds)) {
    reload();
  }
  return true;
}

bool QVConversationPrivate::clearAllMessages() {
  if (refusesWrite("clearAllMessages")) return false;
  Lock lock(mMutex);
  mLatestMessage.reset();
  mMessagesCount = 0;
  mUnreadMessagesCount = 0;
  beginSweep(mPendingClear, false);
  // Taken with the others: what the clear deletes may be inserted anew behind it.
  releaseUnwritten([this](const std::string&, const std::shared_ptr<QVMessage>& queued) {
    return isSameConversation(*queued);
  });
  const auto database = this->database();
  const unsigned long long notedUpTo =
      database ? database->onTheirWayMark() : QVDatabase::kAllNoted;
  queueWrite(
      [id = mConversationId, notedUpTo](QVDatabase& db) {
        return db.clearAllConversationMessages(id, notedUpTo);
      },
      sweepDone(&QVConversationPrivate::mPendingClear));
  return true;
}

// --- Reads ---

int QVConversationPrivate::unreadMessagesCount() const {
  Lock lock(mMutex);
  return mUnreadMessagesCount;
}

int QVConversationPrivate::messagesCount() const {
  Lock lock(mMutex);
  return mMessagesCount;
}

int QVConversationPrivate::storedUnreadCount() const {
  Lock lock(mMutex);
  return mStoredUnreadCount;
}

std::shared_ptr<QVMessage> QVConversationPrivate::loadMessage(const std::string& msgId) const {
  const auto database = this->database();
  return database ? database->loadMessage(msgId) : nullptr;
}

std::shared_ptr<QVMessage> QVConversationPrivate::latestMessage() const {
  Lock lock(mMutex);
  return mLatestMessage;
}

std::shared_ptr<QVMessage> QVConversationPrivate::latestMessageFromOthers() const {
  const auto database = this->database();
  return database ? database->conversationLatestMessageFromOthers(mConversationId) : nullptr;
}

// --- Pages ---

QVConversationPrivate::Messages QVConversationPrivate::loadMoreMessages(
    const std::string& refMsgId, int count, Direction direction) const {
  const auto database = this->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(mConversationId, refMsgId, count, direction);
}

QVConversationPrivate::Messages QVConversationPrivate::loadMoreMessages(
    long long timestamp, int count, Direction direction) const {
  const auto database = this->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(mConversationId, timestamp, count, direction);
}

QVConversationPrivate::Messages QVConversationPrivate::loadMoreMessages(
    long long timestamp, QVMessageBody::QVMessageBodyType type, int count,
    const std::string& sender, Direction direction) const {
  const auto database = this->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(mConversationId, nowWhenNegative(timestamp),
                                                type, count, sender, direction);
}

QVConversationPrivate::Messages QVConversationPrivate::loadMoreMessages(
    long long timestamp, const std::string& keyword, int count, const std::string& sender,
    Direction direction) const {
  const auto database = this->database();
  if (!database) return {};
  return database->loadMoreConversationMessages(mConversationId, nowWhenNegative(timestamp),
                                                keyword, count, sender, direction);
}

QVConversationPrivate::Messages QVConversationPrivate::loadMoreCustomMessages(
    long long timestamp, const std::string& keyword, int count, const std::string& sender,
    Direction direction) const {
  const auto database = this->database();
  if (!database) return {};
  return database->loadMoreConversationCustomMessages(
      mConversationId, nowWhenNegative(timestamp), keyword, count, sender, direction);
}

QVConversationPrivate::Messages QVConversationPrivate::loadMoreMessages(
    long long startTimestamp, long long endTimestamp, int maxCount) const {
  const auto database = this->database();
  if (!database) return {};
  return database->loadMoreMessages(mConversationId, startTimestamp, endTimestamp, maxCount);
}

std::string QVConversationPrivate::extField() const {
  Lock lock(mMutex);
  return mExtField;
}

bool QVConversationPrivate::setExtField(const std::string& extField) {
  if (refusesWrite("setExtField")) return false;
  Lock lock(mMutex);
  mExtField = extField;
  // A failure's reload puts back the string the row holds.
  queueWrite([id = mConversationId,
              extField](QVDatabase& db) { return db.updateConversationExt(id, extField); },
             reloadWhenFailed());
  return true;
}

std::string QVConversationPrivate::lastSyncedMsgId() const { return std::string(); }

// --- Whole state ---

void QVConversationPrivate::reload() {
  Lock lock(mMutex);
  // The file does not hold the writes still queued yet, which change it after this read:
  // read once they have run, or the counts would miss them for good.
  if (mWritesUnderWay > 0) {
    mReloadWhenWritten = true;
    return;
  }
  mReloadWhenWritten = false;
  // An earlier login's conversation would take another user's counts.
  if (mDatabase && !belongsToEarlierLogin()) mDatabase->loadConversationInfo(this);
}

QVConversationPrivate::Done QVConversationPrivate::reloadWhenFailed() {
  return [](QVConversationPrivate& self, Outcome outcome) {
    if (outcome == QVConversationWriteQueue::FAILED) self.reload();
  };
}

QVConversationPrivate::Done QVConversationPrivate::sweepDone(
    PendingSweep QVConversationPrivate::*sweep) {
  return [sweep](QVConversationPrivate& self, Outcome outcome) {
    Lock lock(self.mMutex);
    settleSweep(self.*sweep);
    if (outcome == QVConversationWriteQueue::FAILED) self.reload();
  };
}

bool QVConversationPrivate::updateConversation(
    const std::vector<std::shared_ptr<QVMessage>>& messages, bool countSentMessages) {
  if (messages.empty()) return false;
  const bool byServerTime = sortsByServerTime(database());
  Lock lock(mMutex);
  bool seenLatest = false;
  int receivedBefore = 0;
  for (const auto& message : messages) {
    if (!message) continue;
    // Stored before a queued clear or mark of all, which then reaches its row too.
    const QueuedState state = queuedStateOf(*message);
    if (!state.counted) continue;
    const QVMessage::QVMessageDirection direction = message->msgDirection();
    if (direction == QVMessage::RECEIVE) {
      if (!seenLatest) ++receivedBefore;
      if (mLatestMessage && mLatestMessage->msgId() == message->msgId()) seenLatest = true;
      ++mMessagesCount;
      if (!state.isRead) ++mUnreadMessagesCount;
    } else if (countSentMessages && direction == QVMessage::SEND) {
      ++mMessagesCount;
    }
    takeAsLatestUnlessEarlier(message, byServerTime);
  }
  if (seenLatest) {
    // The received messages up to the one already counted as the newest were counted
    // before this batch; a count that was off already stops at 0.
    mUnreadMessagesCount = std::max(0, mUnreadMessagesCount - receivedBefore);
    mMessagesCount = std::max(0, mMessagesCount - receivedBefore);
  }
  return true;
}

void QVConversationPrivate::fillFromDatabase(const StoredInfo& info) {
  Lock lock(mMutex);
  if (info.hasRow) {
    mExtField = info.extField;
    mStoredUnreadCount = info.storedUnreadCount;
  }
  if (!info.hasMessages) return;
  // The object the holders share stays when the newest row is the same message.
  const bool sameMessage = mLatestMessage && info.latestMessage &&
                           mLatestMessage->msgId() == info.latestMessage->msgId();
  if (!sameMessage) mLatestMessage = info.latestMessage;
  mMessagesCount = std::max(0, info.messagesCount);
  const long long unread = static_cast<long long>(info.unreadCount) + mStoredUnreadCount;
  mUnreadMessagesCount = static_cast<int32_t>(std::clamp<long long>(unread, 0, mMessagesCount));
}

// --- Helpers no component calls ---

bool QVConversationPrivate::rewriteMessage(const std::shared_ptr<QVMessage>& message,
                                           const std::function<void(QVMessage&)>& change) {
  if (refusesWrite("updateMessage")) return false;
  const auto database = this->database();
  if (!message || !database) return false;
  change(*message);
  return database->updateMessage(message);
}

bool QVConversationPrivate::markMessageAsReadAcked(std::shared_ptr<QVMessage> message) {
  return rewriteMessage(message, [](QVMessage& m) { m.setIsReadAcked(true); });
}

bool QVConversationPrivate::markMessageAsDeliveryAcked(std::shared_ptr<QVMessage> message) {
  return rewriteMessage(message, [](QVMessage& m) { m.setIsDeliverAcked(true); });
}

bool QVConversationPrivate::updateMessageBody(std::shared_ptr<QVMessage> message) {
  return rewriteMessage(message, [](QVMessage&) {});
}

bool QVConversationPrivate::updateMessageStatus(std::shared_ptr<QVMessage> message,
                                                QVMessage::QVMessageStatus status) {
  return rewriteMessage(message, [status](QVMessage& m) { m.setStatus(status); });
}

}  // namespace quorvex
