// The two-attempt REST exchange the managers share, against fake REST servers: what each
// reading of an attempt makes follow, the header lines around the authorization line, and
// the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QVChatConfigs.h"
#include "QVRestExchange.h"
#include "RestFixture.h"

namespace quorvex {
namespace test {
namespace {

// Runs the shared exchange against fake REST servers and checks how many requests go out, to which
// host, with which token, and what code and answer come back. The fixture loads a server list,
// caches a token and fills in a request; a test adjusts these, then calls run(). After each
// attempt the exchange shows the status and answer to a reader, whose outcome holds the code to
// return and the step to take next. What the reader saw stays in the fixture, so a test that runs
// several cases has to clear it in between.
constexpr const char* kPath = "/org/app/users/alice";

class QVRestExchangeTest : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    loadRestServers({restHost(rest)});
    // The cached token t1 differs from the t2 the token path hands out, so an authorization line
    // tells whether a fetch took place before it.
    cacheToken("t1");
    rest.answer("POST", kTokenPath, tokenAnswer("t2"));
    request.operation = "exchangeUnderTest";
    request.method = "GET";
    request.path = "/users/alice";
    // No reader in these tests returns 77, so this code can come only from the path without a
    // server.
    request.codeWithoutServer = 77;
  }

  // Runs the exchange with a reader that answers the attempts with `outcomes` in turn (the
  // last one again) and records what it was shown.
  int run(const std::vector<QVRestExchange::Outcome>& outcomes) {
    // The attempt is recorded before the outcome is picked, so the size of seen is its number
    // counted from 1. With two outcomes the first attempt takes index 0, the second index 1, and
    // any later one would take index 1 again. The list must not be empty, or the index would wrap
    // around.
    const auto reader = [this, outcomes](const QVRestExchange::Attempt& attempt) {
      seen.push_back({attempt.status, attempt.answer, attempt.retried});
      return outcomes[std::min(seen.size(), outcomes.size()) - 1];
    };
    return QVRestExchange::perform(*manager, request, reader, answer);
  }

  struct Seen {
    long status;
    std::string answer;
    bool retried;
  };
  QVRestExchange::Request request;
  std::vector<Seen> seen;
  // Still holds this text afterwards if the exchange wrote no answer.
  std::string answer = "untouched";
};

// The returned code and answer belong to the last attempt made: 5 and "first" after a stop, 6 and
// "second" after a repeat. A token fetch is counted on its own path, apart from the two attempts.
TEST_F(QVRestExchangeTest, EachReadingDecidesWhatFollows) {
  struct Case {
    const char* name;
    QVRestExchange::Next next;
    size_t requests;
    size_t tokenFetches;
  };
  const Case cases[] = {
      {"stop", QVRestExchange::STOP, 1, 0},
      {"same address", QVRestExchange::AGAIN_SAME_URL, 2, 0},
      {"new token", QVRestExchange::AGAIN_NEW_TOKEN, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rest.clearRequests();
    // The reader picks its outcome by the size of seen; with old entries left in, the next case
    // would start at its second outcome.
    seen.clear();
    rest.answer("GET", kPath, {FakeHttpAnswer::withStatus(500, "first"),
                               FakeHttpAnswer::withStatus(502, "second")});
    // The second attempt asks for more as well: nothing more follows.
    EXPECT_EQ(run({{5, c.next}, {6, c.next}}), c.requests == 1 ? 5 : 6);
    EXPECT_EQ(requestsTo(kPath), c.requests);
    EXPECT_EQ(requestsTo(kTokenPath), c.tokenFetches);
    // Stops the test before seen is indexed below.
    ASSERT_EQ(seen.size(), c.requests);
    EXPECT_EQ(seen[0].status, 500);
    EXPECT_FALSE(seen[0].retried);
    if (c.requests == 2) {
      EXPECT_EQ(seen[1].status, 502);
      EXPECT_TRUE(seen[1].retried);
    }
    EXPECT_EQ(answer, c.requests == 1 ? "first" : "second");
  }
}

// The middle request is the token fetch, so the three records show t1 in use, then the fetch, then
// t2.
TEST_F(QVRestExchangeTest, TheAttemptAfterATokenFetchCarriesTheNewToken) {
  rest.answer("GET", kPath, FakeHttpAnswer::withStatus(401));
  run({{202, QVRestExchange::AGAIN_NEW_TOKEN}});
  const std::vector<FakeHttpRecord> sent = rest.requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_GE(sent[0].indexOfHeaderLine("Authorization:Bearer t1"), 0);
  EXPECT_EQ(sent[1].path, kTokenPath);
  EXPECT_GE(sent[2].indexOfHeaderLine("Authorization:Bearer t2"), 0);
}

// Three hosts are listed so that a third attempt would have somewhere to go; its count of 0 shows
// that the limit is two attempts, not the end of the list.
TEST_F(QVRestExchangeTest, TheNextHostTakesTheSecondAttemptAndNoMore) {
  FakeHttpServer second;
  FakeHttpServer third;
  loadRestServers({restHost(rest), restHost(second), restHost(third)});
  rest.answer("GET", kPath, FakeHttpAnswer::withStatus(500));
  second.answer("GET", kPath, FakeHttpAnswer::ok("there"));
  EXPECT_EQ(run({{1, QVRestExchange::AGAIN_NEXT_HOST}, {0, QVRestExchange::AGAIN_NEXT_HOST}}),
            0);
  EXPECT_EQ(rest.requestCount(), 1u);
  ASSERT_EQ(second.requestCount(), 1u);
  EXPECT_EQ(second.lastRequest().target, kPath);
  EXPECT_EQ(third.requestCount(), 0u);
  EXPECT_EQ(answer, "there");
  // The second attempt's wish moved nothing: the next request goes to the second host.
  EXPECT_EQ(manager->restBaseUrl(false, false), second.baseUrl());
}

TEST_F(QVRestExchangeTest, WithoutANextHostTheFirstAttemptEnds) {
  // Past its only entry the list is downloaded again, and that download fails.
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(500));
  // The result is the reader's 9 from the first attempt, not a code from the failed list download.
  EXPECT_EQ(run({{9, QVRestExchange::AGAIN_NEXT_HOST}}), 9);
  EXPECT_EQ(requestsTo(kPath), 1u);
}

// With DNS use switched off there is no server to choose, so the exchange returns
// codeWithoutServer without calling the reader or writing the answer.
TEST_F(QVRestExchangeTest, WithoutARestServerNothingIsSent) {
  configs->privateConfigs()->setEnableDns(false);
  EXPECT_EQ(run({{0, QVRestExchange::STOP}}), 77);
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(answer, "untouched");
  EXPECT_TRUE(log.contains("exchangeUnderTest:: no REST server to send to"));
}

// The first index is checked against 0 and each later one against the one before it, so a missing
// line with a negative index fails as well as a misplaced one.
TEST_F(QVRestExchangeTest, HeaderLinesStandAroundTheAuthorizationLineInTheirOrder) {
  request.headersBeforeAuthorization = {"Accept:application/json", "X-One:1"};
  request.headersAfterAuthorization = {"Content-Type:application/json"};
  run({{0, QVRestExchange::STOP}});
  const FakeHttpRecord sent = rest.lastRequest();
  const int accept = sent.indexOfHeaderLine("Accept:application/json");
  const int one = sent.indexOfHeaderLine("X-One:1");
  const int authorization = sent.indexOfHeaderLine("Authorization:Bearer t1");
  const int type = sent.indexOfHeaderLine("Content-Type:application/json");
  EXPECT_GE(accept, 0);
  EXPECT_LT(accept, one);
  EXPECT_LT(one, authorization);
  EXPECT_LT(authorization, type);
}

// Without a body text the parameters are sent as a JSON object, with a before b although b was
// inserted first.
TEST_F(QVRestExchangeTest, ABodyTextTakesThePlaceOfTheParameters) {
  request.method = "PUT";
  request.parameters.insert({"b", QVAttributeValue(2)});
  request.parameters.insert({"a", QVAttributeValue("x")});
  run({{0, QVRestExchange::STOP}});
  EXPECT_EQ(rest.lastRequest().method, "PUT");
  EXPECT_EQ(rest.lastRequest().body, R"({"a":"x","b":2})");

  // The parameters are still set for this second run, so the body sent shows that the text wins
  // over them and is passed on as it stands.
  request.body = "k=v";
  run({{0, QVRestExchange::STOP}});
  EXPECT_EQ(rest.lastRequest().body, "k=v");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
