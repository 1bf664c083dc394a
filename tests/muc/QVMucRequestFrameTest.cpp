// The request frame of the group and chat-room REST worker against fake REST servers: the
// address and header line, the mapping of failed answers, the token refresh and the move to
// the next host, driven through the specification request.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "MucRestFixture.h"
#include "QVConstants.h"
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {
namespace {

// Sends specification requests through the group or chat-room worker to local HTTP servers, then
// checks what arrived there and which QVError came back. Answers have to be scripted before
// fetch() is called, because it returns only once the request has ended. Attempts that fail below
// HTTP leave no record on a server, so the transport tests count retCode lines in the log instead.
// The last tests call processGeneralRESTResponseError, checkRetry and getUrlAppendMultiResource
// directly, passing the retry flag, address, description and attempt count from step to step.
class QVMucRequestFrameTest : public MucRestFixture {
 protected:
  // Runs the specification request of `id` in the given worker.
  QVError fetch(bool chatroom, const std::string& id) {
    // Both branches are wrapped in the base pointer so that the conditional expression has a
    // single type. The local also keeps the object alive while the worker uses its mPrivate.
    auto muc = chatroom ? std::shared_ptr<QVMuc>(creator.createChatroomWithId(id))
                        : std::shared_ptr<QVMuc>(creator.createGroupWithId(id));
    QVError error;
    // If the creator returns no object, the worker gets a null state and reports ILLEGAL_ARGUMENT
    // without sending.
    worker(chatroom).fetchMucSpecification(muc ? muc->mPrivate : nullptr, error);
    return error;
  }
  QVError fetch(bool chatroom) { return fetch(chatroom, "g1"); }
  size_t logLinesWith(const std::string& text) {
    size_t count = 0;
    // The comparison adds 0 or 1, so a line that holds the text twice still counts once. Lines
    // logged earlier in the same test count too.
    for (const std::string& line : log.texts()) count += line.find(text) != std::string::npos;
    return count;
  }
};

// --- Address and header ---

TEST_F(QVMucRequestFrameTest, TheIdIsOneEncodedSegmentFollowedByVersionAndResource) {
  // The answer is registered under the encoded path without the query, while the recorded target
  // below includes the query. The slash becomes %2F and the space %20, so the id cannot split into
  // two segments; the body carries it unencoded.
  rest.answer("GET", "/org/app/chatgroups/g%2F1%20x", FakeHttpAnswer::ok(specification("g/1 x")));
  EXPECT_EQ(fetch(false, "g/1 x").mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/org/app/chatgroups/g%2F1%20x?version=v3&resource=r1");
  EXPECT_EQ(sent.body, "");
}

TEST_F(QVMucRequestFrameTest, TheResourceIsEncodedAndLeftOutWhenThereIsNone) {
  // Left unencoded, the ampersand would end the resource value at "r" and start another parameter
  // named "1".
  manager->setDeviceResource("r&1");
  // No answer is scripted and the returned error is ignored: only the recorded address matters
  // here.
  fetch(false);
  EXPECT_EQ(rest.lastRequest().target, "/org/app/chatgroups/g1?version=v3&resource=r%261");
  // An empty resource drops the whole parameter, not just its value, so the address ends after the
  // version.
  manager->setDeviceResource("");
  fetch(false);
  EXPECT_EQ(rest.lastRequest().target, "/org/app/chatgroups/g1?version=v3");
}

TEST_F(QVMucRequestFrameTest, ARoomWorkerAddressesChatrooms) {
  fetch(true);
  EXPECT_EQ(rest.lastRequest().target, "/org/app/chatrooms/g1?version=v3&resource=r1");
}

TEST_F(QVMucRequestFrameTest, TheOnlyHeaderLineOfOursCarriesTheTokenAndTheLogDoesNot) {
  rest.answer("GET", "/org/app/chatgroups/g1", FakeHttpAnswer::ok(specification("g1")));
  fetch(false);
  const FakeHttpRecord sent = rest.lastRequest();
  // The position may be 0, hence the comparison with "at least". The expected line has no space
  // after the colon.
  EXPECT_GE(sent.indexOfHeaderLine("Authorization:Bearer t1"), 0);
  // This line proves that the request was logged at all; with an empty log the loop below would
  // pass without checking anything.
  EXPECT_TRUE(log.contains("fetchMucSpecification:: retCode: 200"));
  // The search is for a bare substring, so an id or resource that happens to contain "t1", such as
  // "chat1", would fail this test without any token in the log.
  for (const std::string& line : log.texts()) {
    EXPECT_EQ(line.find("t1"), std::string::npos) << line;
    EXPECT_EQ(line.find("Bearer"), std::string::npos) << line;
  }
}

TEST_F(QVMucRequestFrameTest, AStateWithoutAnIdIsRefusedBeforeSending) {
  for (const bool chatroom : {false, true}) {
    QVError error;
    // One chat-room object with an empty id serves both workers, as the call takes only its state.
    QVChatroom empty("");
    worker(chatroom).fetchMucSpecification(empty.mPrivate, error);
    EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(error.mDescription, "Illegal argument");
    worker(chatroom).fetchMucSpecification(nullptr, error);
    EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  }
  // The count is read after the loop and so covers all four calls, two for each worker.
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVMucRequestFrameTest, WithoutARestServerNothingIsSent) {
  // With this setting off the worker finds no host, so the request ends before its first attempt
  // and the error comes from the worker itself, not from a status.
  configs->privateConfigs()->setEnableDns(false);
  const QVError error = fetch(false);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_TRUE(log.contains("fetchMucSpecification:: no REST server to send to"));
  EXPECT_EQ(rest.requestCount(), 0u);
}

// --- Failed answers ---

TEST_F(QVMucRequestFrameTest, EachFailedAnswerMapsToItsCode) {
  const std::string limit = ERROR_TEXT_EXCEED_SERVICE_LIMIT;
  // The two codes differ where groups and rooms have their own error, such as 603 and 703 for a
  // missing permission; a shared error has the same number twice.
  struct Case {
    const char* name;
    int status;
    std::string body;
    int groupCode;
    int roomCode;
    // Empty: the code's table message.
    std::string description;
  };
  // Several rows differ only in the text, which can outweigh the status: a 500 whose description
  // contains group_authorization gives 603 or 703, any other 500 here gives 303. A 403 falls back
  // to 604 or 704 only when no known text matches. Matching is case-sensitive, so
  // "Illegal_argument" is not the known 400 error and ends as 303. A 404 needs no readable body,
  // and a description that is a number is ignored in favour of the table message.
  const std::vector<Case> cases = {
      {"no permission", 403, R"({"error_description":"you have no permission to do this"})",
       603, 703, "you have no permission to do this"},
      {"authorization text", 500, R"({"error_description":"x group_authorization y"})", 603,
       703, "x group_authorization y"},
      {"announcement too long", 403,
       R"({"error":"announce info length exceeds limit!","error_description":"too long"})", 205,
       205, "too long"},
      {"already in group", 403, R"({"error_description":"user bob already in group g1"})", 601,
       601, "user bob already in group g1"},
      {"other 403", 403, R"({"error":"forbidden"})", 604, 704, ""},
      {"plan limit", 429, R"({"error_description":")" + limit + R"("})", 4, 4, limit},
      {"other 429", 429, R"({"error_description":"slow down"})", 303, 303, "slow down"},
      {"illegal argument", 400, R"({"error":"illegal_argument"})", 600, 700, ""},
      {"other 400", 400, R"({"error":"Illegal_argument"})", 303, 303, ""},
      {"not found", 404, "not json", 600, 700, ""},
      {"too large", 413, "", 405, 405, ""},
      {"busy", 503, "<html>busy</html>", 302, 302, ""},
      {"server error", 500, R"({"error":"internal","error_description":7})", 303, 303, ""},
  };
  for (const Case& c : cases) {
    for (const bool chatroom : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (chatroom ? " in a room worker" : ""));
      // Clearing the records keeps the request count below per case and per worker.
      rest.clearRequests();
      rest.answer("GET", collection(chatroom) + "g1", FakeHttpAnswer::withStatus(c.status, c.body));
      const QVError error = fetch(chatroom);
      const int code = chatroom ? c.roomCode : c.groupCode;
      EXPECT_EQ(error.mErrorCode, code);
      // The server's description replaces the table message when there is one. For the 404 row in
      // a group the expected text is therefore whatever QVError(600) carries.
      EXPECT_EQ(error.mDescription,
                c.description.empty() ? QVError(code).mDescription : c.description);
      // One request means that none of these statuses leads to a retry or a token refresh, not
      // even the 503.
      EXPECT_EQ(rest.requestCount(), 1u);
    }
  }
  // The body is logged as received, even when it is not JSON.
  EXPECT_TRUE(log.contains("processGeneralRESTResponseError:: retCode: 503 response: "
                           "<html>busy</html>"));
}

TEST_F(QVMucRequestFrameTest, AnExpiredTokenIsRefreshedOnceAndTheRequestRepeated) {
  // The two answers are served in order: the first attempt gets the 401, the repeated one the
  // specification.
  rest.answer("GET", "/org/app/chatgroups/g1",
              {FakeHttpAnswer::withStatus(401, R"({"error_description":"token expired"})"),
               FakeHttpAnswer::ok(specification("g1"))});
  const QVError error = fetch(false);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The first attempt's description is gone with the retry.
  EXPECT_EQ(error.mDescription, "No error");
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
  const std::vector<FakeHttpRecord> sent = rest.requests();
  // The token request goes to the same fake server, so the sequence is the fetch with t1, the
  // token request and the fetch with t2.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_GE(sent[0].indexOfHeaderLine("Authorization:Bearer t1"), 0);
  EXPECT_EQ(sent[1].path, kTokenPath);
  EXPECT_EQ(sent[2].target, sent[0].target);
  EXPECT_GE(sent[2].indexOfHeaderLine("Authorization:Bearer t2"), 0);
}

TEST_F(QVMucRequestFrameTest, ASecond401EndsWithWrongCredentials) {
  // A single scripted answer is served again for each request, so the attempt with the new token
  // fails as well.
  rest.answer("GET", "/org/app/chatgroups/g1", FakeHttpAnswer::withStatus(401));
  const QVError error = fetch(false);
  EXPECT_EQ(error.mErrorCode, QVError::USERNAME_OR_PASSWORD_WRONG);
  // Two attempts with one refresh between them are the limit; without it, a server that rejects
  // each new token would keep the request going forever.
  EXPECT_EQ(requestsTo("/org/app/chatgroups/g1"), 2u);
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
}

TEST_F(QVMucRequestFrameTest, APermissionTextIn401RefreshesNothing) {
  for (const bool chatroom : {false, true}) {
    rest.clearRequests();
    // The permission text is decisive even in a 401. A new token would not change the user's
    // rights, so the code is the one a 403 with a permission text gives.
    rest.answer("GET", collection(chatroom) + "g1",
                FakeHttpAnswer::withStatus(401, R"({"error_description":"group_authorization"})"));
    EXPECT_EQ(fetch(chatroom).mErrorCode, chatroom ? 703 : 603);
    // Token requests would be counted here too, so a count of 1 also rules out a refresh.
    EXPECT_EQ(rest.requestCount(), 1u);
  }
}

// --- Transport failures ---

TEST_F(QVMucRequestFrameTest, ARefusedSecureHostMovesTheRequestToTheNextHost) {
  // The list says https, the server speaks plain HTTP: the handshake fails (-5).
  FakeHttpServer second;
  second.answer("GET", "/org/app/chatgroups/g1", FakeHttpAnswer::ok(specification("g1")));
  // The order of the list matters: the host that fails must come first, or the request would
  // succeed without moving.
  loadRestServers({restHost(rest, "https"), restHost(second)});
  EXPECT_EQ(fetch(false).mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(second.requestCount(), 1u);
  // Only the host part changes with the move; path, query and token stay those of the first
  // attempt.
  EXPECT_EQ(second.lastRequest().target, "/org/app/chatgroups/g1?version=v3&resource=r1");
  EXPECT_GE(second.lastRequest().indexOfHeaderLine("Authorization:Bearer t1"), 0);
  // The failing host is tried once, not repeated, before the next one is taken.
  EXPECT_EQ(logLinesWith("fetchMucSpecification:: retCode: -5"), 1u);
}

TEST_F(QVMucRequestFrameTest, ARefusedSecureHostWithoutANextOneEndsAfterOneAttempt) {
  loadRestServers({restHost(rest, "https")});
  // Past its only entry the list is downloaded again, and that download fails: no next host.
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(500));
  EXPECT_EQ(fetch(false).mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // The text stops before the number and so matches the line of any attempt, whatever its result.
  EXPECT_EQ(logLinesWith("fetchMucSpecification:: retCode: "), 1u);
}

TEST_F(QVMucRequestFrameTest, ARefusedConnectionEndsAfterOneAttempt) {
  FakeHttpServer second;
  // A usable second host is listed on purpose: unlike the failed handshake (-5), a refused
  // connection (-3) does not move the request there.
  loadRestServers({hostJson("127.0.0.1", refusing.port(), "http"), restHost(second)});
  EXPECT_EQ(fetch(false).mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_EQ(logLinesWith("fetchMucSpecification:: retCode: -3"), 1u);
  // Together with the line above this shows that the -3 attempt was the only one.
  EXPECT_EQ(logLinesWith("fetchMucSpecification:: retCode: "), 1u);
  EXPECT_EQ(second.requestCount(), 0u);
}

TEST_F(QVMucRequestFrameTest, ATimedOutTransferIsAnUnknownError) {
  QVHttpRequest::TestOverrides overrides;
  overrides.timeoutMs = 200;
  // This object has to stay in scope until fetch() has returned, or the short limit would not
  // apply to the transfer.
  ScopedHttpTestOverrides shortTransfers(overrides);
  // The answer is held back for 30 seconds against a limit of 200 ms, so the transfer ends by
  // timeout (-4) long before any byte of it is due.
  rest.answer("GET", "/org/app/chatgroups/g1",
              FakeHttpAnswer::ok(specification("g1")).delayed(std::chrono::seconds(30)));
  EXPECT_EQ(fetch(false).mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(logLinesWith("fetchMucSpecification:: retCode: -4"), 1u);
  EXPECT_EQ(logLinesWith("fetchMucSpecification:: retCode: "), 1u);
}

// --- The frame's steps, with results no real server produces ---

TEST_F(QVMucRequestFrameTest, AnUnreadyTransferIsTriedOnceMoreOnTheSameAddress) {
  // The flag is passed in and out. It goes in as false and comes back true for the first -6;
  // handed back as true, it comes out false for the second, which is what stops the repetition.
  bool retry = false;
  std::string newBaseUrl;
  std::string description = "kept";
  EXPECT_EQ(groups->processGeneralRESTResponseError(-6, "", retry, newBaseUrl, description),
            QVError::SERVER_NOT_REACHABLE);
  EXPECT_TRUE(retry);
  // An empty base address stands for "same host"; checkRetry below then leaves the address alone.
  EXPECT_EQ(newBaseUrl, "");
  EXPECT_EQ(description, "kept");

  std::string url = rest.url("/org/app/chatgroups/g1?version=v3");
  const std::string before = url;
  int attempts = 0;
  groups->checkRetry(retry, QVError::SERVER_NOT_REACHABLE, url, newBaseUrl,
                     "/chatgroups/g1?version=v3", description, attempts);
  EXPECT_EQ(url, before);
  // The description is cleared for the new attempt, so that text from a failed one cannot end up
  // in the final result.
  EXPECT_EQ(description, "");
  EXPECT_EQ(attempts, 1);

  // A second one ends the request.
  EXPECT_EQ(groups->processGeneralRESTResponseError(-6, "", retry, newBaseUrl, description),
            QVError::SERVER_NOT_REACHABLE);
  EXPECT_FALSE(retry);
}

TEST_F(QVMucRequestFrameTest, ARetryOnANewHostKeepsPathAndQuery) {
  std::string url = "http://old/org/app/chatgroups/g1?version=v3&resource=r1";
  std::string description = "first";
  int attempts = 1;
  // The new address is the new base followed directly by the given path and query, so the base
  // must not end in a slash. Nothing of the old address is kept.
  groups->checkRetry(true, QVError::SERVER_NOT_REACHABLE, url, "http://new/org/app",
                     "/chatgroups/g1?version=v3&resource=r1", description, attempts);
  EXPECT_EQ(url, "http://new/org/app/chatgroups/g1?version=v3&resource=r1");
  EXPECT_EQ(attempts, 2);
  // Without a retry nothing but the count changes.
  groups->checkRetry(false, QVError::SERVER_NOT_REACHABLE, url, "http://other", "/x",
                     description, attempts);
  EXPECT_EQ(url, "http://new/org/app/chatgroups/g1?version=v3&resource=r1");
  EXPECT_EQ(attempts, 3);
}

TEST_F(QVMucRequestFrameTest, OtherTransportFailuresAreUnknownErrors) {
  for (const long status : {-1L, -2L, -4L}) {
    // Starting from true shows that the call itself resets the flag; starting from false, an
    // untouched flag would pass as well.
    bool retry = true;
    std::string newBaseUrl;
    std::string description;
    EXPECT_EQ(groups->processGeneralRESTResponseError(status, "", retry, newBaseUrl,
                                                      description),
              QVError::SERVER_UNKNOWN_ERROR)
        << status;
    EXPECT_FALSE(retry);
  }
}

TEST_F(QVMucRequestFrameTest, TheResourceSuffixFollowsTheGivenAddress) {
  // The given address already has a query, so the resource is joined with an ampersand.
  EXPECT_EQ(groups->getUrlAppendMultiResource("/a?version=v3"), "/a?version=v3&resource=r1");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
