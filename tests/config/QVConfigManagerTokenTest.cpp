// The token request, its outcomes and host rotation, and the token cache: memory, then the
// database, then a fresh request.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "QVHttpRequest.h"
#include "RestFixture.h"
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {
namespace {

// Runs the manager's token calls against a fake REST server and a real token table. A test first
// sets the fake's answers, the cache or the saved row, then calls the manager, then checks the
// returned code, the number of requests and what was cached or saved. Time comes from the settable
// clock, so a token can be made old without waiting. Some tests load a longer server list to see
// which host is asked.
class QVConfigManagerTokenTest : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    loadRestServers({restHost(rest)});
  }
  // Writes the row behind the manager's back, so its cache still knows nothing of it. The ASSERT
  // leaves only this helper: a failed save marks the test as failed, but its body runs on.
  void saveTokenRow(const std::string& token, long long savedTime) {
    ASSERT_TRUE(database->saveToken(kUser, token, savedTime));
  }
};

// --- The request and its outcomes ---

TEST_F(QVConfigManagerTokenTest, TheTokenRequestPostsThePasswordGrantAsJson) {
  rest.answer("POST", kTokenPath, tokenAnswer("tok-1"));
  std::string token;
  EXPECT_EQ(manager->fetchTokenForUser(kUser, kPassword, token), 0);
  EXPECT_EQ(token, "tok-1");
  // Must hold before lastRequest(), which needs a recorded request.
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, kTokenPath);
  // The user has no token yet at this point; the password in the body is the proof of identity.
  EXPECT_FALSE(sent.hasHeader("Authorization"));
  rapidjson::Document body;
  body.Parse(sent.body.c_str());
  // rapidjson allows member access on objects only, so a body of another kind has to end the test
  // here.
  ASSERT_TRUE(body.IsObject()) << sent.body;
  EXPECT_EQ(body.MemberCount(), 3u);
  EXPECT_STREQ(body["grant_type"].GetString(), "password");
  EXPECT_STREQ(body["username"].GetString(), kUser);
  EXPECT_STREQ(body["password"].GetString(), kPassword);
  // fetchTokenForUser caches nothing.
  EXPECT_EQ(manager->loginInfo().loginToken(), "");
}

TEST_F(QVConfigManagerTokenTest, EachAnswerHasItsCode) {
  // expectedRequests is 2 where the first answer leads to a second try, and 1 where the answer is
  // final.
  struct Case {
    FakeHttpAnswer answer;
    int expectedCode;
    size_t expectedRequests;
  };
  // A 200 without a usable token counts as an unknown error, whether the token is missing, a
  // number or empty. For a 400 the body decides: the "user not activated" description means
  // disabled serving, while invalid_grant means wrong credentials.
  const Case cases[] = {
      {FakeHttpAnswer::ok("{}"), QVError::SERVER_UNKNOWN_ERROR, 1},
      {FakeHttpAnswer::ok("not json"), QVError::SERVER_UNKNOWN_ERROR, 1},
      {FakeHttpAnswer::ok("{\"access_token\":5}"), QVError::SERVER_UNKNOWN_ERROR, 1},
      {FakeHttpAnswer::ok("{\"access_token\":\"\"}"), QVError::SERVER_UNKNOWN_ERROR, 1},
      {FakeHttpAnswer::withStatus(400, "{\"error_description\":\"user not activated\"}"),
       QVError::SERVING_DISABLED, 1},
      {FakeHttpAnswer::withStatus(400, "{\"error\":\"invalid_grant\"}"),
       QVError::USERNAME_OR_PASSWORD_WRONG, 1},
      {FakeHttpAnswer::withStatus(404), QVError::USER_DOES_NOT_EXIST, 1},
      // Other statuses are tried once more on the same server.
      {FakeHttpAnswer::withStatus(401), QVError::SERVER_UNKNOWN_ERROR, 2},
      {FakeHttpAnswer::withStatus(500), QVError::SERVER_UNKNOWN_ERROR, 2},
      {FakeHttpAnswer::dropped(), QVError::SERVER_NOT_REACHABLE, 2},
  };
  for (const Case& c : cases) {
    // Without this the counts would add up over the cases.
    rest.clearRequests();
    rest.answer("POST", kTokenPath, c.answer);
    std::string token = "before";
    EXPECT_EQ(manager->fetchTokenForUser(kUser, kPassword, token), c.expectedCode)
        << c.answer.status << " " << c.answer.body;
    EXPECT_EQ(rest.requestCount(), c.expectedRequests) << c.answer.status << " " << c.answer.body;
    EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 0);
  }
  // The log gathers the lines of all the cases, so these texts are looked for after the loop. The
  // 404 had no body, hence nothing between "response :" and "and".
  EXPECT_TRUE(log.contains("user is not activated"));
  EXPECT_TRUE(log.contains("fetchTokenForUser return code : 404  response :  and error desc: "));
}

TEST_F(QVConfigManagerTokenTest, AnEmptyUserOrPasswordIsRefusedWithoutARequest) {
  std::string token;
  // A missing password gives the same code as a missing user, so callers can't tell the two apart
  // by it.
  EXPECT_EQ(manager->fetchTokenForUser(kUser, "", token), QVError::USERNAME_ILLEGAL);
  EXPECT_EQ(manager->fetchTokenForUser("", kPassword, token), QVError::USERNAME_ILLEGAL);
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(log.contains("fetchTokenForUser(): user or password empty"));
}

// Time-outs move each attempt, and the request after them, to the next REST server.
TEST_F(QVConfigManagerTokenTest, TwoTimeOutsGive301AfterMovingOnTwice) {
  FakeHttpServer second;
  FakeHttpServer third;
  loadRestServers({restHost(rest), restHost(second), restHost(third)});
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
  };
  const Case cases[] = {
      {"time-out", FakeHttpAnswer::ok(std::string("{}")).delayed(std::chrono::seconds(30))},
      {"408", FakeHttpAnswer::withStatus(408)},
      {"504", FakeHttpAnswer::withStatus(504)},
  };
  // The first case delays its answer by 30 seconds; with a limit of 300 ms each attempt gives up
  // long before that. The 408 and 504 answers come at once and are treated like a real time-out.
  QVHttpRequest::TestOverrides shortWait;
  shortWait.timeoutMs = 300;
  ScopedHttpTestOverrides overrides(shortWait);
  for (const Case& c : cases) {
    // Loading the list again puts the index back to 0. Otherwise the next case would start at the
    // third server, where the last one ended.
    loadRestServers({restHost(rest), restHost(second), restHost(third)});
    // The third server is given the same answer, so its count of 0 shows that the call stops after
    // two attempts.
    for (FakeHttpServer* server : {&rest, &second, &third}) {
      server->clearRequests();
      server->answer("POST", kTokenPath, c.answer);
    }
    std::string token;
    EXPECT_EQ(manager->fetchTokenForUser(kUser, kPassword, token),
              QVError::SERVER_RESPONSE_TIMEOUT)
        << c.name;
    EXPECT_EQ(rest.requestCount(), 1u) << c.name;
    EXPECT_EQ(second.requestCount(), 1u) << c.name;
    EXPECT_EQ(third.requestCount(), 0u) << c.name;
    // The first time-out moves the index from 0 to 1 and the second from 1 to 2, so the next
    // request starts at the server not yet tried.
    EXPECT_EQ(dns->currentIndex(QVDNSManager::REST), 2) << c.name;
  }
}

TEST_F(QVConfigManagerTokenTest, HttpsOnlyAsksTheSecureRestServer) {
  FakeHttpServer::Options tls;
  tls.https = true;
  FakeHttpServer secure(tls);
  // Lets the client accept the fake's certificate. It must stay in scope until the request is
  // done.
  ScopedHttpTestOverrides trust(ScopedHttpTestOverrides::trusting(secure));
  // The plain server stands first, so it would be asked if the option had no effect.
  loadRestServers({restHost(rest), restHost(secure, "https")});
  configs->setUsingHttpsOnly(true);
  secure.answer("POST", kTokenPath, tokenAnswer("tok-tls"));
  std::string token;
  EXPECT_EQ(manager->fetchTokenForUser(kUser, kPassword, token), 0);
  EXPECT_EQ(token, "tok-tls");
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(secure.requestCount(), 1u);
}

// --- The cache ---

TEST_F(QVConfigManagerTokenTest, ATokenSavedAnHourAgoIsUsedWithoutARequest) {
  saveTokenRow("saved-tok", kStartTime - kHourMs);
  // -1 means that no token time is known yet; this is the state in which the database is looked
  // at. clearLoginInfo() leaves 0 instead.
  EXPECT_EQ(manager->tokenSaveTime(), -1);
  std::string token;
  EXPECT_EQ(manager->token(token, false)->mErrorCode, 0);
  EXPECT_EQ(token, "saved-tok");
  EXPECT_EQ(manager->loginInfo().loginToken(), "saved-tok");
  // The cache takes over the time stored in the row, not the time of reading. A token loaded an
  // hour after it was saved is therefore already an hour old, and a restart can't lengthen its
  // life.
  EXPECT_EQ(manager->tokenSaveTime(), kStartTime - kHourMs);
  EXPECT_EQ(manager->restToken(false), "Bearer saved-tok");
  EXPECT_EQ(manager->authorizationHeader(false), "Authorization:Bearer saved-tok");
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(log.contains("token is valid"));
}

TEST_F(QVConfigManagerTokenTest, ATokenIsReusedUntilItIsSixAndAHalfDaysOld) {
  struct Case {
    long long age;
    bool fetched;
  };
  // The limit itself is already too old: at kTokenValidityMs - 1 the token is reused, at
  // kTokenValidityMs it is fetched anew.
  const Case cases[] = {
      {0, false},
      {QVConfigManager::kTokenValidityMs - 1, false},
      {QVConfigManager::kTokenValidityMs, true},
      {QVConfigManager::kTokenValidityMs + kHourMs, true},
  };
  for (const Case& c : cases) {
    cacheToken("old-tok");
    rest.answer("POST", kTokenPath, tokenAnswer("new-tok"));
    clock = kStartTime + c.age;
    EXPECT_EQ(manager->token(false), c.fetched ? "new-tok" : "old-tok") << c.age;
    // The last case expects 1 just like the one before it, so the count has to cover a single case
    // and not the whole loop.
    EXPECT_EQ(requestsTo(kTokenPath), c.fetched ? 1u : 0u) << c.age;
    clock = kStartTime;
  }
}

TEST_F(QVConfigManagerTokenTest, AfterClearLoginInfoARequestIsMadeDespiteTheDatabase) {
  saveTokenRow("saved-tok", kStartTime - kHourMs);
  manager->clearLoginInfo();
  // With 0 as the time the manager skips the database, so the row saved above is not used although
  // it is only an hour old.
  EXPECT_EQ(manager->tokenSaveTime(), 0);
  // The fetch needs both values; an empty one would be refused before any request is made.
  manager->loginInfo().loginUser() = kUser;
  manager->loginInfo().loginPassword() = kPassword;
  rest.answer("POST", kTokenPath, tokenAnswer("fresh-tok"));
  EXPECT_EQ(manager->token(false), "fresh-tok");
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
}

TEST_F(QVConfigManagerTokenTest, AFreshTokenIsCachedAndSavedWithItsTime) {
  rest.answer("POST", kTokenPath, tokenAnswer("fresh-tok"));
  // An odd offset tells the clock's time from the fixture's start time in both checks below.
  clock = kStartTime + 1234;
  // Unlike fetchTokenForUser(), this call also fills the cache and writes the row, both with the
  // same time.
  EXPECT_EQ(manager->fetchToken(kUser, kPassword), 0);
  EXPECT_EQ(manager->loginInfo().loginToken(), "fresh-tok");
  EXPECT_EQ(manager->tokenSaveTime(), kStartTime + 1234);
  std::string saved;
  long long savedTime = 0;
  ASSERT_TRUE(database->getToken(kUser, saved, savedTime));
  EXPECT_EQ(saved, "fresh-tok");
  EXPECT_EQ(savedTime, kStartTime + 1234);
  EXPECT_TRUE(log.contains("fetchToken success "));
  EXPECT_TRUE(log.contains("[retrieve token time]"));
}

TEST_F(QVConfigManagerTokenTest, AForcedTokenIsAlwaysFetched) {
  // This token is fresh enough to be reused, so only the forced flag can cause the request.
  cacheToken("old-tok");
  rest.answer("POST", kTokenPath, tokenAnswer("forced-tok"));
  EXPECT_EQ(manager->restToken(true), "Bearer forced-tok");
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
}

TEST_F(QVConfigManagerTokenTest, AFailedFetchKeepsTheCacheAndNeverSendsAnEmptyBearer) {
  // Nothing cached: a failed fetch leaves no token at all.
  rest.answer("POST", kTokenPath, FakeHttpAnswer::withStatus(400, "{\"error\":\"bad\"}"));
  // A failed call must empty the output, or the caller could go on with an older token.
  std::string token = "left over";
  const auto error = manager->token(token, false);
  EXPECT_EQ(error->mErrorCode, QVError::USERNAME_OR_PASSWORD_WRONG);
  EXPECT_EQ(error->mDescription, QVError(QVError::USERNAME_OR_PASSWORD_WRONG).mDescription);
  EXPECT_EQ(token, "");
  // The result is empty rather than "Bearer " with nothing after it, so callers can test for a
  // missing token.
  EXPECT_EQ(manager->restToken(false), "");
  const std::string header = manager->authorizationHeader(false);
  EXPECT_EQ(header, "Authorization:");

  // The header without a value is not sent at all.
  rest.answer("GET", "/probe", FakeHttpAnswer::ok("{}"));
  QVVector<std::string> headers;
  headers.push_back(header);
  std::string body;
  QVHttpRequest probe(rest.url("/probe"), headers, QVMap<std::string, QVAttributeValue>(), 5);
  EXPECT_EQ(probe.performWithMethod(body, "GET"), 200);
  EXPECT_FALSE(rest.lastRequest().hasHeader("Authorization"));

  // A cached token and its time survive a failed forced fetch.
  cacheToken("kept-tok");
  rest.answer("POST", kTokenPath, FakeHttpAnswer::withStatus(404));
  // The forced call reports its own failure and doesn't fall back to the cached token, even though
  // the unforced call below still returns it.
  EXPECT_EQ(manager->restToken(true), "");
  EXPECT_EQ(manager->loginInfo().loginToken(), "kept-tok");
  EXPECT_EQ(manager->tokenSaveTime(), kStartTime);
  EXPECT_EQ(manager->restToken(false), "Bearer kept-tok");
}

TEST_F(QVConfigManagerTokenTest, ASuccessfulLoginSavesTheCachedTokenWithTheTimeOfTheLogin) {
  // The token is only in memory here; loginSuccessSaveToken() gives it a time and writes the row.
  manager->loginInfo().loginToken() = "login-tok";
  clock = kStartTime + 5000;
  manager->loginSuccessSaveToken();
  EXPECT_EQ(manager->tokenSaveTime(), kStartTime + 5000);
  std::string saved;
  long long savedTime = 0;
  ASSERT_TRUE(database->getToken(kUser, saved, savedTime));
  EXPECT_EQ(saved, "login-tok");
  EXPECT_EQ(savedTime, kStartTime + 5000);
  EXPECT_EQ(manager->token(false), "login-tok");
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVConfigManagerTokenTest, CallersThatFindTheCacheStaleTogetherShareOneFetch) {
  // The delay keeps the first fetch running while the other callers arrive, so they have to wait
  // for its result instead of starting their own.
  rest.answer("POST", kTokenPath,
              tokenAnswer("shared-tok").delayed(std::chrono::milliseconds(200)));
  // Sized before the threads start, so each writes to its own element and nothing is reallocated.
  // The index is captured by value because the loop goes on changing it.
  std::vector<std::string> seen(8);
  std::vector<std::thread> callers;
  for (size_t i = 0; i < seen.size(); ++i) {
    callers.emplace_back([&, i] { seen[i] = manager->restToken(false); });
  }
  for (std::thread& caller : callers) caller.join();
  for (const std::string& value : seen) EXPECT_EQ(value, "Bearer shared-tok");
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
}

TEST_F(QVConfigManagerTokenTest, NoPasswordOrTokenReachesTheLog) {
  // A refusal that echoes the password, a success, and a forced refresh.
  rest.answer("POST", kTokenPath,
              {FakeHttpAnswer::withStatus(500, std::string("bad password ") + kPassword),
               FakeHttpAnswer::withStatus(500, std::string("bad password ") + kPassword),
               tokenAnswer("secret-token-1"), tokenAnswer("secret-token-2")});
  EXPECT_NE(manager->fetchToken(kUser, kPassword), 0);
  EXPECT_EQ(manager->fetchToken(kUser, kPassword), 0);
  EXPECT_EQ(manager->restToken(true), "Bearer secret-token-2");
  // The server's text is still logged, with just the password in it replaced.
  EXPECT_TRUE(log.contains("fetchTokenForUser return code : 500  response : bad password ******"));
  for (const std::string& line : log.texts()) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    EXPECT_EQ(line.find("Authorization"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex
