// The store's statements seen from outside: no operation leaves the file locked, a reset
// store keeps working, the message statements search the indexes, and operations from many
// threads share the one connection and its kept statements.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <thread>

#include "MessageStoreFixture.h"
#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVConversationTable.h"
#include "QVDatabaseSchema.h"
#include "QVMessageTable.h"

namespace quorvex {
namespace {

// Gives the tests two probes that look at the store's file through file() instead of through the
// store: one for locks left behind, one for the indexes the statements rely on.
class QVDatabaseStatementTest : public test::MessageStoreFixture {
 protected:
  // True when another connection may write the file now: no statement of the store reads
  // it and no transaction of the store is open.
  bool fileIsFree() {
    // BEGIN EXCLUSIVE asks for the write lock at once, where a plain BEGIN would take no lock and
    // succeed even while the store held one. A failed attempt opens no transaction, so only a
    // successful one has to be undone.
    const bool free = file().tryExec("BEGIN EXCLUSIVE") == SQLITE_OK;
    // Gives the probe's own lock back. Without this the store's next operation would find the file
    // locked by the test itself.
    if (free) file().exec("ROLLBACK");
    return free;
  }
  // Counts by name, so the answer is 4 when all the query indexes exist and 0 after they are
  // dropped, whatever other indexes the schema holds.
  long long queryIndexCount() {
    return file().queryInt(
        "SELECT count(*) FROM sqlite_master WHERE name IN ('message_servertime_index', "
        "'message_msgtime_index', 'message_isread_index', 'conversation_id_nocase_index')");
  }
};

// The operations run in list order on one store, and later ones work on what earlier ones left: m2
// is inserted, renamed to m3, then removed as m3, and carol is inserted long before her removal.
// Moving an entry can leave a later one without the row it is meant to touch. What the calls
// return is ignored; only the lock afterwards is checked.
TEST_F(QVDatabaseStatementTest, NoOperationLeavesTheFileLocked) {
  auto group = text("g1", "team");
  // Must be set before the message is inserted, as the read count entries below work on this same
  // message.
  group->setIsNeedGroupAck(true);
  auto bob = std::make_shared<QVConversation>("bob", QVConversation::CHAT, "ext");
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"insertConversation", [&] { database->insertConversation(bob); }},
      {"insertConversations", [&] {
         database->insertConversations(
             {std::make_shared<QVConversation>("carol", QVConversation::CHAT, "")});
       }},
      {"updateConversationExt", [&] { database->updateConversationExt("bob", "x"); }},
      {"updateConversationUnreadCount",
       [&] { database->updateConversationUnreadCount("bob", 2); }},
      {"insertMessage", [&] { database->insertMessage(group, true); }},
      {"insertMessages",
       [&] { database->insertMessages({text("m1", "bob"), text("m2", "bob")}, true); }},
      {"updateGroupReadAckCount", [&] { database->updateGroupReadAckCount(group, 4, true); }},
      {"loadMessage of a row", [&] { database->loadMessage("m1"); }},
      {"loadMessage with its count", [&] {
         // The lambdas capture by reference, so this drops the test's own pointer to g1 before the
         // load, which then cannot lean on the test keeping the message alive. From here on group
         // is null, so entries that use it must stay above this one.
         group.reset();
         database->loadMessage("g1");
       }},
      {"isMessageAlreadyExist", [&] { database->isMessageAlreadyExist("m9"); }},
      {"messagesAlreadyExist", [&] { database->messagesAlreadyExist({"m1", "m9"}); }},
      {"updateMessage", [&] { database->updateMessage(text("m2", "bob")); }},
      {"markMessageAsRead", [&] { database->markMessageAsRead("m1", true); }},
      {"markConversationAllMessagesAsRead",
       [&] { database->markConversationAllMessagesAsRead("bob", true); }},
      {"markConversationAllSendMessagesAsReadAck",
       [&] { database->markConversationAllSendMessagesAsReadAck("bob", true, true); }},
      {"conversationUnreadMessagesCount",
       [&] { database->conversationUnreadMessagesCount("bob"); }},
      {"conversationMessagesCount", [&] { database->conversationMessagesCount("bob"); }},
      {"conversationLatestMessage", [&] { database->conversationLatestMessage("bob"); }},
      {"conversationLatestMessageFromOthers",
       [&] { database->conversationLatestMessageFromOthers("bob"); }},
      {"updateMessageId", [&] { database->updateMessageId("m2", "m3"); }},
      {"removeMessage", [&] { database->removeMessage("m3"); }},
      {"loadConversationInfo", [&] { database->loadConversationInfo(bob); }},
      {"loadAllConversationsFromDB", [&] { database->loadAllConversationsFromDB(); }},
      {"removeConversation", [&] { database->removeConversation("carol", true); }},
      {"clearAllConversationMessages", [&] { database->clearAllConversationMessages("bob"); }},
      {"loadContacts", [&] { database->loadContacts(); }},
      {"getToken", [&] {
         std::string token;
         long long time = 0;
         database->getToken("alice", token, time);
       }},
  };
  for (const auto& [name, run] : operations) {
    run();
    // Checked after every single operation so the name points at the culprit. A lock that stays
    // would make the following entries fail too, so the first name reported is the one that
    // counts.
    EXPECT_TRUE(fileIsFree()) << name;
  }
}

TEST_F(QVDatabaseStatementTest, AResetStoreKeepsWorking) {
  // Held in a variable to the end of the test, so a message object from before the reset is still
  // alive while the store works on afterwards.
  auto kept = text("m1", "bob");
  ASSERT_TRUE(database->insertMessage(kept, true));
  // Runs the latest-message query once before the reset, so that the same query further down is a
  // repeated use and must answer with m2, not with the m1 seen here.
  ASSERT_NE(nullptr, database->conversationLatestMessage("bob"));
  database->resetDB();
  EXPECT_TRUE(fileIsFree());
  EXPECT_EQ(0, rowCount());

  ASSERT_TRUE(database->insertMessage(text("m2", "bob"), true));
  EXPECT_EQ(1, database->conversationMessagesCount("bob"));
  ASSERT_NE(nullptr, database->conversationLatestMessage("bob"));
  EXPECT_EQ("m2", database->conversationLatestMessage("bob")->msgId());
  EXPECT_TRUE(database->markConversationAllMessagesAsRead("bob", true));
  EXPECT_EQ("1", column("m2", "isread"));
  EXPECT_TRUE(fileIsFree());
  // SQLite starts a new file at user_version 0, so 6 together with the four indexes shows that the
  // reset store has its whole schema.
  EXPECT_EQ(6, file().queryInt("PRAGMA user_version;"));
  EXPECT_EQ(4, queryIndexCount());
}

TEST_F(QVDatabaseStatementTest, AFileWithoutTheQueryIndexesGetsThemAtOpenAndKeepsItsVersion) {
  // The store lets go of the file before the indexes are dropped from outside, and the later
  // open() is then what has to bring them back.
  database->close();
  file().exec(
      "DROP INDEX message_servertime_index; DROP INDEX message_msgtime_index; "
      "DROP INDEX message_isread_index; DROP INDEX conversation_id_nocase_index;");
  // Guards the test itself: if the drop had no effect, finding four indexes after the open would
  // prove nothing.
  ASSERT_EQ(0, queryIndexCount());
  ASSERT_TRUE(database->open("alice", "device", false));
  EXPECT_EQ(4, queryIndexCount());
  EXPECT_EQ(6, file().queryInt("PRAGMA user_version;"));
}

// Whether the plan reads a table or index whole, or sorts.
bool scansOrSorts(const std::vector<std::string>& plan) {
  // Looks anywhere in a line, so "USE TEMP B-TREE FOR ORDER BY" counts as a sort. "SCAN CONSTANT
  // ROW" would count as a scan although it reads no table, which is why plans that may hold it are
  // checked line by line instead.
  for (const std::string& line : plan) {
    if (line.find("SCAN") != std::string::npos || line.find("TEMP B-TREE") != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string joined(const std::vector<std::string>& plan) {
  std::string text;
  for (const std::string& line : plan) text += line + "; ";
  return text;
}

TEST_F(QVDatabaseStatementTest, MessageStatementsSearchAnIndexAndNeverSort) {
  using Table = QVMessageTable;
  using Schema = QVDatabaseSchema;
  // Where a flag changes the SQL, both forms are listed, since each text gets its own plan.
  const std::vector<std::pair<const char*, std::string>> statements = {
      {"update", Table::updateSql()},
      {"delete", Table::deleteSql()},
      {"select by id", Table::selectByIdSql()},
      {"exists", Table::existsSql()},
      {"rename", Table::renameSql()},
      {"mark read", Table::markReadSql()},
      {"mark conversation read", Table::markConversationReadSql()},
      {"read ack", Table::markSendReadAckSql(false)},
      {"limited read ack", Table::markSendReadAckSql(true)},
      {"delete conversation", Table::deleteConversationSql()},
      {"count", Table::countSql(false)},
      {"unread count", Table::countSql(true)},
      {"latest by server time", Table::latestSql(Schema::kColumnServerTime, false)},
      {"latest by local time", Table::latestSql(Schema::kColumnMsgTime, false)},
      {"latest from others by server time", Table::latestSql(Schema::kColumnServerTime, true)},
      {"latest from others by local time", Table::latestSql(Schema::kColumnMsgTime, true)},
      {"group ack", Table::groupAckSelectSql()},
  };
  for (const auto& [name, sql] : statements) {
    const std::vector<std::string> plan = file().plan(sql);
    // Stops here on an empty plan, because front() below needs at least one line.
    ASSERT_FALSE(plan.empty()) << name;
    // Position 0 means the plan's first line starts with "SEARCH "; the check after it covers the
    // remaining lines.
    EXPECT_EQ(0u, plan.front().find("SEARCH ")) << name << ": " << joined(plan);
    EXPECT_FALSE(scansOrSorts(plan)) << name << ": " << joined(plan);
  }
  // The newest message is the first entry of the index of its clock.
  EXPECT_NE(std::string::npos,
            joined(file().plan(Table::latestSql(Schema::kColumnMsgTime, false)))
                .find("message_msgtime_index"));
  // The index is checked by name because a search through a different index would also pass the
  // "SEARCH " test above.
  EXPECT_NE(std::string::npos,
            joined(file().plan(Table::latestSql(Schema::kColumnServerTime, false)))
                .find("message_servertime_index"));
}

// The tables a plan reads whole ("SCAN <table>" lines, with or without an index).
std::vector<std::string> scannedTables(const std::vector<std::string>& plan) {
  std::vector<std::string> tables;
  for (const std::string& line : plan) {
    // Only lines that begin with the word count. "SCAN message USING INDEX x" gives "message", cut
    // from position 5 up to the space at 12, and "SCAN ids" gives "ids" up to the end of the line.
    if (line.compare(0, 5, "SCAN ") != 0) continue;
    const size_t end = line.find(' ', 5);
    tables.push_back(line.substr(5, end == std::string::npos ? std::string::npos : end - 5));
  }
  return tables;
}

TEST_F(QVDatabaseStatementTest, ConversationStatementsSearchTheirIndexes) {
  using Table = QVConversationTable;
  using Schema = QVDatabaseSchema;
  const std::vector<std::pair<const char*, std::string>> byId = {
      {"select", Table::selectByIdSql()},
      {"delete", Table::deleteSql()},
      {"update ext", Table::updateExtSql()},
      {"update unread count", Table::updateUnreadCountSql()},
  };
  for (const auto& [name, sql] : byId) {
    const std::vector<std::string> plan = file().plan(sql);
    // Exactly one line means no second step such as a sort or subquery, and it makes plan[0] valid
    // below.
    ASSERT_EQ(1u, plan.size()) << name << ": " << joined(plan);
    // SQLite can use a NOCASE index for an equality only when the comparison is NOCASE too, so
    // this also fails if a statement starts to compare ids case-sensitively.
    EXPECT_EQ("SEARCH conversation USING INDEX conversation_id_nocase_index (id=?)", plan[0])
        << name;
  }
  // The list reads every conversation row, as it must; nothing else reads a table whole.
  EXPECT_EQ(std::vector<std::string>{"SCAN conversation"}, file().plan(Table::selectAllSql()));
  // The counts are ranges of the index on (conversation, isread), read row by row only
  // where they count.
  const std::string counted = "SEARCH message USING COVERING INDEX message_isread_index ";
  const std::vector<std::string> countsPlan = file().plan(Table::countsSql());
  int searches = 0;
  for (const std::string& line : countsPlan) {
    // These lines describe the outer SELECT and its subqueries, not the reading of a table, so
    // they are neither checked nor counted.
    if (line.find("SCALAR SUBQUERY") != std::string::npos || line == "SCAN CONSTANT ROW") {
      continue;
    }
    EXPECT_EQ(0u, line.find(counted)) << joined(countsPlan);
    ++searches;
  }
  // Without this count, a plan that held only skipped lines would pass the loop.
  EXPECT_EQ(2, searches) << joined(countsPlan);
  for (const std::string& column : {Schema::kColumnServerTime, Schema::kColumnMsgTime}) {
    const std::vector<std::string> plan = file().plan(Table::allSummariesSql(column));
    // Only the walk over the conversation ids it builds itself.
    for (const std::string& table : scannedTables(plan)) EXPECT_EQ("ids", table) << joined(plan);
    EXPECT_EQ(std::string::npos, joined(plan).find("TEMP B-TREE")) << joined(plan);
    // Each text must occur somewhere in the plan, in whatever order SQLite lists the steps. The
    // index name is built from the clock's column, so each round demands the index of its own
    // clock, and the last text is the fetch of a single message row by its rowid.
    for (const std::string& search :
         {counted + "(conversation=?)", counted + "(conversation=? AND isread=?)",
          "SEARCH message USING COVERING INDEX message_" + column + "_index (conversation=?)",
          std::string("SEARCH message USING INTEGER PRIMARY KEY (rowid=?)")}) {
      EXPECT_NE(std::string::npos, joined(plan).find(search)) << search << ": " << joined(plan);
    }
  }
}

// The spellings read at every open walk the distinct conversations on an index and read
// rows only of those spelt with capitals.
TEST_F(QVDatabaseStatementTest, TheSpellingsReadAtOpenWalkAnIndex) {
  const std::vector<std::string> plan = file().plan(QVMessageTable::otherSpellingsSql());
  // An empty plan would pass both checks below without showing anything.
  ASSERT_FALSE(plan.empty());
  for (const std::string& table : scannedTables(plan)) EXPECT_EQ("ids", table) << joined(plan);
  EXPECT_EQ(std::string::npos, joined(plan).find("TEMP B-TREE")) << joined(plan);
}

// Each thread writes to its own peer, so the final counts can be worked out exactly although the
// threads interleave freely on the one store.
TEST_F(QVDatabaseStatementTest, ManyThreadsShareTheStore) {
  auto configs = std::make_shared<QVChatConfigs>(dir.path(), dir.path(), "org#app", 0);
  auto configManager = std::make_shared<QVConfigManager>(nullptr, pathUtil);
  configManager->updateChatConfigs(configs);
  // Hands the store the configs object that the threads change below, so the sort setting can
  // switch while other threads are asking for latest messages.
  database->setConfigManager(configManager);

  constexpr int kThreads = 4;
  constexpr int kMessages = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it. configs is taken by reference, which holds
    // only because the threads are joined before this function ends.
    threads.emplace_back([this, t, &configs] {
      const std::string peer = "peer" + std::to_string(t);
      for (int i = 0; i < kMessages; ++i) {
        auto sent = text(peer + "-" + std::to_string(i), peer, QVMessage::SEND, i, i);
        database->insertMessages({sent}, true);
        database->loadMessage(sent->msgId());
        // Runs after every insert, so each message is acknowledged before its possible removal,
        // and all that remain must show isacked = 1.
        database->markConversationAllSendMessagesAsReadAck(peer, true, true);
        database->conversationLatestMessage(peer);
        database->updateGroupReadAckCount(sent, i, true);
        configs->setSortMessageByServerTime(i % 2 == 0);
        // Removes i = 9, 19, 29, 39 and 49, five messages per thread.
        if (i % 10 == 9) database->removeMessage(sent->msgId());
      }
    });
  }
  // The counts below are only final once all threads have finished.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    const std::string peer = "peer" + std::to_string(t);
    // 50 - 50 / 10 leaves 45 messages per peer; a lost insert or a lost removal would change that
    // number.
    EXPECT_EQ(kMessages - kMessages / 10, database->conversationMessagesCount(peer)) << peer;
    EXPECT_EQ(kMessages - kMessages / 10,
              rowCount("conversation = '" + peer + "' AND isacked = 1")) << peer;
  }
  // With the threads gone, a statement or transaction one of them left open would still hold the
  // file.
  EXPECT_TRUE(fileIsFree());
}

}  // namespace
}  // namespace quorvex
