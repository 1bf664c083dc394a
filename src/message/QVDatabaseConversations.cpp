// QVDatabase: conversation rows, and conversations filled from their rows and messages.
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "QVConversation.h"
#include "QVConversationPrivate.h"
#include "QVConversationTable.h"
#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVMessageTable.h"
#include "QVStringUtil.h"
#include "QVTransaction.h"

namespace quorvex {

namespace {

using StoredInfo = QVConversationPrivate::StoredInfo;
using Schema = QVDatabaseSchema;

// `message` is newer than `than` by the ordering time (a message that did not decode is
// never newer).
bool isLater(const std::shared_ptr<QVMessage>& message, const std::shared_ptr<QVMessage>& than,
             bool byServerTime) {
  if (!message) return false;
  if (!than) return true;
  return byServerTime ? message->timestamp() > than->timestamp()
                      : message->localTime() > than->localTime();
}

// What a conversation row is written from, read from the conversation before the store's
// lock is taken.
struct ConversationValues {
  std::string id;
  int type = 0;
  std::string ext;
};

bool valuesOf(const std::shared_ptr<QVConversation>& conversation, ConversationValues& values) {
  if (!conversation || conversation->conversationId().empty()) return false;
  values.id = conversation->conversationId();
  values.type = conversation->conversationType();
  values.ext = conversation->extField();
  return true;
}

}  // namespace

struct QVDatabase::MessageSummary {
  std::string conversationId;
  int totalCount = 0;
  int unreadCount = 0;
  // Empty when the newest row's body does not decode.
  std::shared_ptr<QVMessage> latestMessage;

  StoredInfo storedInfo() const {
    StoredInfo info;
    info.hasMessages = true;
    info.messagesCount = totalCount;
    info.unreadCount = unreadCount;
    info.latestMessage = latestMessage;
    return info;
  }
};

bool QVDatabase::removeConversation(const std::string& conversationId, bool isRemoveMessages) {
  QVLog::getInstance(0)->getLogStream() << "removeConversation : conversationId "
                                        << conversationId
                                        << " : isRemoveMessages : " << isRemoveMessages;
  if (conversationId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    // A row gone with its messages kept would let the conversation come back with them, and
    // its removal be told done when it was not.
    QVTransaction transaction(connection);
    if (!transaction.isActive() || !QVConversationTable(connection).remove(conversationId)) {
      return false;
    }
    // The row goes whatever the case of the id; the messages and the folder are those of the
    // conversation that row named, whose id is lower-cased, so that none of them comes back
    // when the conversation is next made.
    if (isRemoveMessages &&
        !clearAllConversationMessages(QVStringUtil::lowercaseString(conversationId))) {
      return false;
    }
    return transaction.commit();
  });
}

bool QVDatabase::insertConversation(std::shared_ptr<QVConversation> conversation) {
  ConversationValues values;
  if (!valuesOf(conversation, values)) return false;
  return withConnection(false, [&](Connection& connection) {
    return QVConversationTable(connection).insert(values.id, values.type, values.ext);
  });
}

bool QVDatabase::insertConversations(
    const std::vector<std::shared_ptr<QVConversation>>& conversations) {
  std::vector<ConversationValues> rows(conversations.size());
  bool usable = true;
  for (size_t i = 0; i < conversations.size() && usable; ++i) {
    usable = valuesOf(conversations[i], rows[i]);
  }
  return withConnection(false, [&](Connection& connection) {
    if (rows.empty()) return true;
    if (!usable) return false;
    QVTransaction transaction(connection);
    if (!transaction.isActive()) return false;
    QVConversationTable table(connection);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (table.insert(rows[i].id, rows[i].type, rows[i].ext)) continue;
      // A list the server gave is stored whole, so that it can be asked for again whole.
      QVLog::getInstance(0)->getErrorLogStream()
          << "QVDatabase::insertConversations failed at conversation " << i << " of "
          << rows.size() << ", none stored";
      return false;
    }
    return transaction.commit();
  });
}

bool QVDatabase::updateConversationExt(const std::string& conversationId,
                                       const std::string& ext) {
  if (conversationId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    return QVConversationTable(connection).updateExt(conversationId, ext);
  });
}

bool QVDatabase::updateConversationUnreadCount(const std::string& conversationId,
                                               int unreadCount) {
  if (conversationId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    return QVConversationTable(connection).updateUnreadCount(conversationId, unreadCount);
  });
}

bool QVDatabase::loadConversationInfo(std::shared_ptr<QVConversation> conversation) {
  // The conversation manager makes a conversation on the thread that asks for it, the
  // script's among them: no write of another thread is waited for.
  return conversation && loadConversationInfo(conversation->privateState().get(), false);
}

bool QVDatabase::loadConversationInfo(QVConversationPrivate* conversation) {
  return loadConversationInfo(conversation, true);
}

bool QVDatabase::loadConversationInfo(QVConversationPrivate* conversation, bool waitsForWrites) {
  if (!conversation || conversation->conversationId().empty()) return false;
  const std::string& conversationId = conversation->conversationId();
  StoredInfo info;
  const auto read = [&](Connection& connection) {
    QVConversationTable table(connection);
    {
      const auto row = table.selectById(conversationId);
      if (row && row->Step() == SQLITE_ROW) {
        const QVConversationTable::Row values = QVConversationTable::rowOf(*row);
        info.hasRow = true;
        info.extField = values.ext;
        info.storedUnreadCount = values.unreadCount;
      }
    }
    int totalCount = 0;
    int unreadCount = 0;
    if (table.counts(conversationIdsOf(conversationId), totalCount, unreadCount) &&
        totalCount > 0) {
      info.hasMessages = true;
      info.messagesCount = totalCount;
      info.unreadCount = unreadCount;
      info.latestMessage = latestMessageOn(connection, conversationId, false);
    }
    return info.hasRow || info.hasMessages;
  };
  const bool found =
      waitsForWrites ? withConnection(false, read) : withConnectionNotWaiting(false, read);
  if (found) conversation->fillFromDatabase(info);
  return found;
}

std::vector<std::shared_ptr<QVConversation>> QVDatabase::loadAllConversationsFromDB() {
  // What each listed conversation is made from: its row and the summary of its messages.
  struct Listed {
    QVConversationTable::Row row;
    MessageSummary summary;
  };
  std::vector<Listed> listed;
  withConnection(false, [&](Connection& connection) {
    std::vector<MessageSummary> summaries;
    int rc = summarizeMessages(connection, summaries);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
      QVLog::getInstance(0)->getErrorLogStream() << "loadAllConversationsFromDB sql ret:" << rc;
      // SQLite could not open a temporary file: once more with its temporary storage in
      // memory.
      if (rc == SQLITE_CANTOPEN &&
          connection.StepSql("PRAGMA temp_store = MEMORY;") == SQLITE_DONE) {
        summaries.clear();
        rc = summarizeMessages(connection, summaries);
        if (rc != SQLITE_DONE && rc != SQLITE_OK) {
          QVLog::getInstance(0)->getErrorLogStream()
              << "loadAllConversationsFromDB sql ret:" << rc;
        }
      }
    }
    QVLog::getInstance(0)->getErrorLogStream() << "msgList.size" << summaries.size();

    // By the id a conversation made from the row has: lower-cased.
    std::unordered_map<std::string, QVConversationTable::Row> rows;
    const auto all = QVConversationTable(connection).selectAll();
    while (all && all->Step() == SQLITE_ROW) {
      QVConversationTable::Row row = QVConversationTable::rowOf(*all);
      std::string id = QVStringUtil::lowercaseString(row.id);
      if (QVStringUtil::trimWhiteSpace(id).empty()) continue;
      rows.emplace(std::move(id), std::move(row));
    }
    QVLog::getInstance(0)->getErrorLogStream() << "conversationMap.size:" << rows.size();

    listed.reserve(summaries.size());
    for (MessageSummary& summary : summaries) {
      const auto row = rows.find(summary.conversationId);
      if (row == rows.end()) continue;
      listed.push_back({row->second, std::move(summary)});
    }
    return true;
  });

  // Made and filled once the store's lock is let go: a conversation's lock is never taken
  // under it, not even that of one nobody else holds yet.
  std::vector<std::shared_ptr<QVConversation>> conversations;
  conversations.reserve(listed.size());
  for (const Listed& entry : listed) {
    auto conversation = std::make_shared<QVConversation>(
        entry.row.id, static_cast<QVConversation::QVConversationType>(entry.row.type), "");
    StoredInfo info = entry.summary.storedInfo();
    info.hasRow = true;
    info.extField = entry.row.ext;
    info.storedUnreadCount = entry.row.unreadCount;
    conversation->privateState()->fillFromDatabase(info);
    conversations.push_back(std::move(conversation));
  }
  return conversations;
}

int QVDatabase::summarizeMessages(Connection& connection, std::vector<MessageSummary>& summaries) {
  const auto rows = QVConversationTable(connection).allSummaries(orderingColumn());
  if (!rows) return SQLITE_ERROR;
  const bool byServerTime = orderingColumn() == Schema::kColumnServerTime;
  // Where the summary of each one-to-one id went, for those of its other spellings.
  std::map<std::string, size_t> oneToOne;
  bool merged = false;
  int rc = SQLITE_OK;
  while ((rc = rows->Step()) == SQLITE_ROW) {
    MessageSummary summary;
    // The row's own conversation column: a newest row whose body does not decode still
    // leaves its conversation listed, without a newest message.
    summary.conversationId = QVMessageTable::conversationOf(*rows);
    summary.totalCount = QVConversationTable::totalCountOf(*rows);
    summary.unreadCount = QVConversationTable::unreadCountOf(*rows);
    summary.latestMessage = messageFromStmt(*rows);
    const std::string id = QVStringUtil::lowercaseString(summary.conversationId);
    if (!hasOtherSpellings(id)) {
      summaries.push_back(std::move(summary));
      continue;
    }
    // One conversation, whatever the spellings its rows are filed under.
    summary.conversationId = id;
    const auto known = oneToOne.find(id);
    if (known == oneToOne.end()) {
      oneToOne.emplace(id, summaries.size());
      summaries.push_back(std::move(summary));
      continue;
    }
    merged = true;
    MessageSummary& into = summaries[known->second];
    into.totalCount += summary.totalCount;
    into.unreadCount += summary.unreadCount;
    if (isLater(summary.latestMessage, into.latestMessage, byServerTime)) {
      into.latestMessage = std::move(summary.latestMessage);
    }
  }
  // Listed in the order of their ids, as the statement gives them.
  if (merged) {
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const MessageSummary& a, const MessageSummary& b) {
                       return a.conversationId < b.conversationId;
                     });
  }
  return rc;
}

// --- Spellings of one-to-one ids ---

std::vector<std::string> QVDatabase::conversationIdsOf(const std::string& conversationId) {
  if (conversationId.empty()) return {};
  std::vector<std::string> ids = {conversationId};
  std::lock_guard<std::mutex> lock(mSpellingsMutex);
  const auto spellings = mOtherSpellings.find(conversationId);
  if (spellings != mOtherSpellings.end()) {
    ids.insert(ids.end(), spellings->second.begin(), spellings->second.end());
  }
  return ids;
}

bool QVDatabase::hasOtherSpellings(const std::string& id) {
  std::lock_guard<std::mutex> lock(mSpellingsMutex);
  return mOtherSpellings.count(id) != 0;
}

void QVDatabase::forgetOtherSpellings(const std::string& id) {
  std::lock_guard<std::mutex> lock(mSpellingsMutex);
  if (id.empty()) {
    mOtherSpellings.clear();
  } else {
    mOtherSpellings.erase(id);
  }
}

void QVDatabase::readOtherSpellings(Connection& connection) {
  std::vector<std::string> spellings = QVMessageTable(connection).otherSpellings();
  std::lock_guard<std::mutex> lock(mSpellingsMutex);
  mOtherSpellings.clear();
  for (std::string& spelling : spellings) {
    mOtherSpellings[QVStringUtil::lowercaseString(spelling)].insert(std::move(spelling));
  }
}

void QVDatabase::noteSpelling(const QVMessage& message) {
  if (message.chatType() != QVMessage::CHAT) return;
  std::string spelling = message.conversationId();
  std::string id = QVStringUtil::lowercaseString(spelling);
  if (id == spelling) return;
  std::lock_guard<std::mutex> lock(mSpellingsMutex);
  mOtherSpellings[std::move(id)].insert(std::move(spelling));
}

}  // namespace quorvex
