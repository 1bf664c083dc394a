// QVDatabase: pages of a conversation's messages, by a reference message, a time, a body
// kind, a keyword, a custom event or a time window.
#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVMessageSearchTable.h"
#include "QVTimeUtil.h"
#include "QVTransaction.h"

namespace quorvex {

namespace {

using Messages = std::vector<std::shared_ptr<QVMessage>>;
using Search = QVMessageSearchTable;

Logstream debugLine() { return QVLog::getInstance(0)->getDebugLogStream(); }

// The searches by sender: a page holds at least one message.
int pageSizeWithSender(int count) { return count < 0 ? 1 : count; }

// The searches by sender: a negative time, paging towards older messages, starts at the
// newest message.
long long startWithSender(long long timestamp, QVDatabase::SearchDirection direction) {
  // The current time stands in for the newest message: -1 towards older messages becomes the
  // clock's value, while -1 towards newer ones is passed on unchanged.
  return timestamp < 0 && Search::towardsOlder(direction) ? QVTimeUtil::intTimestamp()
                                                          : timestamp;
}

}  // namespace

// Pages from a reference message, or from the newest message when `refMsgId` is empty. The real
// work is in rowsNextTo, whose rows come nearest first; runSearch then puts them in time order.
Messages QVDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                  const std::string& refMsgId, int count,
                                                  SearchDirection direction) {
  debugLine() << "loadMoreConversationMessages with msg id: " << refMsgId
              << " , conversation id: " << conversationId;
  return runSearch(Search::towardsOlder(direction), true, [&](Messages& rows) {
    // An empty conversation id skips the read and gives an empty page.
    if (!conversationId.empty()) {
      rows = rowsNextTo(conversationIdsOf(conversationId), refMsgId, count, direction);
    }
  });
}

// Pages from a bare time, with no reference message to skip. Time and count go to the search as
// given, without the adjustments the searches by sender make.
Messages QVDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                  long long timestamp, int count,
                                                  SearchDirection direction) {
  debugLine() << "loadMoreConversationMessages with timestamp: " << timestamp
              << ", conversation id: " << conversationId;
  // The false leaves out the group read-ack refresh, so the messages keep whatever count
  // messageFromStmt gave them. The other searches pass true.
  return runSearch(Search::towardsOlder(direction), false, [&](Messages& rows) {
    // The ids are resolved inside the callback, so the lookup runs with mMutex held and the
    // transaction open, as one locked step with the search that uses them.
    const auto ids = conversationIdsOf(conversationId);
    appendSearchRows(Search(*mConnection)
                         .select(Search::beyondTime(ids, orderingColumn(), direction, timestamp,
                                                    count)),
                     rows, std::string());
  });
}

Messages QVDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                  long long timestamp,
                                                  QVMessageBody::QVMessageBodyType type,
                                                  int count, const std::string& sender,
                                                  SearchDirection direction) {
  debugLine() << "loadMoreConversationMessages with type: " << static_cast<int>(type)
              << ", conversation id:" << conversationId;
  return runSearch(Search::towardsOlder(direction), true, [&](Messages& rows) {
    const auto ids = conversationIdsOf(conversationId);
    // A negative count asks for one message here: -5 becomes 1. The start time is worked out
    // inside the callback too, so a "now" start is taken after the wait for the lock.
    appendSearchRows(Search(*mConnection)
                         .select(Search::ofKind(ids, orderingColumn(), direction,
                                                startWithSender(timestamp, direction), type,
                                                sender, pageSizeWithSender(count))),
                     rows, std::string());
  });
}

Messages QVDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                  long long timestamp,
                                                  const std::string& keyword, int count,
                                                  const std::string& sender,
                                                  SearchDirection direction) {
  debugLine() << "loadMoreConversationMessages with keyword: " << keyword
              << ", conversation id: " << conversationId;
  return runSearch(Search::towardsOlder(direction), true, [&](Messages& rows) {
    const auto ids = conversationIdsOf(conversationId);
    // The keyword search shares the paging rules of the search by body kind; only the condition
    // built by withKeyword differs.
    appendSearchRows(Search(*mConnection)
                         .select(Search::withKeyword(ids, orderingColumn(), direction,
                                                     startWithSender(timestamp, direction),
                                                     keyword, sender, pageSizeWithSender(count))),
                     rows, std::string());
  });
}

Messages QVDatabase::loadMoreConversationCustomMessages(const std::string& conversationId,
                                                        long long timestamp,
                                                        const std::string& keyword, int count,
                                                        const std::string& sender,
                                                        SearchDirection direction) {
  debugLine() << "loadMoreConversationCustomMessages with keyword: " << keyword
              << ", conversation id: " << conversationId;
  return runSearch(Search::towardsOlder(direction), true, [&](Messages& rows) {
    const auto ids = conversationIdsOf(conversationId);
    // The same path as the keyword search, with the condition for custom messages. Nothing is
    // skipped, because there is no reference message.
    appendSearchRows(
        Search(*mConnection)
            .select(Search::customWithKeyword(ids, orderingColumn(), direction,
                                              startWithSender(timestamp, direction), keyword,
                                              sender, pageSizeWithSender(count))),
        rows, std::string());
  });
}

Messages QVDatabase::loadMoreMessages(const std::string& conversationId, long long startTime,
                                      long long endTime, int maxCount) {
  debugLine() << "loadMoreConversationMessages with duration: start: " << startTime
              << " end: " << endTime << ", conversation id: " << conversationId;
  // Read newest first: the newest messages of the window make the page.
  return runSearch(true, true, [&](Messages& rows) {
    const auto ids = conversationIdsOf(conversationId);
    // With messages at 10, 20, 30 and 40 in the window and a maxCount of 2, the rows arrive as 40,
    // 30 and the caller receives 30, 40.
    appendSearchRows(Search(*mConnection)
                         .select(Search::window(ids, orderingColumn(), startTime, endTime,
                                                maxCount)),
                     rows, std::string());
  });
}

// --- Internal ---

Messages QVDatabase::rowsNextTo(const std::vector<std::string>& conversationIds,
                                const std::string& refMsgId, int count,
                                SearchDirection direction) {
  // The connection is used without a check, so this may be called only from a runSearch callback,
  // which runs only when a connection exists.
  Search table(*mConnection);
  const std::string& column = orderingColumn();
  Messages rows;
  if (refMsgId.empty()) {
    // From the newest message on; there is nothing newer than it.
    if (Search::towardsOlder(direction)) {
      appendSearchRows(table.select(Search::newest(conversationIds, column, count)), rows,
                       std::string());
    }
    return rows;
  }
  const auto reference = loadMessage(refMsgId);
  // An unknown reference gives an empty page instead of falling back to the newest messages.
  if (!reference) return rows;
  // The time must come from the same clock as the column the search compares. Taking localTime()
  // for a search on servertime would start the page at the wrong place whenever the two differ.
  const long long time = column == QVDatabaseSchema::kColumnServerTime ? reference->timestamp()
                                                                       : reference->localTime();
  // Several messages can share one time, so the row id is what places the reference among them.
  const long long rowId = rowIdFromMsgId(refMsgId);
  // Messages at the reference's own time are nearer than any other: they come first.
  appendSearchRows(
      table.select(Search::sameTime(conversationIds, column, direction, time, rowId, count)), rows,
      refMsgId);
  // Both reads leave out the reference itself, so it does not appear again at the edge of the next
  // page.
  appendSearchRows(
      table.select(Search::beyondTime(conversationIds, column, direction, time, count)), rows,
      refMsgId);
  // Each read may bring up to `count` rows. With a count of 20, 5 rows at the same time and 20
  // beyond it make 25, and the 5 farthest are cut. This must happen before runSearch reverses the
  // list, while the nearest are still in front. A negative count cuts nothing.
  if (count >= 0 && rows.size() > static_cast<size_t>(count)) rows.resize(count);
  return rows;
}

// Gives -1 when there is no open connection.
long long QVDatabase::rowIdFromMsgId(const std::string& msgId) {
  if (!mConnection) return -1;
  return Search(*mConnection).rowIdOf(msgId);
}

// Appends to what `messages` already holds, which lets rowsNextTo join two reads. A null statement
// adds nothing. Any step result other than a row ends the loop, an error included, and the
// messages read so far stay.
void QVDatabase::appendSearchRows(const std::shared_ptr<Statement>& rows, Messages& messages,
                                  const std::string& skippedId) {
  if (!rows) return;
  while (rows->Step() == SQLITE_ROW) {
    auto message = messageFromStmt(*rows);
    // The null test must come first, since msgId() is called on the message. An empty `skippedId`
    // skips nothing.
    if (!message || (!skippedId.empty() && message->msgId() == skippedId)) continue;
    messages.push_back(std::move(message));
  }
}

// The frame shared by the searches: lock, open a transaction, let `read` fill the rows, put them
// in time order, refresh the counts, commit. Without a connection, `read` is not called and the
// result is empty.
Messages QVDatabase::runSearch(bool towardsOlder, bool refreshGroupAcks,
                               const std::function<void(Messages&)>& read) {
  // Held until the page is complete. The mutex is recursive, so methods called from `read` may
  // take it again on this thread.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  Messages rows;
  // One read transaction: the file is locked once for every statement of the search, which
  // all see the same rows.
  std::optional<QVTransaction> reading;
  if (mConnection) {
    // Built inside the optional so that it outlives this block and still covers the group-ack
    // reads below.
    reading.emplace(*mConnection);
    read(rows);
  }
  // Pages towards older messages are read nearest first, for example 30, 20, 10, and are handed
  // out as 10, 20, 30. Pages towards newer ones are already in that order.
  if (towardsOlder) std::reverse(rows.begin(), rows.end());
  QVLog::getInstance(0)->getErrorLogStream() << " sql result: " << rows.size();
  // Must stay before the commit, so that the counts are read in the same transaction as the
  // messages they belong to.
  if (refreshGroupAcks) rows = loadGroupAckInfo(std::move(rows));
  if (reading) reading->commit();
  return rows;
}

}  // namespace quorvex
