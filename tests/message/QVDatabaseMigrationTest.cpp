// Files of every older version, written in the rollback journal or in the write-ahead log,
// are brought to version 6 with their rows intact, and into the write-ahead log.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "DatabaseFixture.h"
#include "LogCapture.h"
#include "OldSchemaFile.h"
#include "RawSqlite.h"

namespace quorvex {
namespace {

using test::OldSchemaFile;
using test::RawSqlite;
using Columns = std::vector<std::pair<std::string, std::string>>;

// The tables whose columns are compared between a migrated file and a new one. currentSchema()
// fills its map by walking this list and the first test reads the map back with at(), which throws
// for a missing key, so both loops have to walk the same list.
const char* const kTables[] = {"profile", "message",  "group_acks", "conversation",
                               "contact", "blacklist", "group",      "chatroom"};

// This class opens no store itself. Migration happens inside open(), so each test first puts an
// old file in place and opens it afterwards.
class QVDatabaseMigrationTest : public test::DatabaseFixture {
 protected:
  void writeOldFile(int version) {
    // create_directories accepts a folder that is already there, so the helper works in a fresh
    // directory as well as after a test has removed quorvexDB.
    std::filesystem::create_directories(dir.path() + "/quorvexDB");
    OldSchemaFile::write(dbFile("alice"), version);
  }

  // Column names and types of a table, in name order: migrated tables have their added
  // columns last.
  static Columns sortedColumns(RawSqlite& file, const std::string& table) {
    Columns columns = file.columns(table);
    // Pairs compare by name and then by type, so a column that kept its name but got another type
    // still makes the two lists differ.
    std::sort(columns.begin(), columns.end());
    return columns;
  }

  // The tables of a file made new by the store, for comparison.
  std::map<std::string, Columns> currentSchema() {
    // A directory of its own keeps the comparison file apart from the file under test, which lies
    // in dir.
    test::TempDir other;
    QVDatabase fresh(std::make_shared<QVPathUtil>(other.path(), "", ""));
    // An EXPECT, because the ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_TRUE(fresh.open("fresh", "device", false));
    fresh.close();
    RawSqlite file(other.path() + "/quorvexDB/fresh.db");
    std::map<std::string, Columns> schema;
    for (const char* table : kTables) schema[table] = sortedColumns(file, table);
    return schema;
  }
};

TEST_F(QVDatabaseMigrationTest, EveryOlderVersionReachesSixWithItsRowsIntact) {
  const auto expected = currentSchema();
  std::vector<std::pair<int, std::string>> files;
  // Five versions in two journal modes give ten files, from version 1 in "delete" to version 5 in
  // "wal".
  for (int version = 1; version <= 5; ++version) {
    for (const char* journal : {"delete", "wal"}) files.emplace_back(version, journal);
  }
  for (const auto& [version, journal] : files) {
    SCOPED_TRACE("version " + std::to_string(version) + " in journal " + journal);
    // The folder is deleted next, so the store must have let go of its file first. Each pass then
    // starts from a file that no earlier pass has touched.
    database->close();
    std::filesystem::remove_all(dir.path() + "/quorvexDB");
    writeOldFile(version);
    ASSERT_EQ(journal, RawSqlite(dbFile("alice")).queryText("PRAGMA journal_mode=" + journal));

    ASSERT_TRUE(database->open("alice", "device", false));
    database->close();
    // This has to come before the raw connection below: opening a write-ahead file for reading can
    // create side files again.
    EXPECT_EQ(std::vector<std::string>(), sideFilesOf(dbFile("alice")));

    RawSqlite file(dbFile("alice"));
    EXPECT_EQ("wal", file.queryText("PRAGMA journal_mode;"));
    EXPECT_EQ(6, file.queryInt("PRAGMA user_version;"));
    for (const char* table : kTables) {
      EXPECT_EQ(expected.at(table), sortedColumns(file, table)) << table;
    }
    // sqlite_master holds the text of the statement, so another column order, or even other
    // spacing, fails here.
    EXPECT_EQ("CREATE INDEX message_index ON message (conversation, servertime, msgtime)",
              file.queryText("SELECT sql FROM sqlite_master WHERE name = 'message_index'"));
    EXPECT_EQ(OldSchemaFile::kProfileRows, file.queryInt("SELECT count(*) FROM profile"));
    EXPECT_EQ(OldSchemaFile::kMessageRows, file.queryInt("SELECT count(*) FROM message"));
    EXPECT_EQ(OldSchemaFile::kContactRows, file.queryInt("SELECT count(*) FROM contact"));
    EXPECT_EQ("mallory", file.queryText("SELECT username FROM blacklist"));
    // GROUP is an SQL keyword, so the table name has to be quoted wherever it is used in a query.
    EXPECT_EQ("alice,bob", file.queryText("SELECT members FROM 'group' WHERE groupid = 'g1'"));
    EXPECT_EQ("carol", file.queryText("SELECT chatroomowner FROM chatroom"));
    EXPECT_EQ(1, file.queryInt("SELECT unreadcount FROM conversation WHERE id = 'bob'"));
    EXPECT_EQ("roster-9", file.queryText("SELECT rosterversion FROM profile WHERE username = "
                                         "'alice'"));
  }
}

TEST_F(QVDatabaseMigrationTest, VersionOneCopiesTheLocalTimeIntoTheServerTime) {
  writeOldFile(1);
  test::LogCapture log;
  ASSERT_TRUE(database->open("alice", "device", false));
  database->close();
  RawSqlite file(dbFile("alice"));
  // No server time was stored in these rows. The values expected here are the rows' own msgtime,
  // 1000 and 2000.
  EXPECT_EQ((std::vector<std::string>{"1000", "2000"}),
            file.queryColumn("SELECT servertime FROM message ORDER BY msgid"));
  EXPECT_TRUE(log.contains("performMigrationIfNecessary current DB version: 1"));
  EXPECT_TRUE(log.contains("performMigrationFromVersion1 run : 1"));
  EXPECT_TRUE(log.contains("performMigrationFromVersion5 run : 1"));
}

TEST_F(QVDatabaseMigrationTest, VersionOneKeepsServerTimesAlreadyThere) {
  writeOldFile(1);
  {
    // The inner scope ends the raw connection before the store opens the file.
    RawSqlite file(dbFile("alice"));
    // This gives three starting states: row 1001 holds 1500, the other old row holds NULL because
    // a column added without a default is NULL in existing rows, and row 1003 holds an explicit 0.
    file.exec("ALTER TABLE message ADD servertime INT8;"
              "UPDATE message SET servertime = 1500 WHERE msgid = '1001';"
              "INSERT INTO message (msgid, msgtime, conversation, msgbody, servertime) VALUES "
              "('1003', 3000, 'bob', '{}', 0);");
  }
  ASSERT_TRUE(database->open("alice", "device", false));
  database->close();
  RawSqlite file(dbFile("alice"));
  // NULL and 0 both count as no server time and are filled from msgtime, giving 2000 and 3000,
  // while 1500 stays. The existing column does not stop the step either.
  EXPECT_EQ((std::vector<std::string>{"1500", "2000", "3000"}),
            file.queryColumn("SELECT servertime FROM message ORDER BY msgid"));
  EXPECT_EQ(6, file.queryInt("PRAGMA user_version;"));
}

TEST_F(QVDatabaseMigrationTest, VersionThreeRunsStepsThreeToFive) {
  writeOldFile(3);
  test::LogCapture log;
  ASSERT_TRUE(database->open("alice", "device", false));
  database->close();

  EXPECT_TRUE(log.contains("performMigrationIfNecessary current DB version: 3"));
  for (const char* line : {"performMigrationFromVersion3 run : 1",
                           "performMigrationFromVersion4 run : 1",
                           "performMigrationFromVersion5 run : 1"}) {
    EXPECT_TRUE(log.contains(line)) << line;
  }
  // The text stops before "run", so a line reporting a failed step 1 would be caught as well as
  // one reporting success.
  EXPECT_FALSE(log.contains("performMigrationFromVersion1"));
  RawSqlite file(dbFile("alice"));
  // A NULL would be shown as "<NULL>", so the empty text here is a value that was really stored.
  EXPECT_EQ("", file.queryText("SELECT publickey FROM profile WHERE username = 'alice'"));
  // Only the open user's row is given an empty key.
  EXPECT_EQ("<NULL>", file.queryText("SELECT publickey FROM profile WHERE username = 'zed'"));
  EXPECT_EQ(6, file.queryInt("PRAGMA user_version;"));
}

TEST_F(QVDatabaseMigrationTest, VersionFourKeepsAKeyThatIsAlreadyStored) {
  writeOldFile(4);
  {
    RawSqlite file(dbFile("alice"));
    // The file says version 4 but already has the column, so the migration has to cope with
    // finding it there and must not blank the stored key.
    file.exec("ALTER TABLE profile ADD publickey TEXT;"
              "UPDATE profile SET publickey = 'PEM' WHERE username = 'alice';");
  }
  ASSERT_TRUE(database->open("alice", "device", false));
  std::string key;
  // Starts at -1 so that the 0 expected below can only have been written by the call.
  int type = -1;
  EXPECT_TRUE(database->getEncryptionInfo(key, type));
  EXPECT_EQ("PEM", key);
  EXPECT_EQ(0, type);
}

// A step that fails refuses the open, as a damaged file does: the file keeps its version
// and every row, none of the steps is kept, and the next open runs them all once the step
// can run.
TEST_F(QVDatabaseMigrationTest, AFailingStepRefusesTheOpenAndLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    // Makes one step of a version-3 file fail; `repair` lets it run.
    const char* damage;
    const char* repair;
    int failedStep;
  };
  const Case cases[] = {
      // Step 3 changes both tables: without chatroom it fails half-way.
      {"step 3", "DROP TABLE chatroom;",
       "CREATE TABLE 'chatroom' (chatroomid TEXT NOT NULL UNIQUE, chatroomowner TEXT);", 3},
      // Step 3 has run by then, and is undone with it.
      {"step 4", "ALTER TABLE profile RENAME TO profile_kept;",
       "ALTER TABLE profile_kept RENAME TO profile;", 4},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    database->close();
    std::filesystem::remove_all(dir.path() + "/quorvexDB");
    writeOldFile(3);
    // This connection stays open through the whole pass. It does the damage, looks at the file
    // after the refused open, repairs it and looks again.
    RawSqlite file(dbFile("alice"));
    file.exec(each.damage);
    test::LogCapture log;
    EXPECT_FALSE(database->open("alice", "device", false));
    EXPECT_FALSE(database->isOpen());
    // For the second case this reads "the migration from version 3 failed at step 4; the file is
    // left untouched". The log and openRefusal() must both give the same text.
    const std::string refusal = "the migration from version 3 failed at step " +
                                std::to_string(each.failedStep) + "; the file is left untouched";
    EXPECT_TRUE(log.contains("QVDatabase::open failed " + refusal));
    EXPECT_EQ(refusal, database->openRefusal());
    EXPECT_EQ(3, file.queryInt("PRAGMA user_version;"));
    EXPECT_EQ(0, file.queryInt("SELECT count(*) FROM pragma_table_info('group') WHERE name = "
                               "'groupadmins'"));
    EXPECT_EQ(0, file.queryInt("SELECT count(*) FROM pragma_table_info('message') WHERE name = "
                               "'isneedgroupack'"));
    EXPECT_EQ(OldSchemaFile::kMessageRows, file.queryInt("SELECT count(*) FROM message"));
    // Nothing is written to a store that is not open.
    database->saveContact("dave");
    EXPECT_EQ(OldSchemaFile::kContactRows, file.queryInt("SELECT count(*) FROM contact"));

    file.exec(each.repair);
    ASSERT_TRUE(database->open("alice", "device", false));
    // A successful open clears the reason left by the refused one.
    EXPECT_EQ("", database->openRefusal());
    database->close();
    EXPECT_EQ(6, file.queryInt("PRAGMA user_version;"));
    EXPECT_EQ(1, file.queryInt("SELECT count(*) FROM pragma_table_info('group') WHERE name = "
                               "'groupadmins'"));
    EXPECT_EQ(1, file.queryInt("SELECT count(*) FROM pragma_table_info('message') WHERE name = "
                               "'isneedgroupack'"));
  }
}

}  // namespace
}  // namespace quorvex
