// Logging in through the whole client: the normalised name, the refusal of a second login,
// a database that cannot open, a login the server refuses, automatic logins and accounts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "FakeServerScript.h"
#include "QVChatClient.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "RawSqlite.h"
#include "TempDir.h"

namespace quorvex {
namespace test {
namespace {

// The tests read from two counts how far a login got: token requests at the REST fake, and
// connections at the message server.
class QVClientLoginTest : public ClientFixture {
 protected:
  // Counts just the requests for the token path, so other REST calls don't disturb the expected
  // numbers. Each comparison adds 0 or 1.
  std::size_t tokenRequests() const {
    std::size_t count = 0;
    for (const FakeHttpRecord& request : rest.requests()) count += request.path == kTokenPath;
    return count;
  }
};

// "  Alice " must become "alice" on both sides: in the client's configuration and in what the
// server was told on connection 0.
TEST_F(QVClientLoginTest, ANameWithCapitalsAndBlanksLogsInLowerCasedAndTrimmed) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  answerTokens();
  const std::shared_ptr<QVError> result = client->login("  Alice ", kPassword);
  ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << result->mDescription;
  EXPECT_EQ(client->chatClient()->getConfigManager()->userName(), "alice");
  EXPECT_EQ(server.userOf(0), "alice");
  EXPECT_TRUE(client->chatClient()->getDatabase()->isOpen());
  EXPECT_TRUE(log.contains("chat login time"));
}

TEST_F(QVClientLoginTest, ASecondLoginIsRefusedAndTheSessionStaysAsItWas) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  logIn(*client, "alice");
  struct Case {
    const char* user;
    int code;
    const char* description;
  };
  // "ALICE" counts as the same user as "alice", so names are compared after normalising. The wrong
  // password plays no part: the refusal comes before any token request.
  for (const Case& each : {Case{"ALICE", QVError::SAME_USER_ALREADY_LOGGED_IN,
                                "Same User is already login"},
                           Case{"bob", QVError::ANOTHER_USER_ALREADY_LOGGED_IN,
                                "Another User is already login"}}) {
    SCOPED_TRACE(each.user);
    const std::shared_ptr<QVError> result = client->login(each.user, "other-pw");
    EXPECT_EQ(result->mErrorCode, each.code);
    EXPECT_EQ(result->mDescription, each.description);
  }
  // One line for each refusal, both naming the user in force: the attempt by bob logs "alice" too.
  EXPECT_EQ(log.count("user alerady login: alice"), 2u);
  EXPECT_TRUE(client->chatClient()->isConnected());
  EXPECT_EQ(client->chatClient()->getConfigManager()->userName(), "alice");
  EXPECT_EQ(server.connectionCount(), 1);
  EXPECT_TRUE(server.isOpen(0));
  // The one request is the first login's; the refused ones added none.
  EXPECT_EQ(tokenRequests(), 1u);
}

// Calls autoLogin() on the chat client itself. The codes are those of a second login(), but the
// "user alerady login" line, logged there for each refusal, must not appear here.
TEST_F(QVClientLoginTest, AnAutomaticLoginIsRefusedWheneverASessionIsInForce) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  logIn(*client, "alice");
  QVChatClient* chat = client->chatClient();
  EXPECT_EQ(chat->autoLogin(" Alice", kPassword, false)->mErrorCode,
            QVError::SAME_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(chat->autoLogin("bob", kPassword, false)->mErrorCode,
            QVError::ANOTHER_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(log.count("user alerady login"), 0u);
  EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(QVClientLoginTest, AFolderInPlaceOfTheDatabaseFileFailsTheLoginBeforeAnyConnection) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  const std::string file = databaseFile(*client, "alice");
  // SQLite can't open a folder as a database. mkdir makes the last part of the path alone, so the
  // parent folder must exist by now.
  ASSERT_EQ(::mkdir(file.c_str(), 0700), 0) << file;
  // With tokens on offer, a missing answer can't be what fails the login. That none is requested
  // shows that the database is opened first.
  answerTokens();
  const std::shared_ptr<QVError> result = client->login("alice", kPassword);
  EXPECT_EQ(result->mErrorCode, QVError::DATABASE_OPERATION_FAILED);
  // No file to judge: the code's own text.
  EXPECT_EQ(result->mDescription, "Database operation failed");
  EXPECT_TRUE(log.contains("open database error"));
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_EQ(tokenRequests(), 0u);
  EXPECT_TRUE(client->chatClient()->isLogout());
}

// Version 3 without the chat-room table, which its first step changes.
void writeFileThatCannotMigrate(const std::string& path) {
  RawSqlite file(path);
  // The row 1001 is there to be read back after the refused logins, as proof that the user's
  // messages survived.
  file.exec(
      "CREATE TABLE 'profile' (username TEXT PRIMARY KEY, token TEXT, token_savedtime INT8, "
      "rosterversion TEXT);"
      "CREATE TABLE message (msgid TEXT NOT NULL UNIQUE, msgtime INT8, msgdirection INT1, "
      "conversation TEXT NOT NULL, isread INT1, isacked INT1, isdelivered INT1, islistened "
      "INT1, status INT1, msgbody TEXT NOT NULL, msgtype INT1, bodytype INT1, servertime "
      "INT8);"
      "CREATE TABLE 'group' (groupid TEXT NOT NULL UNIQUE, groupsubject TEXT);"
      "INSERT INTO message (msgid, conversation, msgbody) VALUES ('1001', 'bob', '{}');"
      "PRAGMA user_version = 3;");
}

// A current file whose contact table's first page was overwritten.
void writeDamagedFile(const std::string& path) {
  std::size_t pageSize = 0;
  {
    // Lives in a block of its own so that the connection is closed before the file's bytes are
    // read and rewritten.
    RawSqlite file(path);
    file.exec(
        "CREATE TABLE contact (username TEXT PRIMARY KEY);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO contact SELECT 'user' || i FROM n;"
        "PRAGMA user_version = 6;");
    pageSize = static_cast<std::size_t>(file.queryInt("PRAGMA page_size;"));
  }
  std::string bytes = TempDir::readFile(path);
  // SQLite numbers pages from 1, so page 2 starts one page size into the file: with pages of 4096
  // bytes, 4096 to 8191 are overwritten. Page 1, with the header, the schema and user_version,
  // stays intact, so the damage shows only in the table.
  const std::size_t contactRoot = pageSize;  // page 2, the first table made
  // Replaces as many bytes as it removes, so the file keeps its length. 0xa5 is no b-tree page
  // type of SQLite's, so the page can't be read as part of a table.
  bytes.replace(contactRoot, pageSize, std::string(pageSize, '\xa5'));
  TempDir::writeFile(path, bytes);
}

// A file the store refuses would lose the user's messages if used: the login fails before
// any connection, the file is kept as it was, and the error's description says why, so that
// the application can tell its user a damaged file from one that cannot migrate.
TEST_F(QVClientLoginTest, ARefusedFileFailsTheLoginSaysWhyAndIsKept) {
  const struct {
    const char* user;
    void (*write)(const std::string& path);
    // What the description begins with.
    std::string description;
  } cases[] = {
      {"alice", writeFileThatCannotMigrate,
       "the migration from version 3 failed at step 3; the file is left untouched"},
      {"bob", writeDamagedFile, "the file is damaged (table contact: "},
  };
  // One client serves both cases. A failed login must leave it logged out, or bob would be refused
  // as another user instead of for his file.
  std::unique_ptr<QVClient> client = makeClient("alice");
  answerTokens();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.user);
    const std::string path = databaseFile(*client, each.user);
    each.write(path);
    const std::string written = TempDir::readFile(path);
    const std::shared_ptr<QVError> result = client->login(each.user, kPassword);
    EXPECT_EQ(result->mErrorCode, QVError::DATABASE_OPERATION_FAILED);
    // rfind() from position 0 can match only at the start, so this tests a prefix; the rest of the
    // text is left open.
    EXPECT_EQ(result->mDescription.rfind(each.description, 0), 0u) << result->mDescription;
    // The automatic login meets the same file again and must give the same reason, word for word.
    const std::shared_ptr<QVError> automatic =
        client->chatClient()->autoLogin(each.user, kPassword, false);
    EXPECT_EQ(automatic->mErrorCode, QVError::DATABASE_OPERATION_FAILED);
    EXPECT_EQ(automatic->mDescription, result->mDescription);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(client->chatClient()->isLogout());
    EXPECT_FALSE(client->chatClient()->getDatabase()->isOpen());
    // Compared inside EXPECT_TRUE, so a failure doesn't print two whole database files.
    EXPECT_TRUE(written == TempDir::readFile(path));
  }
  // Two users, each with one login() and one autoLogin().
  EXPECT_EQ(log.count("open database error"), 4u);
  RawSqlite file(databaseFile(*client, "alice"));
  EXPECT_EQ(file.queryInt("PRAGMA user_version;"), 3);
  EXPECT_EQ(file.queryColumn("SELECT msgid FROM message;"), std::vector<std::string>{"1001"});
}

// Connection 0 alone is scripted to refuse. The second login, on the same client, must open the
// database again, ask for a new token and make a second connection, hence the two counts of 2.
TEST_F(QVClientLoginTest, ARefusedLoginClosesTheDatabaseAndTheNextLoginRunsWhole) {
  // The first connection's login is refused as unauthorised; later ones pass.
  server.setScript(0, ConnectionScript().provisionAnswers({answer::provisionCode(2)}));
  std::unique_ptr<QVClient> client = makeClient("alice");
  answerTokens();
  const std::shared_ptr<QVError> refused = client->login("alice", kPassword);
  EXPECT_EQ(refused->mErrorCode, QVError::USERNAME_OR_PASSWORD_WRONG) << refused->mDescription;
  EXPECT_FALSE(client->chatClient()->getDatabase()->isOpen());
  EXPECT_TRUE(client->chatClient()->isLogout());

  const std::shared_ptr<QVError> again = client->login("alice", kPassword);
  ASSERT_EQ(again->mErrorCode, QVError::NO_ERROR) << again->mDescription;
  EXPECT_TRUE(client->chatClient()->getDatabase()->isOpen());
  EXPECT_EQ(tokenRequests(), 2u);
  EXPECT_EQ(server.connectionCount(), 2);
}

// The client's folder is alice's while the account is bob's: creating an account neither needs nor
// starts a session. No token answer is set up, and the single request recorded is the POST itself.
TEST_F(QVClientLoginTest, AnAccountIsCreatedOverRestWithoutALogin) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  rest.answer("POST", "/org/app/users",
              FakeHttpAnswer::ok("{\"entities\":[{\"username\":\"bob\"}]}", "application/json"));
  EXPECT_EQ(client->createAccount("bob", "pw-b")->mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(rest.requestCount(), 1u);
  EXPECT_EQ(rest.lastRequest().path, "/org/app/users");
  EXPECT_TRUE(client->chatClient()->isLogout());
  EXPECT_EQ(server.connectionCount(), 0);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
