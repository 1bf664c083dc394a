// QVDatabase: read flags, read acknowledgements, group read-ack counts, counts, clearing and
// the newest message of a conversation.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>

#include "QVDatabase.h"
#include "QVLikePattern.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVMessageJsonKeys.h"
#include "QVMessageTable.h"
#include "QVPathUtil.h"

namespace quorvex {

namespace {

// A live message holds a 16-bit count; a larger stored count shows as the largest it can
// hold, never as a wrapped negative one.
short liveGroupAckCount(long long count) {
  return static_cast<short>(std::clamp<long long>(count, std::numeric_limits<short>::min(),
                                                  std::numeric_limits<short>::max()));
}

int storedGroupAckCount(long long count) {
  return static_cast<int>(std::clamp<long long>(count, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// A real folder (not a link) directly inside `parent`.
bool isChildFolder(const std::string& folder, const std::string& parent) {
  struct stat info;
  return QVPathUtil::filePath(folder) == parent &&
         QVPathUtil::isSafePathComponent(QVPathUtil::lastPathComponent(folder)) &&
         lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         QVPathUtil::isInsideFolder(folder, parent);
}

}  // namespace

bool QVDatabase::markMessageAsRead(const std::string& msgId, bool isRead) {
  if (msgId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    return QVMessageTable(connection).markRead(msgId, isRead);
  });
}

bool QVDatabase::markConversationAllMessagesAsRead(const std::string& conversationId,
                                                   bool isRead) {
  if (conversationId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    const std::vector<std::string> ids = conversationIdsOf(conversationId);
    if (!QVMessageTable(connection).markConversationRead(ids, isRead)) return false;
    // The live objects take the flag only once the rows hold it.
    connection.afterCommit(
        [this, ids, isRead] { markCachedMessagesAsReadForConversation(ids, isRead); });
    return true;
  });
}

bool QVDatabase::markConversationAllSendMessagesAsReadAck(const std::string& conversationId,
                                                          bool isAcked, bool limitKinds) {
  if (conversationId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    const std::vector<std::string> ids = conversationIdsOf(conversationId);
    if (!QVMessageTable(connection).markSendReadAck(ids, isAcked, limitKinds)) return false;
    markCachedSendMessagesAsReadAckForConversation(ids, isAcked, limitKinds);
    return true;
  });
}

bool QVDatabase::updateGroupReadAckCount(std::shared_ptr<QVMessage> message, int count,
                                         bool replace) {
  if (!message) return false;
  return withConnection(false, [&](Connection& connection) {
    const std::string msgId = message->msgId();
    QVMessageTable table(connection);
    long long total = count;
    int stored = 0;
    if (!replace && table.readGroupAckCount(msgId, stored)) total += stored;
    const int written = storedGroupAckCount(total);
    QVLog::getInstance(0)->getDebugLogStream()
        << "update groupAck msg id: " << msgId << " count " << written;
    if (!table.writeGroupAckCount(msgId, written)) return false;
    updateCachedGroupReadAckCount(msgId, liveGroupAckCount(written));
    return true;
  });
}

bool QVDatabase::clearAllConversationMessages(const std::string& conversationId,
                                              unsigned long long notedUpTo) {
  QVLog::getInstance(0)->getDebugLogStream()
      << "QVDatabase::clearAllConversationMessages: " << conversationId;
  if (conversationId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    const std::vector<std::string> ids = conversationIdsOf(conversationId);
    if (!QVMessageTable(connection).removeConversation(ids)) return false;
    // Inside a transaction that may still roll back, the live objects, the messages on their
    // way, the spellings and the folder must stay what the file holds until it commits.
    connection.afterCommit([this, &connection, conversationId, ids, notedUpTo] {
      conversationMessagesCleared(connection, conversationId, ids, notedUpTo);
    });
    return true;
  });
}

void QVDatabase::conversationMessagesCleared(Connection& connection,
                                             const std::string& conversationId,
                                             const std::vector<std::string>& ids,
                                             unsigned long long notedUpTo) {
  if (mPathUtil) {
    const std::string userFolder = mPathUtil->userAttachmentsPath(mUserName);
    for (const std::string& id : ids) {
      const std::string folder = mPathUtil->userAttachmentsPathForConversation(mUserName, id);
      // Whatever the id, only a folder of the user's own attachments goes.
      if (isChildFolder(folder, userFolder)) QVPathUtil::removeFile(folder);
    }
  }
  std::set<const QVMessage*> insertedSince;
  {
    std::lock_guard<std::mutex> lock(mOnTheirWayMutex);
    for (auto entry = mOnTheirWay.begin(); entry != mOnTheirWay.end();) {
      const OnItsWay& way = entry->second;
      if (std::find(ids.begin(), ids.end(), way.conversationId) == ids.end()) {
        ++entry;
        continue;
      }
      if (way.noted <= notedUpTo) {
        entry = mOnTheirWay.erase(entry);
        continue;
      }
      // A message whose insert was queued after the clear keeps its way to its row, and its
      // callback: its insert caches it again once written.
      const auto message = way.message.lock();
      if (message && way.insertQueued) insertedSince.insert(message.get());
      ++entry;
    }
  }
  clearMessageForConversation(ids, insertedSince);
  // A row written under one of them after the clear, in the same transaction, keeps them.
  const std::vector<std::string> others(ids.begin() + 1, ids.end());
  if (!others.empty() && QVMessageTable(connection).count(others, false) == 0) {
    forgetOtherSpellings(conversationId);
  }
}

int QVDatabase::conversationUnreadMessagesCount(const std::string& conversationId) {
  if (conversationId.empty()) return 0;
  return withConnection(0, [&](Connection& connection) {
    return QVMessageTable(connection).count(conversationIdsOf(conversationId), true);
  });
}

int QVDatabase::conversationMessagesCount(const std::string& conversationId) {
  if (conversationId.empty()) return 0;
  return withConnection(0, [&](Connection& connection) {
    return QVMessageTable(connection).count(conversationIdsOf(conversationId), false);
  });
}

std::shared_ptr<QVMessage> QVDatabase::conversationLatestMessage(
    const std::string& conversationId) {
  return latestMessage(conversationId, false);
}

std::shared_ptr<QVMessage> QVDatabase::conversationLatestMessageFromOthers(
    const std::string& conversationId) {
  return latestMessage(conversationId, true);
}

std::shared_ptr<QVMessage> QVDatabase::latestMessage(const std::string& conversationId,
                                                     bool fromOthers) {
  if (conversationId.empty()) return nullptr;
  return withConnection(std::shared_ptr<QVMessage>(), [&](Connection& connection) {
    return latestMessageOn(connection, conversationId, fromOthers);
  });
}

std::shared_ptr<QVMessage> QVDatabase::latestMessageOn(Connection& connection,
                                                       const std::string& conversationId,
                                                       bool fromOthers) {
  // The sender as the stored form writes it, matched literally: "a_b" must not hide "axb".
  const std::string pattern =
      fromOthers ? QVLikePattern::containsMember(MSG_KEY_FROM, mUserName) : std::string();
  const auto row = QVMessageTable(connection).latest(conversationIdsOf(conversationId),
                                                     orderingColumn(), pattern);
  if (!row || row->Step() != SQLITE_ROW) return nullptr;
  return messageFromStmt(*row);
}

std::vector<std::shared_ptr<QVMessage>> QVDatabase::loadGroupAckInfo(
    std::vector<std::shared_ptr<QVMessage>> messages) {
  if (!mConnection) return messages;
  QVMessageTable table(*mConnection);
  for (const auto& message : messages) {
    if (!message || !message->isNeedGroupAck()) continue;
    int count = 0;
    if (table.readGroupAckCount(message->msgId(), count)) {
      message->setGroupAckCount(liveGroupAckCount(count));
    }
  }
  return messages;
}

int QVDatabase::groupAcksReadCountFromStmt(Statement& statement) {
  return QVMessageTable::groupAckCountOf(statement);
}

}  // namespace quorvex
