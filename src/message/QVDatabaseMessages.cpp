// QVDatabase: message rows and the messages built from them.
#include <sqlite3.h>

#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVImageMessageBody.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVMessageTable.h"
#include "QVPathUtil.h"
#include "QVTransaction.h"
#include "QVVideoMessageBody.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

// The downloaded files of the bodies, in body order, the thumbnail after its file.
std::vector<std::string> attachmentPaths(const QVMessage& message) {
  std::vector<std::string> paths;
  const auto add = [&paths](const std::string& path) {
    if (!path.empty()) paths.push_back(path);
  };
  for (const auto& body : message.bodies()) {
    switch (body->type()) {
      case QVMessageBody::IMAGE:
        add(body->cast<QVImageMessageBody>()->localPath());
        add(body->cast<QVImageMessageBody>()->thumbnailLocalPath());
        break;
      case QVMessageBody::VIDEO:
        add(body->cast<QVVideoMessageBody>()->localPath());
        add(body->cast<QVVideoMessageBody>()->thumbnailLocalPath());
        break;
      case QVMessageBody::VOICE:
      case QVMessageBody::FILE:
        add(body->cast<QVFileMessageBody>()->localPath());
        break;
      default:
        break;
    }
  }
  return paths;
}

// A message the store can key: not null, with an id.
bool isUsable(const std::shared_ptr<QVMessage>& message) {
  return message && !message->msgId().empty();
}

}  // namespace

bool QVDatabase::insertMessage(std::shared_ptr<QVMessage> message, bool addToCache) {
  if (!isUsable(message)) return false;
  return withConnection(false, [&](Connection& connection) {
    if (!QVMessageTable(connection).insert(*message)) return false;
    noteSpelling(*message);
    if (addToCache) insertMessageToCache(message);
    return true;
  });
}

bool QVDatabase::insertMessages(const std::vector<std::shared_ptr<QVMessage>>& messages,
                                bool addToCache) {
  return withConnection(false, [&](Connection& connection) {
    if (messages.empty()) return true;
    // A received page: durable before its continuation acknowledges it to the server.
    QVTransaction transaction(connection, Durability::Durable);
    if (!transaction.isActive()) return false;
    QVMessageTable table(connection);
    for (size_t i = 0; i < messages.size(); ++i) {
      if (isUsable(messages[i]) && table.insert(*messages[i])) {
        noteSpelling(*messages[i]);
        continue;
      }
      // Nothing of the batch is kept: a batch is stored whole or asked for again whole.
      QVLog::getInstance(0)->getErrorLogStream()
          << "QVDatabase::insertMessages failed at message " << i << " of " << messages.size()
          << ", none stored";
      return false;
    }
    if (!transaction.commit()) return false;
    // Only now: a message cached before the commit would pass for stored after a rollback.
    if (addToCache) {
      for (const auto& message : messages) insertMessageToCache(message);
    }
    return true;
  });
}

bool QVDatabase::insertMessages(const std::vector<std::shared_ptr<QVMessage>>& messages,
                                bool addToCache, unsigned long long session) {
  return writeInSession(session, "insertMessages",
                        [&] { return insertMessages(messages, addToCache); });
}

QVDatabase::SentRow QVDatabase::storeSentMessage(std::shared_ptr<QVMessage> message,
                                                 const std::string& storedId,
                                                 Durability durability,
                                                 unsigned long long session) {
  SentRow row = SentRow::Failed;
  writeInSession(session, "storeSentMessage", [&] {
    row = storeSentMessage(std::move(message), storedId, durability);
    return row != SentRow::Failed;
  });
  return row;
}

bool QVDatabase::updateMessage(std::shared_ptr<QVMessage> message, Durability durability) {
  if (!isUsable(message)) return false;
  return withConnection(false, [&](Connection& connection) {
    QVTransaction transaction(connection, durability);
    if (!transaction.isActive() || !QVMessageTable(connection).update(*message) ||
        !transaction.commit()) {
      return false;
    }
    noteSpelling(*message);
    updateMessageFromCache(message);
    return true;
  });
}

QVDatabase::SentRow QVDatabase::storeSentMessage(std::shared_ptr<QVMessage> message,
                                                 const std::string& storedId,
                                                 Durability durability) {
  if (!isUsable(message)) return SentRow::Failed;
  return withConnection(SentRow::Failed, [&](Connection& connection) {
    QVTransaction transaction(connection, durability);
    if (!transaction.isActive()) return SentRow::Failed;
    QVMessageTable table(connection);
    const std::string msgId = message->msgId();
    if (!storedId.empty() && storedId != msgId && table.exists(storedId) &&
        !table.rename(storedId, msgId)) {
      return SentRow::Failed;
    }
    bool insertQueued = false;
    bool afterClear = false;
    {
      std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
      const auto found = mOnTheirWay.find(storedId);
      insertQueued = found != mOnTheirWay.end() && found->second.insertQueued &&
                     found->second.message.lock() == message;
      afterClear = insertQueued && found->second.afterClear;
    }
    // The clear queued before the insert would delete a row added or updated now: a message
    // sent after the application cleared its conversation would go with the older ones.
    if (afterClear) return SentRow::Queued;
    SentRow row = SentRow::Stored;
    if (table.exists(msgId)) {
      if (!table.update(*message)) return SentRow::Failed;
    } else if (insertQueued) {
      // Its conversation's insert has not been written yet: this commit takes the row along,
      // and that insert then adds nothing.
      if (!table.insert(*message)) return SentRow::Failed;
    } else {
      // Neither id has a row and none is on its way: the application removed the message.
      row = SentRow::Removed;
    }
    if (!transaction.commit()) return SentRow::Failed;
    {
      std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
      mOnTheirWay.erase(storedId);
    }
    if (row == SentRow::Stored) {
      noteSpelling(*message);
      updateMessageFromCache(message);
    }
    return row;
  });
}

bool QVDatabase::removeMessage(const std::string& msgId) {
  QVLog::getInstance(0)->getDebugLogStream() << "QVDatabase::removeMessage: " << msgId;
  if (msgId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    QVMessageTable table(connection);
    if (!table.remove(msgId)) return false;
    MessagesOnTheirWay taken;
    {
      std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
      taken = takeOnItsWay(msgId);
    }
    // The row an answer's rename has not reached yet, or one a queued insert wrote under
    // the id its message has now.
    for (const auto& entry : taken) {
      table.remove(entry.first);
      if (const auto message = entry.second.message.lock()) table.remove(message->msgId());
    }
    removeMessageFromCache(msgId);
    return true;
  });
}

void QVDatabase::removeMessageAttachments(std::shared_ptr<QVMessage> message) {
  if (!isUsable(message)) return;
  QVLog::getInstance(0)->getDebugLogStream()
      << "QVDatabase::removeMessageAttachments: " << message->msgId();
  const std::vector<std::string> paths = attachmentPaths(*message);
  if (paths.empty()) return;
  std::string user;
  std::shared_ptr<QVPathUtil> pathUtil;
  {
    // Only to read the two fields, which an open on another thread may change; the files
    // are removed without the lock.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    user = mUserName;
    pathUtil = mPathUtil;
  }
  if (user.empty() || !pathUtil) return;
  const std::string folder =
      pathUtil->userAttachmentsPathForConversation(user, message->conversationId());
  for (const std::string& path : paths) {
    // A file the user sent from elsewhere, or one of another conversation, is not ours.
    if (!QVPathUtil::isInsideFolder(path, folder) || QVPathUtil::isDirectory(path)) continue;
    QVPathUtil::removeFile(path);
  }
}

std::shared_ptr<QVMessage> QVDatabase::loadMessage(const std::string& msgId) {
  if (msgId.empty()) return nullptr;
  return withConnection(std::shared_ptr<QVMessage>(), [&](Connection& connection) {
    if (auto live = cachedMessageWithID(msgId)) return live;
    QVMessageTable table(connection);
    std::shared_ptr<QVMessage> message;
    {
      const auto row = table.selectById(msgId);
      if (!row || row->Step() != SQLITE_ROW) return message;
      message = messageFromStmt(*row);
    }
    if (message && message->isNeedGroupAck()) loadGroupAckInfo({message});
    return message;
  });
}

bool QVDatabase::isMessageAlreadyExist(const std::string& msgId) {
  if (msgId.empty()) return false;
  // The cache has a lock of its own; the reader reads the last commit while a write is
  // under way (a row still inside an open transaction is a conversation's queued insert,
  // which that conversation knows as unwritten until it is over, or a received page's,
  // announced only once committed).
  if (cachedMessageWithID(msgId) != nullptr) return true;
  {
    std::lock_guard<std::mutex> lock(mReaderMutex);
    if (mReader) return QVMessageTable(*mReader).exists(msgId);
  }
  return withConnection(false, [&](Connection& connection) {
    return cachedMessageWithID(msgId) != nullptr || QVMessageTable(connection).exists(msgId);
  });
}

std::vector<bool> QVDatabase::messagesAlreadyExist(const std::vector<std::string>& msgIds) {
  std::vector<bool> found(msgIds.size(), false);
  withConnection(false, [&](Connection& connection) {
    // One read transaction: the file is locked and checked once for the whole batch.
    QVTransaction transaction(connection);
    QVMessageTable table(connection);
    for (size_t i = 0; i < msgIds.size(); ++i) {
      if (msgIds[i].empty()) continue;
      found[i] = cachedMessageWithID(msgIds[i]) != nullptr || table.exists(msgIds[i]);
    }
    return transaction.commit();
  });
  return found;
}

bool QVDatabase::updateMessageId(const std::string& oldId, const std::string& newId) {
  if (oldId.empty() || newId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    if (!QVMessageTable(connection).rename(oldId, newId)) return false;
    updateCachedMessageId(oldId, newId);
    return true;
  });
}

void QVDatabase::renameLiveMessage(const std::string& oldId, const std::string& newId) {
  if (oldId.empty() || newId.empty()) return;
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  updateCachedMessageId(oldId, newId);
  const auto live = cachedMessageWithID(newId);
  if (!live) return;
  std::lock_guard<std::mutex> onTheirWay(mOnTheirWayMutex);
  // A message whose insert is still queued is on its way already.
  mOnTheirWay.insert({oldId, {live, live->conversationId(), false, ++mOnTheirWayNotes}});
}

// --- Messages on their way ---

unsigned long long QVDatabase::noteQueuedInsert(const std::shared_ptr<QVMessage>& message,
                                                bool afterClear) {
  if (!isUsable(message)) return 0;
  std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
  const unsigned long long note = ++mOnTheirWayNotes;
  mOnTheirWay[message->msgId()] = {message, message->conversationId(), true, note, afterClear};
  return note;
}

unsigned long long QVDatabase::onTheirWayMark() {
  std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
  return mOnTheirWayNotes;
}

bool QVDatabase::isOnItsWay(const std::string& queuedId, unsigned long long note) {
  const auto found = mOnTheirWay.find(queuedId);
  return found != mOnTheirWay.end() && found->second.insertQueued && found->second.noted == note;
}

bool QVDatabase::insertQueuedMessage(std::shared_ptr<QVMessage> message,
                                     const std::string& queuedId, unsigned long long note) {
  if (!isUsable(message)) return false;
  return withConnection(false, [&](Connection& connection) {
    {
      std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
      // Removed meanwhile, stored by its sender already, or inserted again after a removal
      // or a clear: that later insert writes the row.
      if (!isOnItsWay(queuedId, note)) return true;
    }
    if (!QVMessageTable(connection).insert(*message)) return false;
    // At once: a clear later in the batch takes the rows of this spelling too.
    noteSpelling(*message);
    // Only once committed: a live object cached in a batch that rolls back would pass for
    // stored, and a later insert of the message would write nothing.
    connection.afterCommit([this, message] { insertMessageToCache(message); });
    return true;
  });
}

void QVDatabase::settleQueuedInsert(const std::string& queuedId, unsigned long long note,
                                    bool failed) {
  std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
  // A later insert of the id is on its way on its own note.
  if (!isOnItsWay(queuedId, note)) return;
  const auto found = mOnTheirWay.find(queuedId);
  if (!failed) {
    mOnTheirWay.erase(found);
    return;
  }
  // The clear queued before it has run: the sender may add the row now.
  found->second.afterClear = false;
}

std::shared_ptr<QVMessage> QVDatabase::queuedMessage(const std::string& msgId) {
  if (msgId.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
  for (const auto& entry : mOnTheirWay) {
    if (!entry.second.insertQueued) continue;
    const auto message = entry.second.message.lock();
    if (message && (entry.first == msgId || message->msgId() == msgId)) return message;
  }
  return nullptr;
}

QVDatabase::MessagesOnTheirWay QVDatabase::takeOnItsWay(const std::string& msgId) {
  MessagesOnTheirWay taken;
  for (auto entry = mOnTheirWay.begin(); entry != mOnTheirWay.end();) {
    const auto message = entry->second.message.lock();
    if (entry->first != msgId && (!message || message->msgId() != msgId)) {
      ++entry;
      continue;
    }
    taken.insert(*entry);
    entry = mOnTheirWay.erase(entry);
  }
  return taken;
}

std::shared_ptr<QVMessage> QVDatabase::messageFromStmt(Statement& statement) {
  if (auto live = cachedMessageWithID(QVMessageTable::idOf(statement))) return live;
  auto message = QVMessageTable::decodeRow(statement);
  if (message) insertMessageToCache(message);
  return message;
}

const std::string& QVDatabase::orderingColumn() {
  std::shared_ptr<QVMessageSettings> settings;
  {
    std::lock_guard<std::mutex> lock(mSettingsMutex);
    settings = mMessageSettings.lock();
  }
  return !settings || settings->getSortMessageByServerTime() ? Schema::kColumnServerTime
                                                             : Schema::kColumnMsgTime;
}

}  // namespace quorvex
