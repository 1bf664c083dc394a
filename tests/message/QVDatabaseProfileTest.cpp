// The profile row: the token kept unreadable in the file, the contact-list version and the
// encryption settings.
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "DatabaseFixture.h"
#include "LogCapture.h"
#include "QVTokenCipher.h"
#include "RawSqlite.h"

namespace quorvex {
namespace {

using test::RawSqlite;

// The pieces "SECRET" and "0123456789abcdef" are searched for on their own in the first test, so a
// change to this value must keep both.
const char* const kToken = "YWMtSECRET-token-0123456789abcdefXYZ";

class QVDatabaseProfileTest : public test::DatabaseFixture {
 protected:
  // When an ASSERT fails in SetUp, GoogleTest skips the test body, so no test runs against a store
  // that did not open.
  void SetUp() override { ASSERT_TRUE(database->open("alice", "device", false)); }

  std::string storedToken() {
    // Reads through a connection of its own and so returns the column as it lies in the file,
    // without the decoding that getToken() does.
    return RawSqlite(dbFile("alice")).queryText(
        "SELECT token FROM profile WHERE username = 'alice'");
  }
  void setStoredToken(const std::string& value) {
    RawSqlite file(dbFile("alice"));
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(file.handle(),
                                            "UPDATE profile SET token = ? WHERE username = "
                                            "'alice'",
                                            -1, &statement, nullptr));
    // The value is bound rather than pasted into the SQL, so it needs no quoting. SQLITE_TRANSIENT
    // makes SQLite take its own copy, and the length -1 means up to the terminating zero.
    sqlite3_bind_text(statement, 1, value.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(statement));
    sqlite3_finalize(statement);
  }
};

TEST_F(QVDatabaseProfileTest, TokenBytesNeverReachTheFileOrTheLog) {
  test::LogCapture log;
  ASSERT_TRUE(database->saveToken("alice", kToken, 1700000000123));
  std::string token;
  long long time = 0;
  ASSERT_TRUE(database->getToken("alice", token, time));
  EXPECT_EQ(kToken, token);
  EXPECT_EQ(1700000000123, time);
  // In write-ahead mode a fresh row can still be in the side file. Closing the store moves it into
  // the main file, so the search below looks at bytes that really include the saved row.
  database->close();

  const std::string bytes = test::TempDir::readFile(dbFile("alice"));
  EXPECT_EQ(std::string::npos, bytes.find(kToken));
  // A run from the middle of the token also catches a value that was stored in part or with
  // something in front of it.
  EXPECT_EQ(std::string::npos, bytes.find("0123456789abcdef"));
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
  // that the stored value begins with the mark.
  EXPECT_EQ(0u, storedToken().rfind(QVTokenCipher::kMark, 0));
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("SECRET")) << line;
  }
  EXPECT_TRUE(log.contains("saveToken(): user: alice time: 1700000000123"));
  EXPECT_TRUE(log.contains("savetoken() result: 1"));
}

TEST_F(QVDatabaseProfileTest, KeyIsItsOwnOwnerOnlyFileOutsideTheDatabase) {
  ASSERT_TRUE(database->saveToken("alice", kToken, 1));
  struct stat info {};
  ASSERT_EQ(0, ::stat(keyFile().c_str(), &info));
  // The mask drops the file-type bits of st_mode. What is left must be read and write for the
  // owner and nothing for others.
  EXPECT_EQ(0600u, info.st_mode & 0777);
  const std::string key = test::TempDir::readFile(keyFile());
  ASSERT_EQ(static_cast<size_t>(QVTokenCipher::kKeyLength), key.size());
  database->close();
  EXPECT_EQ(std::string::npos, test::TempDir::readFile(dbFile("alice")).find(key));

  // The same key serves every later save, and a protected value differs every time.
  ASSERT_TRUE(database->open("alice", "device", false));
  const std::string first = storedToken();
  ASSERT_TRUE(database->saveToken("alice", kToken, 2));
  // The same token under the same key gives a different stored value, so equal tokens cannot be
  // recognised by comparing columns.
  EXPECT_NE(first, storedToken());
  EXPECT_EQ(key, test::TempDir::readFile(keyFile()));
}

TEST_F(QVDatabaseProfileTest, TokenStoredInClearByAnOlderVersionStillReadsBack) {
  // The value carries no mark, and that is what tells getToken() to hand it back as it stands.
  RawSqlite(dbFile("alice"))
      .exec("INSERT INTO profile (username, token, token_savedtime) VALUES ('alice', "
            "'clear-legacy-token', 5)");
  std::string token;
  long long time = 0;
  ASSERT_TRUE(database->getToken("alice", token, time));
  EXPECT_EQ("clear-legacy-token", token);
  EXPECT_EQ(5, time);
}

TEST_F(QVDatabaseProfileTest, TokenThatCannotBeReadBackCountsAsNoToken) {
  ASSERT_TRUE(database->saveToken("alice", kToken, 1));
  const std::string sound = storedToken();
  std::string changed = sound;
  // Ten characters past the mark lies inside the protected part. Swapping in A or B keeps the text
  // within the base64 alphabet, so it still decodes and has to be turned down by a later check.
  const size_t middle = QVTokenCipher::kMark.size() + 10;
  changed[middle] = changed[middle] == 'A' ? 'B' : 'A';
  // The cases fail at different stages. Cutting 8 characters removes two whole base64 groups, so
  // the rest can still be decoded but is too short to be genuine, while "%%%%" does not decode at
  // all.
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {
      {"one character changed", changed},
      {"cut short", sound.substr(0, sound.size() - 8)},
      {"only the mark", QVTokenCipher::kMark},
      {"not base64 at all", QVTokenCipher::kMark + "%%%%"},
  };
  for (const auto& c : cases) {
    setStoredToken(c.stored);
    // Both arguments start with recognisable values, because a failed read must leave them as the
    // caller set them.
    std::string token = "untouched";
    long long time = 99;
    EXPECT_FALSE(database->getToken("alice", token, time)) << c.name;
    EXPECT_EQ("untouched", token) << c.name;
    EXPECT_EQ(99, time) << c.name;
  }
}

TEST_F(QVDatabaseProfileTest, TokenOfAnotherKeyCountsAsNoToken) {
  ASSERT_TRUE(database->saveToken("alice", kToken, 1));
  // This key has the right length, so it is not rejected as damaged. The read fails because the
  // value was protected under different bytes.
  test::TempDir::writeFile(keyFile(), std::string(QVTokenCipher::kKeyLength, 'k'));
  std::string token;
  long long time = 0;
  EXPECT_FALSE(database->getToken("alice", token, time));

  // Without a key file the value cannot be read either; the next save makes a new key.
  std::filesystem::remove(keyFile());
  EXPECT_FALSE(database->getToken("alice", token, time));
  // The old value is lost together with its key. The save does not need to read it: it stores the
  // token afresh under the new key.
  ASSERT_TRUE(database->saveToken("alice", kToken, 2));
  EXPECT_TRUE(database->getToken("alice", token, time));
  EXPECT_EQ(kToken, token);
}

TEST_F(QVDatabaseProfileTest, DamagedKeyFileIsReplacedOnTheNextSave) {
  // No save has run yet in this test, so the folder is made by hand to hold the bad key file.
  std::filesystem::create_directories(dir.path() + "/quorvexDBPW");
  // Five bytes are not a full key, and that is how the file is recognised as damaged. The size
  // check after the save shows that it was replaced, not extended.
  test::TempDir::writeFile(keyFile(), "short");
  ASSERT_TRUE(database->saveToken("alice", kToken, 1));
  EXPECT_EQ(static_cast<size_t>(QVTokenCipher::kKeyLength),
            test::TempDir::readFile(keyFile()).size());
  std::string token;
  long long time = 0;
  EXPECT_TRUE(database->getToken("alice", token, time));
  EXPECT_EQ(kToken, token);
}

TEST_F(QVDatabaseProfileTest, WithoutAKeyTheTokenIsNotStoredAtAll) {
  // A file where the password folder should be: no key can be made.
  database->close();
  test::TempDir blocked;
  // A folder cannot be created where a file of that name exists. Unlike removed permissions, this
  // also holds when the tests run as root.
  test::TempDir::writeFile(blocked.file("quorvexDBPW"), "not a folder");
  QVDatabase store(std::make_shared<QVPathUtil>(blocked.path(), "", ""));
  ASSERT_TRUE(store.open("alice", "device", false));
  EXPECT_FALSE(store.saveToken("alice", kToken, 1));
  store.close();
  // Not even a row with an empty token is left: without a key the save stops before it touches the
  // table, and it does not fall back to clear text.
  EXPECT_EQ(0, RawSqlite(blocked.path() + "/quorvexDB/alice.db")
                   .queryInt("SELECT count(*) FROM profile"));
}

TEST_F(QVDatabaseProfileTest, SecondSaveKeepsVersionAndEncryptionSettings) {
  ASSERT_TRUE(database->saveToken("alice", "first", 1));
  ASSERT_TRUE(database->saveRosterVersion("roster-3"));
  ASSERT_TRUE(database->saveEncryptionInfo("PEM-KEY", 2));
  // The row exists by now and holds a version and a key. A save that replaced the whole row would
  // lose both, so this one has to change just the token and its time.
  ASSERT_TRUE(database->saveToken("alice", "second", 2));

  std::string token;
  long long time = 0;
  ASSERT_TRUE(database->getToken("alice", token, time));
  EXPECT_EQ("second", token);
  EXPECT_EQ(2, time);
  EXPECT_EQ("roster-3", database->getRosterVersion());
  std::string key;
  int type = 0;
  ASSERT_TRUE(database->getEncryptionInfo(key, type));
  EXPECT_EQ("PEM-KEY", key);
  EXPECT_EQ(2, type);
  EXPECT_EQ(1, RawSqlite(dbFile("alice")).queryInt("SELECT count(*) FROM profile"));
}

TEST_F(QVDatabaseProfileTest, SaveTokenDoesNotUndoAKeySavedAtTheSameTime) {
  ASSERT_TRUE(database->saveToken("alice", "t", 0));
  // Tokens are saved until the last key is: a save that read the row before a key was
  // saved and wrote it after would bring back the key before it.
  std::atomic<bool> keysSaved{false};
  // Saves tokens without a pause while the main thread saves keys. The results are ignored, since
  // what matters is that the two kinds of write overlap.
  std::thread tokens([&] {
    for (int i = 0; !keysSaved; ++i) database->saveToken("alice", "t" + std::to_string(i), i);
  });
  constexpr int kKeys = 20;
  for (int k = 1; k <= kKeys; ++k) {
    database->saveEncryptionInfo("key" + std::to_string(k), 1);
    // Reading back after every save catches an overwritten key at once, before the next save could
    // hide it.
    std::string key;
    int type = 0;
    ASSERT_TRUE(database->getEncryptionInfo(key, type));
    EXPECT_EQ("key" + std::to_string(k), key);
  }
  // The flag must be set before join(), as the thread's loop has no other end.
  keysSaved = true;
  tokens.join();
  std::string key;
  int type = 0;
  // A token save may have been under way when the last key was read in the loop. This check after
  // join() covers what that save wrote.
  ASSERT_TRUE(database->getEncryptionInfo(key, type));
  EXPECT_EQ("key" + std::to_string(kKeys), key);
}

TEST_F(QVDatabaseProfileTest, VersionAndKeyWritesMakeTheRowOfTheOpenUser) {
  test::LogCapture log;
  // No token has been saved, so alice has no row yet and this call has to create it. The
  // encryption save that follows finds that row and fills in its own columns.
  EXPECT_TRUE(database->saveRosterVersion("v"));
  EXPECT_TRUE(database->saveEncryptionInfo("k", 1));
  EXPECT_TRUE(log.contains("saveRosterVersion(): user: alice"));
  EXPECT_TRUE(log.contains("saveEncryptionInfo(): user: alice"));
  EXPECT_TRUE(log.contains("saveEncryptionInfo() result: 1"));
  {
    RawSqlite file(dbFile("alice"));
    EXPECT_EQ(1, file.queryInt("SELECT count(*) FROM profile"));
    // The token and its time are NULL, not empty text or 0, because neither call had a value for
    // them.
    EXPECT_EQ((std::vector<std::string>{"alice", "<NULL>", "<NULL>", "v", "k", "1"}),
              file.queryRow("SELECT username, token, token_savedtime, rosterversion, "
                            "publickey, encrypt_type FROM profile"));
  }
  EXPECT_EQ("v", database->getRosterVersion());
  std::string key;
  int type = 0;
  EXPECT_TRUE(database->getEncryptionInfo(key, type));
  EXPECT_EQ("k", key);
  EXPECT_EQ(1, type);

  // The token saved later keeps both.
  ASSERT_TRUE(database->saveToken("alice", kToken, 1));
  EXPECT_EQ("v", database->getRosterVersion());
  EXPECT_TRUE(database->getEncryptionInfo(key, type));
  EXPECT_EQ("k", key);
}

TEST_F(QVDatabaseProfileTest, VersionAndKeyWritesKeepTheOtherColumnsOfTheRow) {
  // VALUES without column names depends on the table's order: username, token, token_savedtime,
  // rosterversion, publickey, encrypt_type.
  RawSqlite(dbFile("alice"))
      .exec("INSERT INTO profile VALUES ('alice', 'stored-token', 5, 'old', 'old-key', 2)");
  EXPECT_TRUE(database->saveRosterVersion("new"));
  EXPECT_EQ((std::vector<std::string>{"stored-token", "5", "new", "old-key", "2"}),
            RawSqlite(dbFile("alice"))
                .queryRow("SELECT token, token_savedtime, rosterversion, publickey, "
                          "encrypt_type FROM profile WHERE username = 'alice'"));
  EXPECT_TRUE(database->saveEncryptionInfo("new-key", 1));
  EXPECT_EQ((std::vector<std::string>{"stored-token", "5", "new", "new-key", "1"}),
            RawSqlite(dbFile("alice"))
                .queryRow("SELECT token, token_savedtime, rosterversion, publickey, "
                          "encrypt_type FROM profile WHERE username = 'alice'"));
  EXPECT_EQ(1, RawSqlite(dbFile("alice")).queryInt("SELECT count(*) FROM profile"));
}

TEST_F(QVDatabaseProfileTest, VersionAndKeyWritesThatStoreNothingReportFalse) {
  // A profile table that lost its columns, and none at all: nothing can be stored.
  const char* damages[] = {
      "DROP TABLE profile; CREATE TABLE profile (username TEXT PRIMARY KEY);",
      "DROP TABLE profile;",
  };
  // The order of the cases matters: the first leaves a profile table for the second to drop, and
  // after the second there is none.
  for (const char* damage : damages) {
    // A separate connection changes the table while the store is open, so the store meets the
    // damage at its next statement and not when opening.
    RawSqlite(dbFile("alice")).exec(damage);
    test::LogCapture log;
    EXPECT_FALSE(database->saveRosterVersion("v")) << damage;
    EXPECT_FALSE(database->saveEncryptionInfo("k", 1)) << damage;
    EXPECT_TRUE(log.contains("saveEncryptionInfo() result: 0")) << damage;
  }
}

TEST_F(QVDatabaseProfileTest, RowWithoutKeyGivesTheTypeAndReportsFalse) {
  RawSqlite(dbFile("alice"))
      .exec("INSERT INTO profile (username, token, encrypt_type) VALUES ('alice', 't', 1)");
  test::LogCapture log;
  std::string key = "untouched";
  int type = 0;
  EXPECT_FALSE(database->getEncryptionInfo(key, type));
  // The type is filled in even though the call returns false, while the key is left alone. A
  // caller cannot take false to mean that both arguments are unchanged, as it can with getToken().
  EXPECT_EQ(1, type);
  EXPECT_EQ("untouched", key);
  EXPECT_TRUE(log.contains("getEncryptionInfo: db upgrade maybe fail"));
}

TEST_F(QVDatabaseProfileTest, TokenOfAnEmptyOrUnknownUserIsNotFound) {
  // A token is stored, so the failures below come from the names asked for and not from an empty
  // table.
  ASSERT_TRUE(database->saveToken("alice", kToken, 1));
  std::string token = "untouched";
  long long time = 3;
  EXPECT_FALSE(database->getToken("", token, time));
  EXPECT_FALSE(database->getToken("bob", token, time));
  EXPECT_EQ("untouched", token);
  EXPECT_EQ(3, time);
}

}  // namespace
}  // namespace quorvex
