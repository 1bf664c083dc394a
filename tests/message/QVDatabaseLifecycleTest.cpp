// Opening, closing and resetting the per-user store, and the schema of a new file.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "DatabaseFixture.h"
#include "LogCapture.h"
#include "QVConfigManager.h"
#include "QVDatabaseSchema.h"
#include "RawSqlite.h"

namespace quorvex {
namespace {

using test::RawSqlite;
using Objects = std::vector<std::pair<std::string, std::string>>;

// Drives one store through opening, switching users, closing and resetting, and checks the outcome
// from outside it. Each test opens the store itself, then reads the file through a raw SQLite
// connection, looks for lines in the captured log, or asks the process's descriptor table whether
// a file is still held. The last two tests leave files aside and check who keeps whom alive
// between the store and its configuration manager.
class QVDatabaseLifecycleTest : public test::DatabaseFixture {
 protected:
  // Whether this process holds the file open.
  static bool isOpenInProcess(const std::string& path) {
    // The links in /proc/self/fd name resolved paths, so the wanted path is resolved the same way
    // before the comparison. canonical throws for a path that does not exist, so callers may ask
    // only about files already created.
    const std::string wanted = std::filesystem::canonical(path).string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      // A descriptor may be gone by the time its link is read. The error code makes the loop pass
      // over it instead of throwing.
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target.string() == wanted) return true;
    }
    return false;
  }
};

// The nine objects of the schema and the four indexes every open adds.
const Objects kSchemaObjects = {
    {"table", "blacklist"},
    {"table", "chatroom"},
    {"table", "contact"},
    {"table", "conversation"},
    {"index", "conversation_id_nocase_index"},
    {"table", "group"},
    {"table", "group_acks"},
    {"table", "message"},
    {"index", "message_index"},
    {"index", "message_isread_index"},
    {"index", "message_msgtime_index"},
    {"index", "message_servertime_index"},
    {"table", "profile"},
};

TEST_F(QVDatabaseLifecycleTest, NewFileHasVersionSixTheNineSchemaObjectsAndTheQueryIndexes) {
  // The capture has to exist before open, because the version line checked at the end is logged
  // during it.
  test::LogCapture log;
  ASSERT_TRUE(database->open("alice", "device", false));
  database->close();

  RawSqlite file(dbFile("alice"));
  EXPECT_EQ(6, file.queryInt("PRAGMA user_version;"));
  // Vectors compare in order, so an object added to the schema must enter kSchemaObjects at its
  // place by name, not at the end.
  EXPECT_EQ(kSchemaObjects, file.objects());
  // Each object is exactly what its creation statement describes.
  std::vector<std::string> expected;
  std::vector<std::string> statements = QVDatabaseSchema::creationStatements();
  for (const std::string& index : QVDatabaseSchema::queryIndexStatements()) {
    statements.push_back(index);
  }
  for (std::string statement : statements) {
    // SQLite keeps a creation statement in sqlite_master without "IF NOT EXISTS " (14 characters)
    // and without the closing semicolon. Both are cut so that the texts can be equal. A statement
    // lacking the phrase would make erase throw, as find then gives npos.
    statement.erase(statement.find("IF NOT EXISTS "), 14);
    statement.pop_back();  // the closing ";"
    expected.push_back(statement);
  }
  // Indexes that SQLite makes by itself for a key or a UNIQUE column have a NULL sql, so they are
  // left out.
  std::vector<std::string> stored =
      file.queryColumn("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL");
  // Only the set of statements matters, not the order in which they were created, so both sides
  // are sorted.
  std::sort(expected.begin(), expected.end());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(expected, stored);
  EXPECT_TRUE(log.contains("performMigrationIfNecessary current DB version: 6"));
  // A new file gets version 6 directly: no migration step runs on it.
  EXPECT_FALSE(log.contains("performMigrationFromVersion"));
}

TEST_F(QVDatabaseLifecycleTest, RefusesUserNamesThatAreNoFileName) {
  for (const std::string user : {"a/b", ".", "..", "", "a\\b", "../alice"}) {
    // A capture per name, so that a failure logged for an earlier name cannot satisfy the check
    // for this one.
    test::LogCapture log;
    EXPECT_FALSE(database->open(user, "device", false)) << user;
    EXPECT_FALSE(database->isOpen());
    EXPECT_TRUE(log.contains("QVDatabase::open failed")) << user;
  }
  // Nothing was created anywhere below the work folder but the empty folders.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    EXPECT_TRUE(entry.is_directory()) << entry.path();
  }
}

TEST_F(QVDatabaseLifecycleTest, OpeningAnotherUserClosesTheFirstFile) {
  ASSERT_TRUE(database->open("alice", "device", false));
  // Shows that the helper does find alice's file while it is open, which gives the false result
  // after the switch its meaning.
  ASSERT_TRUE(isOpenInProcess(dbFile("alice")));
  ASSERT_TRUE(database->open("bob", "device", false));
  EXPECT_FALSE(isOpenInProcess(dbFile("alice")));
  EXPECT_TRUE(isOpenInProcess(dbFile("bob")));

  // Writes now go to bob's file, and name bob as the open user.
  ASSERT_TRUE(database->saveToken("bob", "t", 1));
  // This call takes no user name. The value turning up in bob's profile row below shows that the
  // store took the name from the last open.
  EXPECT_TRUE(database->saveRosterVersion("v2"));
  database->close();
  EXPECT_EQ(0, RawSqlite(dbFile("alice")).queryInt("SELECT count(*) FROM profile"));
  EXPECT_EQ("v2", RawSqlite(dbFile("bob")).queryText(
                      "SELECT rosterversion FROM profile WHERE username = 'bob'"));
}

TEST_F(QVDatabaseLifecycleTest, FailedOpenOfAnotherUserLeavesTheStoreClosed) {
  ASSERT_TRUE(database->open("alice", "device", false));
  // The store does not fall back to alice when the new name is refused: her file has been let go
  // as well.
  EXPECT_FALSE(database->open("a/b", "device", false));
  EXPECT_FALSE(database->isOpen());
  EXPECT_FALSE(isOpenInProcess(dbFile("alice")));
}

TEST_F(QVDatabaseLifecycleTest, OpeningTheOpenUserAgainKeepsTheFile) {
  ASSERT_TRUE(database->open("alice", "device", false));
  ASSERT_TRUE(database->saveToken("alice", "t", 1));
  // Captured only after the first open, so the version line must come from the second one.
  test::LogCapture log;
  EXPECT_TRUE(database->open("alice", "device", false));
  EXPECT_TRUE(log.contains("performMigrationIfNecessary current DB version: 6"));
  std::string token;
  long long time = 0;
  EXPECT_TRUE(database->getToken("alice", token, time));
}

TEST_F(QVDatabaseLifecycleTest, ReservedModeIsRefusedAndChangesNothing) {
  EXPECT_FALSE(database->open("alice", "device", true));
  EXPECT_FALSE(std::filesystem::exists(dbFile("alice")));
  ASSERT_TRUE(database->open("alice", "device", false));
  // Unlike an open that fails over the user name, a refused mode leaves alice's file open and
  // writable.
  EXPECT_FALSE(database->open("bob", "device", true));
  EXPECT_TRUE(database->isOpen());
  EXPECT_TRUE(database->saveToken("alice", "t", 1));
}

TEST_F(QVDatabaseLifecycleTest, ClosingTwiceDoesNoHarmAndEveryOperationGivesItsClosedResult) {
  ASSERT_TRUE(database->open("alice", "device", false));
  database->close();
  database->close();
  EXPECT_FALSE(database->isOpen());
  EXPECT_FALSE(isOpenInProcess(dbFile("alice")));

  // Values no getter would plausibly produce: if a closed store wrote to its output arguments
  // before returning false, the checks at the end would see it.
  std::string token = "untouched";
  long long time = 7;
  std::string key = "untouched";
  int type = 9;
  EXPECT_FALSE(database->saveToken("alice", "t", 1));
  EXPECT_FALSE(database->getToken("alice", token, time));
  EXPECT_FALSE(database->saveRosterVersion("v"));
  EXPECT_EQ("", database->getRosterVersion());
  EXPECT_FALSE(database->saveEncryptionInfo("k", 1));
  EXPECT_FALSE(database->getEncryptionInfo(key, type));
  EXPECT_TRUE(database->loadContacts().empty());
  EXPECT_TRUE(database->getBlackList().empty());
  EXPECT_FALSE(database->clearAllContacts());
  EXPECT_FALSE(database->clearBlackList());
  // These three give no result to check. On a closed store they only have to return.
  database->saveContact("bob");
  database->saveBlackList(QVVector<std::string>{"bob"});
  database->resetDB();
  EXPECT_EQ("untouched", token);
  EXPECT_EQ(7, time);
  EXPECT_EQ("untouched", key);
  EXPECT_EQ(9, type);
}

TEST_F(QVDatabaseLifecycleTest, NewerFileIsRefusedAndLeftUntouched) {
  // The store has not opened anything yet, and SQLite creates a missing file but not a missing
  // folder.
  std::filesystem::create_directories(dir.path() + "/quorvexDB");
  {
    RawSqlite file(dbFile("alice"));
    // Version 7 is one above the 6 this store knows. The table has a foreign column set, and the
    // byte comparison below would show any table, index or version written to the file.
    file.exec("CREATE TABLE message (msgid TEXT, later_column TEXT); PRAGMA user_version = 7;");
  }
  const std::string before = test::TempDir::readFile(dbFile("alice"));
  test::LogCapture log;
  EXPECT_FALSE(database->open("alice", "device", false));
  EXPECT_FALSE(database->isOpen());
  EXPECT_TRUE(log.contains("QVDatabase::open failed the file has version 7, newer than 6"));
  EXPECT_EQ(before, test::TempDir::readFile(dbFile("alice")));
  EXPECT_EQ(7, RawSqlite(dbFile("alice")).queryInt("PRAGMA user_version;"));
}

TEST_F(QVDatabaseLifecycleTest, FileThatIsNoDatabaseIsRefusedAndLeftUntouched) {
  std::filesystem::create_directories(dir.path() + "/quorvexDB");
  // Bytes without SQLite's header make reading the version fail. An empty file would not do, since
  // SQLite takes that for a new database.
  const std::string garbage(4096, 'x');
  test::TempDir::writeFile(dbFile("alice"), garbage);
  test::LogCapture log;
  EXPECT_FALSE(database->open("alice", "device", false));
  EXPECT_TRUE(log.contains("QVDatabase::open failed the file's version cannot be read"));
  EXPECT_EQ(garbage, test::TempDir::readFile(dbFile("alice")));
}

TEST_F(QVDatabaseLifecycleTest, ResetEmptiesTheRowTablesAndKeepsProfileAndGroupAcks) {
  ASSERT_TRUE(database->open("alice", "device", false));
  ASSERT_TRUE(database->saveToken("alice", "t", 1));
  {
    // Rows go in beside the store, one in each table the reset empties and one in group_acks,
    // which it keeps.
    RawSqlite file(dbFile("alice"));
    file.exec(
        "INSERT INTO message (msgid, conversation, msgbody) VALUES ('1', 'bob', '{}');"
        "INSERT INTO conversation (id) VALUES ('bob');"
        "INSERT INTO contact VALUES ('bob'); INSERT INTO blacklist VALUES ('eve');"
        "INSERT INTO 'group' (groupid) VALUES ('g'); INSERT INTO chatroom (chatroomid) "
        "VALUES ('r'); INSERT INTO group_acks VALUES ('1', 3);");
  }
  database->resetDB();
  database->close();

  RawSqlite file(dbFile("alice"));
  // GROUP is an SQL keyword, so that table's name carries its quotes into the query.
  for (const char* table : {"message", "conversation", "contact", "blacklist", "'group'",
                            "chatroom"}) {
    EXPECT_EQ(0, file.queryInt(std::string("SELECT count(*) FROM ") + table)) << table;
  }
  EXPECT_EQ(1, file.queryInt("SELECT count(*) FROM profile"));
  EXPECT_EQ(3, file.queryInt("SELECT groupackcount FROM group_acks"));
  EXPECT_EQ(6, file.queryInt("PRAGMA user_version;"));
  EXPECT_EQ(kSchemaObjects, file.objects());
}

TEST_F(QVDatabaseLifecycleTest, TheNextOpenUsesAnUpdatedPath) {
  test::TempDir other;
  ASSERT_TRUE(database->open("alice", "device", false));
  // Set while alice is open. The open of bob that follows must create his file below the new
  // folder and not below the old one.
  database->updatePath(std::make_shared<QVPathUtil>(other.path(), "", ""));
  ASSERT_TRUE(database->open("bob", "device", false));
  EXPECT_TRUE(std::filesystem::exists(other.path() + "/quorvexDB/bob.db"));
  EXPECT_FALSE(std::filesystem::exists(dbFile("bob")));
}

TEST_F(QVDatabaseLifecycleTest, StoreAndConfigurationManagerDoNotKeepEachOtherAlive) {
  auto store = std::make_shared<QVDatabase>(pathUtil);
  auto configManager = std::make_shared<QVConfigManager>(store, pathUtil);
  store->setConfigManager(configManager);
  EXPECT_EQ(configManager, store->getConfigManager());
  // Weak pointers watch both objects without adding an owner, so expired() tells exactly when each
  // is freed.
  const std::weak_ptr<QVDatabase> storeLeft = store;
  const std::weak_ptr<QVConfigManager> managerLeft = configManager;

  // The manager owns the store: letting the manager go frees both, whatever the order.
  store.reset();
  // The manager is now the store's only owner. If the store held the manager strongly in return,
  // the two would form a cycle and neither would be freed below.
  EXPECT_FALSE(storeLeft.expired());
  configManager.reset();
  EXPECT_TRUE(managerLeft.expired());
  EXPECT_TRUE(storeLeft.expired());
}

TEST_F(QVDatabaseLifecycleTest, ConfigurationManagerThatIsGoneReadsAsNone) {
  auto configManager = std::make_shared<QVConfigManager>(nullptr, pathUtil);
  database->setConfigManager(configManager);
  // The store holds no share in the manager, so this frees it, and the getter must answer null
  // instead of a dangling pointer.
  configManager.reset();
  EXPECT_EQ(nullptr, database->getConfigManager());
}

}  // namespace
}  // namespace quorvex
