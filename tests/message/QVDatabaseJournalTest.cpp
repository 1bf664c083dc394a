// The store's file in the write-ahead log: what a closed file holds, what a kill before the
// checkpoint leaves and the next open finds, which writes are synced, and how the store waits
// for another connection instead of failing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "Connection.h"
#include "LogCapture.h"
#include "MessageStoreFixture.h"
#include "QVConversation.h"
#include "QVTransaction.h"
#include "RawSqlite.h"
#include "SyncCountingVfs.h"
#include "TempDir.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using test::RawSqlite;
using test::SyncCountingVfs;
using test::TempDir;

class QVDatabaseJournalTest : public test::MessageStoreFixture {
 protected:
  void SetUp() override {
    // Before the store's connection opens: it is counted from its first sync.
    SyncCountingVfs::install();
    MessageStoreFixture::SetUp();
  }

  // What the disk holds of the user's files now, as a kill would leave them: copied into
  // another work folder, whose path utility opens them.
  std::string copyAsAKillLeavesThem(const TempDir& other) {
    fs::create_directories(other.path() + "/quorvexDB");
    const std::string copy = other.path() + "/quorvexDB/" + user + ".db";
    for (const std::string side : {"", "-wal", "-shm"}) {
      if (fs::exists(dbFile(user) + side)) fs::copy_file(dbFile(user) + side, copy + side);
    }
    return copy;
  }
};

TEST_F(QVDatabaseJournalTest, TheFileIsInTheLogAndAClosedFileHoldsAllOfItself) {
  ASSERT_TRUE(database->insertMessages({text("m1", "bob"), text("m2", "bob")}, true));
  database->saveContact("carol");
  EXPECT_EQ("wal", RawSqlite(dbFile(user)).queryText("PRAGMA journal_mode;"));
  EXPECT_GT(fs::file_size(dbFile(user) + "-wal"), 0u);
  database->close();

  EXPECT_TRUE(sideFilesOf(dbFile(user)).empty());
  // The main file alone, moved elsewhere, is the whole store.
  TempDir other;
  fs::copy_file(dbFile(user), other.file("alone.db"));
  RawSqlite alone(other.file("alone.db"));
  EXPECT_EQ(2, alone.queryInt("SELECT count(*) FROM message"));
  EXPECT_EQ("carol", alone.queryText("SELECT username FROM contact"));
}

TEST_F(QVDatabaseJournalTest, CloseEmptiesTheLogEvenWhileAnotherConnectionHoldsIt) {
  ASSERT_TRUE(database->insertMessages({text("m1", "bob")}, true));
  RawSqlite reader(dbFile(user));
  ASSERT_EQ(1, reader.queryInt("SELECT count(*) FROM message"));
  database->close();
  // The reader keeps the side files; the log in them is empty, the rows are in the file.
  EXPECT_EQ(0u, fs::file_size(dbFile(user) + "-wal"));
  TempDir other;
  fs::copy_file(dbFile(user), other.file("alone.db"));
  EXPECT_EQ(1, RawSqlite(other.file("alone.db")).queryInt("SELECT count(*) FROM message"));
}

TEST_F(QVDatabaseJournalTest, ALogLeftByAKillIsReplayedAtTheNextOpen) {
  ASSERT_TRUE(database->insertMessages({text("m1", "bob")}, true));
  // A session before, closed: the file holds its rows.
  database->close();
  ASSERT_TRUE(database->open(user, "device", false));
  // The last commits, lazy and durable, after which the process is killed.
  database->saveContact("carol");
  ASSERT_TRUE(database->insertMessages({text("m2", "bob")}, true));
  TempDir other;
  const std::string copy = copyAsAKillLeavesThem(other);
  ASSERT_GT(fs::file_size(copy + "-wal"), 0u);
  // The file alone lacks them: they are in the log only.
  fs::copy_file(copy, other.file("alone.db"));
  {
    RawSqlite alone(other.file("alone.db"));
    EXPECT_EQ(0, alone.queryInt("SELECT count(*) FROM contact"));
    EXPECT_EQ(1, alone.queryInt("SELECT count(*) FROM message"));
  }

  QVDatabase reopened(std::make_shared<QVPathUtil>(other.path(), "", ""));
  ASSERT_TRUE(reopened.open(user, "device", false));
  EXPECT_NE(nullptr, reopened.loadMessage("m1"));
  EXPECT_NE(nullptr, reopened.loadMessage("m2"));
  EXPECT_EQ(std::vector<std::string>{"carol"}, reopened.loadContacts());
  reopened.close();
  EXPECT_TRUE(sideFilesOf(copy).empty());
  EXPECT_EQ(2, RawSqlite(copy).queryInt("SELECT count(*) FROM message"));
}

TEST_F(QVDatabaseJournalTest, ARemovedFileIsNotRebuiltFromTheSideFilesItLeft) {
  ASSERT_TRUE(database->insertMessages({text("m1", "bob")}, true));
  TempDir other;
  const std::string copy = copyAsAKillLeavesThem(other);
  ASSERT_GT(fs::file_size(copy + "-wal"), 0u);
  // The user's data removed as a person or a tool removes it: the file alone.
  fs::remove(copy);

  // SQLite drops a log beside a file of no pages: a new file is not rebuilt from it.
  QVDatabase reopened(std::make_shared<QVPathUtil>(other.path(), "", ""));
  ASSERT_TRUE(reopened.open(user, "device", false));
  EXPECT_EQ(nullptr, reopened.loadMessage("m1"));
  reopened.close();
  EXPECT_TRUE(sideFilesOf(copy).empty());
  RawSqlite file(copy);
  EXPECT_EQ("ok", file.queryText("PRAGMA integrity_check;"));
  EXPECT_EQ(0, file.queryInt("SELECT count(*) FROM message"));
}

TEST_F(QVDatabaseJournalTest, OnlyTheWritesTheContractNamesAreSynced) {
  ASSERT_TRUE(database->insertMessages({text("m0", "bob")}, true));
  int next = 1;
  const auto id = [&] { return "m" + std::to_string(next++); };
  const struct {
    const char* write;
    bool synced;
    std::function<bool()> run;
  } cases[] = {
      {"a received page", true,
       [&] { return database->insertMessages({text(id(), "bob")}, true); }},
      {"the server's id of a sent message", false,
       [&] { return database->updateMessageId("m0", "s0"); }},
      {"a sent message's success", true,
       [&] { return database->updateMessage(database->loadMessage("s0"), Durability::Durable); }},
      {"a message row", false, [&] { return database->insertMessage(text(id(), "bob"), true); }},
      {"a message rewritten", false,
       [&] { return database->updateMessage(database->loadMessage("s0")); }},
      {"a read mark", false, [&] { return database->markMessageAsRead("s0", true); }},
      {"a conversation row", false,
       [&] {
         return database->insertConversation(
             QVDatabase::createConversation(id(), QVConversation::CHAT, ""));
       }},
      {"a stored unread count", false,
       [&] { return database->updateConversationUnreadCount("bob", 3); }},
      {"a contact", false,
       [&] {
         database->saveContact(id());
         return true;
       }},
  };
  for (const auto& c : cases) {
    const long long before = SyncCountingVfs::syncs();
    ASSERT_TRUE(c.run()) << c.write;
    EXPECT_EQ(c.synced, SyncCountingVfs::syncs() > before) << c.write;
  }
}

TEST_F(QVDatabaseJournalTest, ADurableWriteCannotJoinALazyTransaction) {
  Connection connection;
  ASSERT_TRUE(connection.open(dir.file("plain.db")));
  ASSERT_TRUE(connection.useWriteAheadLog());
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("CREATE TABLE t (a INTEGER)"));
  test::LogCapture log;
  {
    QVTransaction lazy(connection);
    ASSERT_TRUE(lazy.isActive());
    QVTransaction durable(connection, Durability::Durable);
    EXPECT_FALSE(durable.isActive());
    EXPECT_TRUE(log.contains("QVTransaction: a durable write cannot join a lazy transaction"));
    // Inside a durable one, a lazy part is as durable as its whole.
  }
  const long long before = SyncCountingVfs::syncs();
  {
    QVTransaction durable(connection, Durability::Durable);
    QVTransaction part(connection);
    ASSERT_TRUE(part.isActive());
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t VALUES (1)"));
    ASSERT_TRUE(part.commit());
    ASSERT_TRUE(durable.commit());
  }
  EXPECT_GT(SyncCountingVfs::syncs(), before);
  // And the connection is lazy again afterwards.
  EXPECT_EQ(Durability::Lazy, connection.durability());
}

TEST_F(QVDatabaseJournalTest, AWriteBesideAnotherConnectionsWriteWaitsForIt) {
  RawSqlite other(dbFile(user));
  other.exec("BEGIN IMMEDIATE; INSERT INTO contact VALUES ('held');");
  constexpr auto kHeld = std::chrono::milliseconds(300);
  std::thread release([&] {
    std::this_thread::sleep_for(kHeld);
    other.exec("COMMIT;");
  });
  const auto start = std::chrono::steady_clock::now();
  // Without a busy timeout SQLite refuses it at once (SQLITE_BUSY).
  const bool stored = database->insertMessages({text("m1", "bob")}, true);
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  EXPECT_TRUE(stored);
  EXPECT_GE(waited, kHeld - std::chrono::milliseconds(50));
  EXPECT_NE(nullptr, database->loadMessage("m1"));
  EXPECT_EQ((std::vector<std::string>{"held"}), database->loadContacts());
}

TEST_F(QVDatabaseJournalTest, AResetLeavesNothingOfWhatItRemovedInTheLog) {
  const std::string secret = "the text nobody may find after the reset";
  ASSERT_TRUE(database->insertMessages(
      {message("m1", "bob", QVMessage::RECEIVE, std::make_shared<QVTextMessageBody>(secret))},
      true));
  database->saveContact("carol-the-contact");
  database->resetDB();

  EXPECT_EQ(nullptr, database->loadMessage("m1"));
  EXPECT_TRUE(database->loadContacts().empty());
  EXPECT_EQ(0u, fs::file_size(dbFile(user) + "-wal"));
  // The file itself keeps freed pages as SQLite's secure deletion leaves them.
  if (RawSqlite(dbFile(user)).queryInt("PRAGMA secure_delete;") == 1) {
    const std::string bytes = TempDir::readFile(dbFile(user));
    EXPECT_EQ(std::string::npos, bytes.find(secret));
    EXPECT_EQ(std::string::npos, bytes.find("carol-the-contact"));
  }
}

}  // namespace
}  // namespace quorvex
