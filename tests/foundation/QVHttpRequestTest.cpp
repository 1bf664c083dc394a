/*
 * Checks HTTP requests made through libcurl against a local fake server: what goes out on the
 * wire, and what comes back as result, response text, error description and log lines. A result is
 * either the server's status, error statuses included, or a negative number for a transfer that
 * failed or was never tried. Most tests script an answer, run one request, then compare the
 * server's record with the expected one. Others provoke failures through dropped connections,
 * delays, unusable addresses and certificates. The last group starts its own HTTPS servers.
 */
#include "QVHttpRequest.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FakeHttpServer.h"
#include "QVHttpFixture.h"
#include "RefusingPort.h"
#include "ScopedHttpTestOverrides.h"
#include "SilentPort.h"

namespace quorvex {
namespace {

using test::FakeHttpAnswer;
using test::FakeHttpRecord;
using test::FakeHttpServer;
using test::Headers;
using test::kTimeout;
using test::Params;
using test::ScopedHttpTestOverrides;

// Expected texts come from the linked libcurl, so the tests do not depend on the wording of one
// version.
std::string curlText(CURLcode code) { return curl_easy_strerror(code); }

class QVHttpRequestTest : public test::QVHttpFixture {};

TEST_F(QVHttpRequestTest, EmptyUrlIsNotAttempted) {
  QVHttpRequest request("", Headers(), Params(), kTimeout);
  std::string response = "kept";
  // -1 means that no transfer was tried. The response keeps its old content, and there is neither
  // an error description nor a log line.
  EXPECT_EQ(-1, request.perform(response));
  EXPECT_EQ("kept", response);
  EXPECT_EQ("", request.getErrorDesc());
  EXPECT_TRUE(mLog.texts().empty());
}

TEST_F(QVHttpRequestTest, EmptyParametersAndNoBodySendGetWithoutBody) {
  mServer.answer("GET", "/items", FakeHttpAnswer::ok("[1,2]", "application/json"));
  QVHttpRequest request(mServer.url("/items?page=2&size=10"), Headers(), Params(), kTimeout);
  std::string response;
  // perform picks the method itself: GET when there are neither parameters nor a body text, POST
  // when there is either.
  EXPECT_EQ(200, request.perform(response));
  EXPECT_EQ("[1,2]", response);
  const FakeHttpRecord sent = mServer.lastRequest();
  EXPECT_EQ("GET", sent.method);
  EXPECT_EQ("/items", sent.path);
  EXPECT_EQ("page=2&size=10", sent.query);
  EXPECT_EQ("", sent.body);
  EXPECT_FALSE(sent.hasHeader("Content-Length"));
}

TEST_F(QVHttpRequestTest, ParametersGoOutAsCompactJsonInKeyOrderWithPost) {
  mServer.answer("POST", "/token", FakeHttpAnswer::ok("{}"));
  Params params;
  // The keys are inserted as b, a, c and must come out as a, b, c. Numbers and booleans stay bare
  // in the JSON, and only the string is quoted.
  params.insert({"b", QVAttributeValue("x y")});
  params.insert({"a", QVAttributeValue(1)});
  params.insert({"c", QVAttributeValue(true)});
  QVHttpRequest request(mServer.url("/token"), Headers(), params, kTimeout);
  std::string response;
  EXPECT_EQ(200, request.perform(response));
  const FakeHttpRecord sent = mServer.lastRequest();
  EXPECT_EQ("POST", sent.method);
  EXPECT_EQ("{\"a\":1,\"b\":\"x y\",\"c\":true}", sent.body);
}

TEST_F(QVHttpRequestTest, DeleteWithEmptyParametersSendsNoBody) {
  mServer.answer("DELETE", "/devices/d1", FakeHttpAnswer::ok());
  QVHttpRequest request(mServer.url("/devices/d1"), Headers(), Params(), kTimeout);
  std::string response;
  EXPECT_EQ(200, request.performWithMethod(response, "DELETE"));
  const FakeHttpRecord sent = mServer.lastRequest();
  EXPECT_EQ("DELETE", sent.method);
  EXPECT_EQ("", sent.body);
  // A DELETE without a body must not announce one, unlike the POST and PUT below.
  EXPECT_FALSE(sent.hasHeader("Content-Length"));
}

TEST_F(QVHttpRequestTest, PostAndPutWithoutABodyAnnounceAnEmptyOne) {
  for (const char* method : {"POST", "PUT"}) {
    mServer.answer(method, "/shield", FakeHttpAnswer::ok("done"));
    QVHttpRequest request(mServer.url("/shield"), Headers(), Params(), kTimeout);
    std::string response;
    EXPECT_EQ(200, request.performWithMethod(response, method)) << method;
    EXPECT_EQ("done", response) << method;
    const FakeHttpRecord sent = mServer.lastRequest();
    EXPECT_EQ(method, sent.method);
    EXPECT_EQ("", sent.body) << method;
    // With no Content-Length at all, a server could not tell an empty body from one whose length
    // is missing.
    EXPECT_EQ("0", sent.header("Content-Length")) << method;
  }
}

TEST_F(QVHttpRequestTest, BodyTextIsSentVerbatimWithTheCallersMethod) {
  mServer.answer("PUT", "/profile", FakeHttpAnswer::ok());
  QVHttpRequest request(mServer.url("/profile"), Headers(), Params(), kTimeout);
  // The odd spaces would vanish if the text were parsed and written out again, so they prove that
  // it is sent untouched.
  request.setBodyJsonStr("{ \"nickname\" : \"n\" }");
  std::string response;
  EXPECT_EQ(200, request.performWithMethod(response, "PUT"));
  EXPECT_EQ("PUT", mServer.lastRequest().method);
  EXPECT_EQ("{ \"nickname\" : \"n\" }", mServer.lastRequest().body);
}

TEST_F(QVHttpRequestTest, BodyTextWinsOverParameters) {
  mServer.answer("POST", "/collect", FakeHttpAnswer::ok());
  Params params;
  params.insert({"a", QVAttributeValue(1)});
  QVHttpRequest request(mServer.url("/collect"), Headers(), params, kTimeout);
  request.setBodyJsonStr("[\"event\"]");
  std::string response;
  EXPECT_EQ(200, request.perform(response));
  // The parameters are dropped altogether, not merged into the body.
  EXPECT_EQ("[\"event\"]", mServer.lastRequest().body);
}

TEST_F(QVHttpRequestTest, HeaderLinesArriveExactlyAsGivenInOrder) {
  mServer.answer("GET", "/h", FakeHttpAnswer::ok());
  // The lines are not in alphabetical order, and only the last has a space after its colon, so
  // both sorting and tidying would be noticed.
  const std::vector<std::string> lines = {"X-Second:2", "Content-Type:application/json",
                                          "Authorization:Bearer abc", "X-First: 1"};
  QVHttpRequest request(mServer.url("/h"), Headers(lines), Params(), kTimeout);
  std::string response;
  ASSERT_EQ(200, request.perform(response));
  const FakeHttpRecord sent = mServer.lastRequest();
  // Starting at -1 lets the first line sit at index 0. Each later line must have a higher index
  // than the one before, while lines added by libcurl may stand in between.
  int previous = -1;
  for (const std::string& line : lines) {
    const int index = sent.indexOfHeaderLine(line);
    EXPECT_GT(index, previous) << line;
    previous = index;
  }
}

TEST_F(QVHttpRequestTest, ErrorStatusReturnsStatusAndBodyWithoutError) {
  mServer.answer("GET", "/missing", FakeHttpAnswer::withStatus(404, "{\"error\":\"nope\"}"));
  QVHttpRequest request(mServer.url("/missing"), Headers(), Params(), kTimeout);
  std::string response;
  EXPECT_EQ(404, request.perform(response));
  EXPECT_EQ("{\"error\":\"nope\"}", response);
  // A 404 is a completed transfer, so it counts as an answer and leaves no error description or
  // log line.
  EXPECT_EQ("", request.getErrorDesc());
  EXPECT_TRUE(mLog.texts().empty());
}

TEST_F(QVHttpRequestTest, RedirectIsReturnedNotFollowed) {
  mServer.answer("GET", "/old", FakeHttpAnswer::redirect("/new"));
  QVHttpRequest request(mServer.url("/old"), Headers(), Params(), kTimeout);
  std::string response;
  EXPECT_EQ(302, request.perform(response));
  // A single request on record shows that the new address was never asked for.
  EXPECT_EQ(1u, mServer.requestCount());
}

TEST_F(QVHttpRequestTest, ScriptedSequenceIsAnsweredInOrder) {
  mServer.answer("POST", "/login", {FakeHttpAnswer::withStatus(401, "expired"),
                                    FakeHttpAnswer::ok("fresh")});
  std::string first;
  std::string second;
  QVHttpRequest request(mServer.url("/login"), Headers(), Params(), kTimeout);
  // The body text makes perform use POST, which is the method the answers are scripted for. One
  // request object may be performed more than once.
  request.setBodyJsonStr("{}");
  EXPECT_EQ(401, request.perform(first));
  EXPECT_EQ(200, request.perform(second));
  EXPECT_EQ("expired", first);
  EXPECT_EQ("fresh", second);
}

TEST_F(QVHttpRequestTest, AnotherAttemptFollowsOnlyAFailedTransfer) {
  mServer.answer("GET", "/busy", FakeHttpAnswer::withStatus(500, "busy"));
  QVHttpRequest request(mServer.url("/busy"), Headers(), Params(), kTimeout);
  // Three attempts are allowed, but a 500 arrives as a complete answer and ends the loop after the
  // first.
  request.setRetryTimes(3);
  std::string response;
  EXPECT_EQ(500, request.perform(response));
  EXPECT_EQ(1u, mServer.requestCount());
}

TEST_F(QVHttpRequestTest, SecondAttemptAfterFailureStartsWithAnEmptyBuffer) {
  // The first answer breaks off after part of its body.
  mServer.answer("GET", "/flaky", {FakeHttpAnswer::ok("partial-and-then-gone").closeAfter(7),
                                   FakeHttpAnswer::ok("whole")});
  QVHttpRequest request(mServer.url("/flaky"), Headers(), Params(), kTimeout);
  // The number counts all attempts, the first included, so 2 allows a single repeat.
  request.setRetryTimes(2);
  std::string response;
  EXPECT_EQ(200, request.perform(response));
  // The first answer broke off after the 7 bytes "partial". Without a fresh buffer the result
  // would be "partialwhole".
  EXPECT_EQ("whole", response);
  EXPECT_EQ(2u, mServer.requestCount());
  // The failure of the first attempt stays on record.
  EXPECT_EQ(curlText(CURLE_PARTIAL_FILE), request.getErrorDesc());
}

TEST_F(QVHttpRequestTest, AttemptCountsBelowOneLeaveOneAttempt) {
  for (int times : {0, -3}) {
    // Clears the previous round's request, so that the count of 1 holds for each value.
    mServer.clearRequests();
    // The second answer is a trap: a second attempt would succeed and return 200 instead of -2.
    mServer.answer("GET", "/drop", {FakeHttpAnswer::dropped(), FakeHttpAnswer::ok()});
    QVHttpRequest request(mServer.url("/drop"), Headers(), Params(), kTimeout);
    request.setRetryTimes(times);
    std::string response = "kept";
    EXPECT_EQ(-2, request.perform(response)) << times;
    // Only a successful transfer replaces the caller's text.
    EXPECT_EQ("kept", response);
    EXPECT_EQ(1u, mServer.requestCount()) << times;
  }
}

TEST_F(QVHttpRequestTest, ErrorDescriptionSurvivesALaterSuccess) {
  mServer.answer("GET", "/again", {FakeHttpAnswer::dropped(), FakeHttpAnswer::ok("fine")});
  QVHttpRequest request(mServer.url("/again"), Headers(), Params(), kTimeout);
  std::string response;
  EXPECT_EQ(-2, request.perform(response));
  EXPECT_EQ(curlText(CURLE_GOT_NOTHING), request.getErrorDesc());
  EXPECT_EQ(200, request.perform(response));
  EXPECT_EQ("fine", response);
  // The description is not reset by a success, so callers have to go by the result and not by
  // whether this text is empty.
  EXPECT_EQ(curlText(CURLE_GOT_NOTHING), request.getErrorDesc());
}

TEST_F(QVHttpRequestTest, RefusedConnectionGivesConnectFailure) {
  // The object stays in scope for the whole test, so its port remains reserved while the request
  // runs.
  const test::RefusingPort refusing;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port());
  QVHttpRequest request(url + "/x", Headers(), Params(), kTimeout);
  std::string response;
  EXPECT_EQ(-3, request.perform(response));
  EXPECT_EQ(curlText(CURLE_COULDNT_CONNECT), request.getErrorDesc());
  // 7 is libcurl's number for a failed connection. The log shows that number, while the caller
  // gets -3.
  const std::vector<std::string> expected = {
      "Http error code: 7", "Http error function: perform error: " + curlText(CURLE_COULDNT_CONNECT)};
  EXPECT_EQ(expected, failureLines());
}

TEST_F(QVHttpRequestTest, SlowAnswerGivesTimeOut) {
  mServer.answer("GET", "/slow", FakeHttpAnswer::ok("late").delayed(std::chrono::seconds(20)));
  // The last argument is the limit in whole seconds, here 1 against an answer held for 20.
  QVHttpRequest request(mServer.url("/slow"), Headers(), Params(), 1);
  std::string response = "kept";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(-4, request.perform(response));
  // The bound lies well below the server's delay, so the client must have given up by itself, yet
  // it leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ("kept", response);
  EXPECT_EQ(curlText(CURLE_OPERATION_TIMEDOUT), request.getErrorDesc());
}

TEST_F(QVHttpRequestTest, TestsCanShortenBothTimeOuts) {
  // These limits are in milliseconds and win over the 30 seconds passed to each request. Without
  // them the /slow request would outlast the bound of 10 seconds.
  QVHttpRequest::TestOverrides overrides;
  overrides.timeoutMs = 300;
  overrides.connectTimeoutMs = 200;
  ScopedHttpTestOverrides shortWaits(overrides);
  const test::SilentPort silent;
  mServer.answer("GET", "/slow", FakeHttpAnswer::ok().delayed(std::chrono::seconds(20)));
  for (const std::string& url : {mServer.url("/slow"),
                                "http://127.0.0.1:" + std::to_string(silent.port()) + "/x"}) {
    QVHttpRequest request(url, Headers(), Params(), kTimeout);
    std::string response;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-4, request.perform(response)) << url;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << url;
  }
}

TEST_F(QVHttpRequestTest, UnresolvableHostGivesRefusal) {
  // The top-level name "invalid" is reserved and never resolves, so the test does not depend on
  // any real host.
  QVHttpRequest request("http://no-such-host.invalid/x", Headers(), Params(), kTimeout);
  std::string response;
  // A name that cannot be resolved gives -5, not the -3 of a refused connection.
  EXPECT_EQ(-5, request.perform(response));
  EXPECT_EQ(curlText(CURLE_COULDNT_RESOLVE_HOST), request.getErrorDesc());
  const std::vector<std::string> expected = {
      "Http error code: 6",
      "Http error function: perform error: " + curlText(CURLE_COULDNT_RESOLVE_HOST)};
  EXPECT_EQ(expected, failureLines());
}

TEST_F(QVHttpRequestTest, EachFailedAttemptWritesItsTwoLines) {
  mServer.answer("GET", "/drop", FakeHttpAnswer::dropped());
  QVHttpRequest request(mServer.url("/drop"), Headers(), Params(), kTimeout);
  request.setRetryTimes(2);
  std::string response;
  EXPECT_EQ(-2, request.perform(response));
  const std::string function = "Http error function: perform error: " + curlText(CURLE_GOT_NOTHING);
  // Two attempts with two lines each make four, in order. 52 is libcurl's number for a connection
  // closed without any answer.
  const std::vector<std::string> expected = {"Http error code: 52", function,
                                             "Http error code: 52", function};
  EXPECT_EQ(expected, failureLines());
  EXPECT_EQ(2u, mServer.requestCount());
}

TEST_F(QVHttpRequestTest, NoSecretReachesTheLog) {
  // The delay forces a time-out, because a successful request might leave the log with nothing to
  // search.
  mServer.answer("POST", "/token", FakeHttpAnswer::ok("{}").delayed(std::chrono::seconds(20)));
  Params params;
  params.insert({"password", QVAttributeValue("pass-secret-1")});
  QVHttpRequest request(mServer.url("/token"),
                        Headers({"Authorization:Bearer token-secret-2", "Content-Type:application/json"}),
                        params, 1);
  std::string response;
  EXPECT_EQ(-4, request.perform(response));
  // Without this check the loop below would also pass on an empty log.
  EXPECT_FALSE(failureLines().empty());
  // Searches all captured lines, not just the failure lines. Both the password and the token
  // contain the word "secret", so one search covers them.
  for (const std::string& text : mLog.texts()) {
    EXPECT_EQ(std::string::npos, text.find("secret")) << text;
    EXPECT_EQ(std::string::npos, text.find("Authorization")) << text;
  }
}

TEST_F(QVHttpRequestTest, OnlyHttpAndHttpsAreSpoken) {
  // libcurl itself can serve schemes such as ftp and file, so the request has to restrict them. A
  // file address that got through would read from the local disk.
  for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/hostname", "gopher://127.0.0.1/"}) {
    QVHttpRequest request(url, Headers(), Params(), kTimeout);
    std::string response;
    EXPECT_EQ(-5, request.perform(response)) << url;
    EXPECT_EQ(curlText(CURLE_UNSUPPORTED_PROTOCOL), request.getErrorDesc()) << url;
  }
}

TEST_F(QVHttpRequestTest, RequestsRunSideBySideOnManyThreads) {
  const int threads = 8;
  const int requestsPerThread = 5;
  mServer.answer("POST", "/echo", FakeHttpAnswer::ok("fine"));
  // The workers only count, and the checks run on the main thread after the joins. The counter is
  // atomic because eight threads raise it.
  std::atomic<int> answered(0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // The thread number is copied because the loop goes on changing it; the other names are
    // captured by reference and outlive the joined threads.
    workers.emplace_back([&, t] {
      for (int i = 0; i < requestsPerThread; ++i) {
        Params params;
        // Each request carries its own number, from 0 for the first up to 704 for the last of
        // thread 7.
        params.insert({"n", QVAttributeValue(t * 100 + i)});
        QVHttpRequest request(mServer.url("/echo"), Headers(), params, kTimeout);
        std::string response;
        if (request.perform(response) == 200 && response == "fine") ++answered;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(threads * requestsPerThread, answered.load());
  // 8 threads with 5 requests each make 40. The server's count also rules out requests that were
  // silently repeated.
  EXPECT_EQ(static_cast<size_t>(threads * requestsPerThread), mServer.requestCount());
}

// The mapping is a static function, so this test needs neither the fixture nor a server.
TEST(QVHttpRequestResults, LibraryCodesMapToTheResultTable) {
  // Connection failures give -3, time-outs -4, refusals such as unknown hosts, protocols and
  // certificate trouble -5, CURLE_AGAIN -6 and an abort by a callback -7. The remaining codes,
  // among them the two bare numbers at the end, give -2.
  const std::vector<std::pair<int, long>> cases = {
      {CURLE_COULDNT_CONNECT, -3},      {CURLE_OPERATION_TIMEDOUT, -4},
      {CURLE_UNSUPPORTED_PROTOCOL, -5}, {CURLE_COULDNT_RESOLVE_PROXY, -5},
      {CURLE_COULDNT_RESOLVE_HOST, -5}, {CURLE_REMOTE_ACCESS_DENIED, -5},
      {CURLE_SSL_CONNECT_ERROR, -5},    {CURLE_SSL_ENGINE_NOTFOUND, -5},
      {CURLE_SSL_ENGINE_SETFAILED, -5}, {CURLE_SSL_CERTPROBLEM, -5},
      {CURLE_PEER_FAILED_VERIFICATION, -5}, {CURLE_LOGIN_DENIED, -5},
      {CURLE_SSL_CACERT_BADFILE, -5},   {CURLE_SSH, -5},
      {CURLE_AGAIN, -6},                {CURLE_ABORTED_BY_CALLBACK, -7},
      {CURLE_GOT_NOTHING, -2},
      {CURLE_PARTIAL_FILE, -2},         {CURLE_WRITE_ERROR, -2},
      {82, -2},                         {100, -2},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(entry.second, QVHttpRequest::resultForCurlCode(entry.first)) << entry.first;
  }
}

// These tests start a server of their own, since each needs a certificate for particular hosts.
class QVHttpRequestHttpsTest : public test::QVHttpFixture {
 protected:
  // The default names cover both usual ways of addressing the local machine. A test passes other
  // names to provoke a mismatch.
  static FakeHttpServer::Options https(std::vector<std::string> hosts = {"localhost",
                                                                         "127.0.0.1"}) {
    FakeHttpServer::Options options;
    options.https = true;
    options.certificateHosts = std::move(hosts);
    return options;
  }
};

TEST_F(QVHttpRequestHttpsTest, TrustedTestCertificateVerifies) {
  FakeHttpServer server(https());
  server.answer("POST", "/token", FakeHttpAnswer::ok("{\"access_token\":\"t\"}"));
  // The server has to exist before its certificate can be trusted, and the trust must be in place
  // before the request runs.
  ScopedHttpTestOverrides trust(ScopedHttpTestOverrides::trusting(server));
  Params params;
  params.insert({"grant_type", QVAttributeValue("password")});
  QVHttpRequest request(server.url("/token"), Headers({"Content-Type:application/json"}),
                        params, kTimeout);
  std::string response;
  EXPECT_EQ(200, request.perform(response));
  EXPECT_EQ("{\"access_token\":\"t\"}", response);
  EXPECT_EQ("{\"grant_type\":\"password\"}", server.lastRequest().body);
}

TEST_F(QVHttpRequestHttpsTest, UntrustedCertificateIsRefused) {
  FakeHttpServer server(https());
  server.answer("GET", "/x", FakeHttpAnswer::ok());
  QVHttpRequest request(server.url("/x"), Headers(), Params(), kTimeout);
  std::string response = "kept";
  EXPECT_EQ(-5, request.perform(response));
  EXPECT_EQ("kept", response);
  EXPECT_EQ(curlText(CURLE_PEER_FAILED_VERIFICATION), request.getErrorDesc());
  // The handshake fails before any HTTP is sent, so no header or body reaches a server that could
  // not be verified.
  EXPECT_EQ(0u, server.requestCount());
  // 60 is libcurl's number for a failed certificate check. The caller sees it as -5, the same as
  // an unknown host, so only the description and the log tell them apart.
  const std::vector<std::string> expected = {
      "Http error code: 60",
      "Http error function: perform error: " + curlText(CURLE_PEER_FAILED_VERIFICATION)};
  EXPECT_EQ(expected, failureLines());
}

TEST_F(QVHttpRequestHttpsTest, CertificateForAnotherHostIsRefusedEvenWhenTrusted) {
  // The certificate names a host other than the one in the server's address.
  FakeHttpServer server(https({"elsewhere.test"}));
  server.answer("GET", "/x", FakeHttpAnswer::ok());
  // Trusting the certificate removes the first reason for refusal, so the failure can only come
  // from the host name. The two checks are separate, and passing one must not switch off the
  // other.
  ScopedHttpTestOverrides trust(ScopedHttpTestOverrides::trusting(server));
  QVHttpRequest request(server.url("/x"), Headers(), Params(), kTimeout);
  std::string response;
  EXPECT_EQ(-5, request.perform(response));
  EXPECT_EQ(curlText(CURLE_PEER_FAILED_VERIFICATION), request.getErrorDesc());
  EXPECT_EQ(0u, server.requestCount());
}

}  // namespace
}  // namespace quorvex
