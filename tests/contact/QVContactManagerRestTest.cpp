// The contact manager's two REST reads against a fake REST server, with a session logged in
// to a fake message server: the addresses and the header line, the versioned contact list
// and what it leaves in the database (read with the SQLite C API) and in memory, and how
// each answer ends a read.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ContactFixture.h"
#include "RefusingPort.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Holds the path without the query. The fake server matches its answers on this part, while the
// target it records also has "?version=".
constexpr const char* kRosterPath = "/org/app/users/alice/rosters/";
constexpr const char* kBlocksPath = "/org/app/users/alice/blocks/users";

FakeHttpAnswer json(const std::string& body) { return FakeHttpAnswer::ok(body, "application/json"); }
// roster is put in as raw JSON, so that a test can pass mixed arrays such as ["a",7]; version is
// always written as a string.
FakeHttpAnswer rosterAnswer(const std::string& roster, const std::string& version) {
  return json("{\"data\":{\"roster\":" + roster + ",\"version\":\"" + version + "\"}}");
}

// The tests of failing reads use the two helpers as a pair: one puts known names in the tables and
// in memory, the other checks that a read has left them all alone.
class QVContactManagerRestTest : public ContactFixture {
 protected:
  // The contacts x and y stored and loaded, version v1; the block list z.
  void storeKnownLists() {
    storeContacts({"x", "y"});
    storeVersion("v1");
    RawSqlite(dbFile()).exec("INSERT INTO blacklist (username) VALUES ('z')");
    QVError error;
    // Checks the start state and also loads it: from here on the manager holds both lists in
    // memory as well as in the tables.
    ASSERT_EQ(contacts->getContactsFromDB(error), (Names{"x", "y"}));
    ASSERT_EQ(contacts->getBlackListFromDB(error), Names{"z"});
  }
  // Looks at the tables, the version and both memory lists, because a failed read that changed
  // just one of them would leave the manager at odds with its database.
  void expectKnownListsKept() {
    QVError error;
    EXPECT_EQ(contactRows(), (Names{"x", "y"}));
    EXPECT_EQ(storedVersion(), "v1");
    EXPECT_EQ(blockRows(), Names{"z"});
    EXPECT_EQ(contacts->allContacts(error), (Names{"x", "y"}));
    EXPECT_EQ(contacts->blacklist(error), Names{"z"});
  }
};

// The request carries the version from the database, so that it can be compared with the server's.
// The answer has a new one, so its list takes the place of the old names in the table and in
// memory.
TEST_F(QVContactManagerRestTest, TheStoredVersionGoesWithTheRequestAndTheNewListReplacesTheOld) {
  storeContacts({"old"});
  storeVersion("v1");
  rest.answer("GET", kRosterPath, rosterAnswer("[\"a\",\"b\",\"\",7]", "v2"));
  QVError error;
  const Names result = contacts->getContactsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // Of the four elements, the empty string and the number 7 are dropped and do not fail the read.
  EXPECT_EQ(result, (Names{"a", "b"}));
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/org/app/users/alice/rosters/?version=v1");
  // A result of 0 or more means that the line was sent. "t" is the token that the login fetched.
  EXPECT_GE(sent.indexOfHeaderLine("Authorization:Bearer t"), 0);
  EXPECT_EQ(contactRows(), (Names{"a", "b"}));
  EXPECT_EQ(storedVersion(), "v2");
  EXPECT_EQ(contacts->allContacts(error), (Names{"a", "b"}));
  // Every element counts, strings or not.
  EXPECT_TRUE(log.contains("time spent on loading contacts size :4 with time spent : "));
  EXPECT_TRUE(log.contains("getContactsFromServer response: {\"data\""));
}

// What counts is the version, not the list: the answer names "ignored", but its version is the
// stored "v1", so the names already in the database are the result.
TEST_F(QVContactManagerRestTest, TheSameVersionAgainLeavesTheTableAndAnswersTheKnownList) {
  storeContacts({"x", "y"});
  storeVersion("v1");
  rest.answer("GET", kRosterPath, rosterAnswer("[\"ignored\"]", "v1"));
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), (Names{"x", "y"}));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(contactRows(), (Names{"x", "y"}));
  EXPECT_EQ(storedVersion(), "v1");
}

// An empty list under a new version is a real answer and must clear the table; it is not to be
// taken for a missing list.
TEST_F(QVContactManagerRestTest, ANewVersionWithAnEmptyListEmptiesTheTable) {
  storeContacts({"x"});
  storeVersion("v1");
  rest.answer("GET", kRosterPath, rosterAnswer("[]", "v2"));
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(contactRows(), Names{});
  EXPECT_EQ(storedVersion(), "v2");
  EXPECT_EQ(contacts->allContacts(error), Names{});
}

// "a", "b", "a" comes to a and b: the second "a" must neither fail the storing nor appear twice in
// the result.
TEST_F(QVContactManagerRestTest, ANameTheServerListsTwiceIsKeptOnce) {
  rest.answer("GET", kRosterPath, rosterAnswer("[\"a\",\"b\",\"a\"]", "v2"));
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), (Names{"a", "b"}));
  EXPECT_EQ(contactRows(), (Names{"a", "b"}));
}

TEST_F(QVContactManagerRestTest, TheUserAndTheVersionAreEncoded) {
  // Only the configuration manager's user name changes. The open database is still that of alice,
  // so the version stored next is the one the request carries.
  manager->setUserName("al ice");
  storeVersion("v&x=1");
  rest.answer("GET", "/org/app/users/al%20ice/rosters/", rosterAnswer("[]", "v2"));
  rest.answer("GET", "/org/app/users/al%20ice/blocks/users", json("{\"data\":[]}"));
  QVError error;
  contacts->getContactsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  contacts->getBlackListFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  const std::vector<FakeHttpRecord> sent = rest.requests();
  ASSERT_EQ(sent.size(), 2u);
  // The space becomes %20, "&" becomes %26 and "=" becomes %3D. Left as it is, the "&" in "v&x=1"
  // would end the version and start a second parameter.
  EXPECT_EQ(sent[0].target, "/org/app/users/al%20ice/rosters/?version=v%26x%3D1");
  EXPECT_EQ(sent[1].target, "/org/app/users/al%20ice/blocks/users");
}

// The block list has no version, so each successful read replaces the whole table, and the stored
// name "old" goes.
TEST_F(QVContactManagerRestTest, TheBlockListReplacesTheStoredOne) {
  RawSqlite(dbFile()).exec("INSERT INTO blacklist (username) VALUES ('old')");
  rest.answer("GET", kBlocksPath, json("{\"data\":[\"m\",\"\",3,\"n\"]}"));
  QVError error;
  // As in the contact list, the empty string and the number 3 are left out without failing the
  // read.
  EXPECT_EQ(contacts->getBlackListFromServer(error), (Names{"m", "n"}));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(rest.requestCount(), 1u);
  EXPECT_EQ(rest.lastRequest().target, kBlocksPath);
  EXPECT_GE(rest.lastRequest().indexOfHeaderLine("Authorization:Bearer t"), 0);
  EXPECT_EQ(blockRows(), (Names{"m", "n"}));
  EXPECT_EQ(contacts->blacklist(error), (Names{"m", "n"}));
  // An empty list empties the table.
  rest.answer("GET", kBlocksPath, json("{\"data\":[]}"));
  EXPECT_EQ(contacts->getBlackListFromServer(error), Names{});
  // No version can mark an empty block list as new, so the empty array alone has to clear the
  // rows.
  EXPECT_EQ(blockRows(), Names{});
}

TEST_F(QVContactManagerRestTest, AListThatCannotBeStoredIsReportedAndLeavesTheOneThatWas) {
  storeKnownLists();
  // The triggers make SQLite abort every insert into the two tables. The download then succeeds
  // and only the storing fails, which no answer of the server could bring about.
  for (const char* table : {"contact", "blacklist"}) {
    RawSqlite(dbFile()).exec(std::string("CREATE TRIGGER refuse_") + table +
                             " BEFORE INSERT ON " + table +
                             " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  rest.answer("GET", kRosterPath, rosterAnswer("[\"a\"]", "v2"));
  rest.answer("GET", kBlocksPath, json("{\"data\":[\"m\"]}"));
  QVError contactsError;
  // The names that were downloaded are not returned when they could not be stored; the caller gets
  // an empty list and the database error.
  EXPECT_EQ(contacts->getContactsFromServer(contactsError), Names{});
  EXPECT_EQ(contactsError.mErrorCode, QVError::DATABASE_OPERATION_FAILED);
  QVError blocksError;
  EXPECT_EQ(contacts->getBlackListFromServer(blocksError), Names{});
  EXPECT_EQ(blocksError.mErrorCode, QVError::DATABASE_OPERATION_FAILED);
  // The old rows are still there although their replacement had begun, and neither "v2" nor the
  // new names have reached the database or the memory.
  expectKnownListsKept();
  EXPECT_TRUE(log.contains("getContactsFromServer: the list could not be stored"));
  EXPECT_TRUE(log.contains("getBlackListFromServer: the list could not be stored"));
}

// --- How each answer ends a read ---

enum class Read { CONTACTS, BLOCKS };

struct Outcome {
  const char* name;
  std::vector<FakeHttpAnswer> answers;  // the good answer of the read follows with `thenGood`
  // Adds the read's own good answer after the listed ones, since its form differs between contacts
  // and block list.
  bool thenGood;
  // The expected error code as a number; 0 stands for success.
  int code;
  // Requests to the address of the read itself; token requests are counted apart in tokenFetches.
  size_t requests;
  size_t tokenFetches;
  // Set for bodies that are judged differently by the two reads. An array under "data", for
  // example, is wrong for contacts but is just what the block list needs.
  bool contactsOnly;
};

// Both reads go through the same table. After each case the known lists are checked again, so
// every case starts from the same state without storing it anew.
TEST_F(QVContactManagerRestTest, EachAnswerEndsAReadWithItsCodeAndAFailureKeepsWhatWasKnown) {
  // Only a 401 is tried again, and only once, with a newly fetched token: "401, then 200" takes
  // two requests and one token and ends with 0, while "401 twice" takes the same and ends with
  // 202. The other answers end the read after one request.
  const std::vector<Outcome> cases = {
      {"401, then 200", {FakeHttpAnswer::withStatus(401)}, true, 0, 2, 1, false},
      {"401 twice", {FakeHttpAnswer::withStatus(401)}, false, 202, 2, 1, false},
      {"404", {FakeHttpAnswer::withStatus(404)}, false, 204, 1, 0, false},
      {"500", {FakeHttpAnswer::withStatus(500)}, false, 303, 1, 0, false},
      {"200, no JSON", {FakeHttpAnswer::ok("oops")}, false, 303, 1, 0, false},
      {"200, data a string", {json("{\"data\":\"a\"}")}, false, 303, 1, 0, false},
      {"200, no data", {json("{\"roster\":[]}")}, false, 303, 1, 0, false},
      {"200, data an array", {json("{\"data\":[\"a\"]}")}, false, 303, 1, 0, true},
      {"200, version a number", {json("{\"data\":{\"roster\":[],\"version\":2}}")}, false, 303,
       1, 0, true},
      {"200, roster an object", {json("{\"data\":{\"roster\":{},\"version\":\"v2\"}}")}, false,
       303, 1, 0, true},
  };
  storeKnownLists();
  for (const Read read : {Read::CONTACTS, Read::BLOCKS}) {
    const bool contactsRead = read == Read::CONTACTS;
    const std::string path = contactsRead ? kRosterPath : kBlocksPath;
    // The good answer repeats the known names. For contacts it has the new version "v1x", so the
    // list really is stored, yet only the version has to be put back afterwards.
    const FakeHttpAnswer good =
        contactsRead ? rosterAnswer("[\"x\",\"y\"]", "v1x") : json("{\"data\":[\"z\"]}");
    for (const Outcome& c : cases) {
      if (c.contactsOnly && !contactsRead) continue;
      SCOPED_TRACE(std::string(contactsRead ? "contacts, " : "block list, ") + c.name);
      std::vector<FakeHttpAnswer> answers = c.answers;
      if (c.thenGood) answers.push_back(good);
      rest.answer("GET", path, answers);
      // Starts the counts of this case at zero, both for the read's address and for the token's.
      rest.clearRequests();
      QVError error;
      const Names result =
          contactsRead ? contacts->getContactsFromServer(error) : contacts->getBlackListFromServer(error);
      EXPECT_EQ(error.mErrorCode, c.code);
      // For a failure that the server answered with, the description is the standard text of the
      // code.
      EXPECT_EQ(error.mDescription, QVError(c.code, "").mDescription);
      EXPECT_EQ(requestsTo(path), c.requests);
      EXPECT_EQ(requestsTo(kTokenPath), c.tokenFetches);
      if (c.code != 0) {
        EXPECT_EQ(result, Names{});
      }
      if (c.thenGood) {
        const std::vector<FakeHttpRecord> sent = rest.requests();
        ASSERT_EQ(sent.size(), 3u);  // the read, the token, the read again
        // The repeated request must carry the new token "t2"; with the old "t" it would only be
        // refused again.
        EXPECT_GE(sent[2].indexOfHeaderLine("Authorization:Bearer t2"), 0);
        // Back to what the test knows, version included.
        storeVersion("v1");
      }
      // Also runs after the successful case, whose names are the known ones and whose version has
      // just been put back.
      expectKnownListsKept();
    }
  }
}

// A log line has to help with a failed read, so it gives the status and the body; the token and
// the password must appear nowhere in the log.
TEST_F(QVContactManagerRestTest, AFailureLineNamesTheStatusAndTheBodyButNoToken) {
  rest.answer("GET", kRosterPath, FakeHttpAnswer::withStatus(500, "busy"));
  rest.answer("GET", kBlocksPath, FakeHttpAnswer::withStatus(503, "later"));
  QVError error;
  contacts->getContactsFromServer(error);
  contacts->getBlackListFromServer(error);
  EXPECT_TRUE(log.contains("getContactsFromServer ret: 500 response: busy"));
  EXPECT_TRUE(log.contains("getBlackListFromServer ret: 503 response: later"));
  EXPECT_EQ(log.count("Bearer"), 0u);
  EXPECT_EQ(log.count(kPassword), 0u);
}

TEST_F(QVContactManagerRestTest, ARefusedSecureHostIsLeftForTheNextRestHost) {
  // The list says https, the server speaks plain HTTP: the handshake fails (-5).
  FakeHttpServer second;
  second.answer("GET", kRosterPath, rosterAnswer("[\"a\"]", "v2"));
  // The order matters: the host that cannot complete the handshake comes first, so the read
  // succeeds only if it moves on to the second.
  loadRestServers({restHost(rest, "https"), restHost(second)});
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), Names{"a"});
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(second.requestCount(), 1u);
  // Nothing was stored before, so the version is sent empty; the parameter itself is not left out.
  EXPECT_EQ(second.lastRequest().target, "/org/app/users/alice/rosters/?version=");
  EXPECT_GE(second.lastRequest().indexOfHeaderLine("Authorization:Bearer t"), 0);
  EXPECT_EQ(contactRows(), Names{"a"});
}

TEST_F(QVContactManagerRestTest, ARefusedSecureHostWithoutANextOneFailsAfterOneRequest) {
  storeKnownLists();
  loadRestServers({restHost(rest, "https")});
  // Past its only entry the list is downloaded again, and that download fails.
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(500));
  // Loading the server list may already have logged such lines, so the check below counts from
  // here.
  const size_t failedTransfers = log.count("Http error code: ");
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // The transfer's own text, not the table's.
  EXPECT_FALSE(error.mDescription.empty());
  EXPECT_NE(error.mDescription, QVError(QVError::SERVER_NOT_REACHABLE, "").mDescription);
  // Exactly one more failed transfer: with no other host to go to, the same one is not tried
  // again.
  EXPECT_EQ(log.count("Http error code: "), failedTransfers + 1);
  expectKnownListsKept();
}

TEST_F(QVContactManagerRestTest, ARefusedConnectionFailsAtOnceWithTheTransfersText) {
  // Gives a port on which connections are refused, so the failure comes from the connection itself
  // and not from an answer.
  RefusingPort refusing;
  loadRestServers({hostJson("127.0.0.1", refusing.port(), "http")});
  QVError error;
  EXPECT_EQ(contacts->getBlackListFromServer(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_NE(error.mDescription, QVError(QVError::SERVER_NOT_REACHABLE, "").mDescription);
  // The line appears once, so a refused connection is not tried again.
  EXPECT_EQ(log.count("getBlackListFromServer ret: -3"), 1u);
}

TEST_F(QVContactManagerRestTest, WithoutARestServerNothingIsSent) {
  storeKnownLists();
  // Leaves the reads without any REST host to choose.
  configs->privateConfigs()->setEnableDns(false);
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(contacts->getBlackListFromServer(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  // Both reads failed before sending, so the server that is still running has seen no request.
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(log.contains("getContactsFromServer:: no REST server to send to"));
  expectKnownListsKept();
}

TEST_F(QVContactManagerRestTest, AChangeOfLoginUserDuringTheReadEndsItWithoutStoringAnything) {
  storeKnownLists();
  // The answer is let go once the login user has changed.
  rest.answer("GET", kRosterPath, rosterAnswer("[\"a\"]", "v2").delayed(std::chrono::seconds(60)));
  std::thread change([&] {
    // The name must change while the read is under way. Changed before the request arrived, it
    // would be a read for bob from the start.
    EXPECT_TRUE(eventually([&] { return requestsTo(kRosterPath) == 1; }));
    manager->setUserName("bob");
    rest.releaseDelays();
  });
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), Names{});
  // Joined first, so that the other thread is done with the user name before the test sets it
  // back.
  change.join();
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  EXPECT_TRUE(log.contains("getContactsFromServer but user changed: alice"));
  // Back to alice, so that the known lists are checked under the user they belong to.
  manager->setUserName(kUser);
  expectKnownListsKept();
}

// After a logout the two server reads and the local one all end with USER_NOT_LOGGED_IN. The local
// read gives no names either, and no request is made.
TEST_F(QVContactManagerRestTest, LoggedOutNothingIsSent) {
  session->logout();
  QVError error;
  EXPECT_EQ(contacts->getContactsFromServer(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(contacts->getBlackListFromServer(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(contacts->allContacts(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(rest.requestCount(), 0u);
}

// --- Memory and the database ---

TEST_F(QVContactManagerRestTest, TheFirstLocalReadLoadsTheDatabaseAndLaterOnesTheMemory) {
  storeContacts({"x"});
  QVError error;
  EXPECT_EQ(contacts->allContacts(error), Names{"x"});
  // Added past the manager, so the next read tells where its names come from: "y" missing means
  // memory, "y" present means the database.
  storeContacts({"y"});
  EXPECT_EQ(contacts->allContacts(error), Names{"x"});
  // Asking for the database by name always reads it again and brings the memory up to date.
  EXPECT_EQ(contacts->getContactsFromDB(error), (Names{"x", "y"}));
  // A logout forgets both lists: the next read starts from the database again.
  contacts->onDestroy();
  storeContacts({"z"});
  // "z" was stored after the lists were forgotten, so finding it shows that this read went to the
  // database.
  EXPECT_EQ(contacts->allContacts(error), (Names{"x", "y", "z"}));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
