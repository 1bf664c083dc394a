// The fake HTTP server checked with hand-written requests over a plain socket, so that what
// it records does not depend on any HTTP client.
#include "FakeHttpServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "LoopbackSocket.h"

namespace quorvex {
namespace {

using test::FakeHttpAnswer;
using test::FakeHttpRecord;
using test::FakeHttpServer;

// Sends `request` and returns everything the server sends until it closes.
std::string exchange(int port, const std::string& request) {
  // Reads until the connection closes and does not look at Content-Length, so it relies on the
  // server closing after its answer. A failed connect gives "", the same as a connection dropped
  // without an answer.
  const int connection = test::LoopbackSocket::connectTo(port);
  if (connection < 0) return std::string();
  send(connection, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t received;
  while ((received = recv(connection, buffer, sizeof buffer, 0)) > 0) {
    answer.append(buffer, static_cast<size_t>(received));
  }
  close(connection);
  return answer;
}

// Without a line end, find returns npos and the whole text comes back, so an empty answer gives an
// empty status line.
std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// Cuts after the first blank line and decodes nothing, so chunk sizes remain visible in the
// result.
std::string bodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The request is deliberately uneven: an escaped query, a header without a space, one with extra
// spaces, a repeated name, and a body holding a zero byte and a line end. The length 5 is explicit
// because of that zero byte.
TEST(FakeHttpServerTest, RecordsTheRequestAsReceived) {
  FakeHttpServer server;
  server.answer("POST", "/a/b", FakeHttpAnswer::ok("done"));
  const std::string answer = exchange(server.port(),
                                      "POST /a/b?x=1&y=%20 HTTP/1.1\r\n"
                                      "Host: test\r\n"
                                      "Zeta:last-name-first\r\n"
                                      "X-Dup: 1\r\n"
                                      "alpha:  spaced  \r\n"
                                      "X-Dup: 2\r\n"
                                      "Content-Length: 5\r\n"
                                      "\r\n" +
                                          std::string("a\0b\r\n", 5));
  EXPECT_EQ("HTTP/1.1 200 OK", statusLine(answer));
  EXPECT_EQ("done", bodyOf(answer));

  ASSERT_EQ(1u, server.requestCount());
  const FakeHttpRecord sent = server.lastRequest();
  EXPECT_EQ("POST", sent.method);
  EXPECT_EQ("/a/b?x=1&y=%20", sent.target);
  EXPECT_EQ("/a/b", sent.path);
  EXPECT_EQ("x=1&y=%20", sent.query);
  EXPECT_EQ("HTTP/1.1", sent.version);
  // Header lines are kept in the order of arrival with their spacing and case untouched; only the
  // lookup by name below tidies them.
  const std::vector<std::string> lines = {"Host: test", "Zeta:last-name-first", "X-Dup: 1",
                                          "alpha:  spaced  ", "X-Dup: 2", "Content-Length: 5"};
  EXPECT_EQ(lines, sent.headerLines);
  // Lookup ignores case and trims the value. For the repeated X-Dup it returns the first, "1".
  EXPECT_EQ("spaced", sent.header("ALPHA"));
  EXPECT_EQ("1", sent.header("x-dup"));
  EXPECT_FALSE(sent.hasHeader("Accept"));
  // Positions count from 0: Host is 0, Zeta is 1, the first X-Dup is 2.
  EXPECT_EQ(2, sent.indexOfHeaderLine("X-Dup: 1"));
  EXPECT_EQ(std::string("a\0b\r\n", 5), sent.body);
}

TEST(FakeHttpServerTest, KeepsRawBodyBytesAndSplitsMultipartParts) {
  FakeHttpServer server;
  // The visible characters number 25; the length 26 takes in the literal's terminator too, so the
  // content ends with a second zero byte. The line break followed by "--" must not be taken for
  // the end of the part, as the full boundary "--XyZ" does not follow.
  const std::string content("bin\0ary\r\n--not-a-boundary", 26);
  const std::string body = "--XyZ\r\n"
                           "Content-Disposition: form-data; name=\"file\"\r\n"
                           "\r\n" +
                           content +
                           "\r\n--XyZ\r\n"
                           "Content-Disposition: form-data; name=\"meta\"; filename=\"m.json\"\r\n"
                           "Content-Type: application/json\r\n"
                           "\r\n"
                           "{}\r\n"
                           "--XyZ--\r\n";
  exchange(server.port(), "POST /up HTTP/1.1\r\nHost: t\r\n"
                          "Content-Type: multipart/form-data; boundary=XyZ\r\n"
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  const FakeHttpRecord sent = server.lastRequest();
  EXPECT_EQ(body, sent.body);
  ASSERT_EQ(2u, sent.parts.size());
  EXPECT_EQ("file", sent.parts[0].name);
  EXPECT_EQ(content, sent.parts[0].content);
  // An absent file name is reported through the flag, while an absent content type is simply the
  // empty string.
  EXPECT_FALSE(sent.parts[0].hasFileName);
  EXPECT_EQ("", sent.parts[0].contentType);
  EXPECT_EQ("meta", sent.parts[1].name);
  EXPECT_TRUE(sent.parts[1].hasFileName);
  EXPECT_EQ("m.json", sent.parts[1].fileName);
  EXPECT_EQ("application/json", sent.parts[1].contentType);
  EXPECT_EQ("{}", sent.parts[1].content);
  EXPECT_EQ(2u, sent.parts[1].headerLines.size());
}

// Two answers serve three requests: 401, then "second", then "second" again, as the last one never
// runs out. The query is sent but plays no part in finding the script.
TEST(FakeHttpServerTest, AnswersSequencesAndRepeatsTheLast) {
  FakeHttpServer server;
  server.answer("GET", "/s", {FakeHttpAnswer::withStatus(401, "first"),
                              FakeHttpAnswer::ok("second")});
  const std::string request = "GET /s?ignored=1 HTTP/1.1\r\nHost: t\r\n\r\n";
  EXPECT_EQ("HTTP/1.1 401 Unauthorized", statusLine(exchange(server.port(), request)));
  EXPECT_EQ("second", bodyOf(exchange(server.port(), request)));
  EXPECT_EQ("second", bodyOf(exchange(server.port(), request)));
}

// The star script is registered first, yet GET gets 203: an exact method beats the star whatever
// the order. DELETE has no script of its own and falls back to 202.
TEST(FakeHttpServerTest, UnscriptedGetsNotFoundAndStarScriptsEveryMethod) {
  FakeHttpServer server;
  server.answer("*", "/any", FakeHttpAnswer::withStatus(202));
  server.answer("GET", "/any", FakeHttpAnswer::withStatus(203));
  EXPECT_EQ("HTTP/1.1 404 Not Found",
            statusLine(exchange(server.port(), "GET /other HTTP/1.1\r\nHost: t\r\n\r\n")));
  EXPECT_EQ("HTTP/1.1 203 Non-Authoritative Information",
            statusLine(exchange(server.port(), "GET /any HTTP/1.1\r\nHost: t\r\n\r\n")));
  EXPECT_EQ("HTTP/1.1 202 Accepted",
            statusLine(exchange(server.port(),
                                "DELETE /any HTTP/1.1\r\nHost: t\r\n\r\n")));
}

TEST(FakeHttpServerTest, FramesBodiesAsScripted) {
  FakeHttpServer server;
  server.answer("GET", "/length", FakeHttpAnswer::ok("abc"));
  server.answer("GET", "/chunked", FakeHttpAnswer::ok("abc").chunked());
  // Announces the full 6 bytes but closes after 2, giving a client a truncated body to cope with.
  server.answer("GET", "/cut", FakeHttpAnswer::ok("abcdef").closeAfter(2));
  server.answer("GET", "/drop", FakeHttpAnswer::dropped());
  auto get = [&](const std::string& path) {
    return exchange(server.port(), "GET " + path + " HTTP/1.1\r\nHost: t\r\n\r\n");
  };
  const std::string length = get("/length");
  EXPECT_NE(std::string::npos, length.find("Content-Length: 3\r\n"));
  EXPECT_EQ("abc", bodyOf(length));
  const std::string chunked = get("/chunked");
  EXPECT_NE(std::string::npos, chunked.find("Transfer-Encoding: chunked\r\n"));
  EXPECT_EQ(std::string::npos, chunked.find("Content-Length"));
  // One chunk of size 3, then the zero chunk that ends the body.
  EXPECT_EQ("3\r\nabc\r\n0\r\n\r\n", bodyOf(chunked));
  const std::string cut = get("/cut");
  EXPECT_NE(std::string::npos, cut.find("Content-Length: 6\r\n"));
  EXPECT_EQ("ab", bodyOf(cut));
  EXPECT_EQ("", get("/drop"));
  // The dropped request counts as well: it was received, although nothing was sent back.
  EXPECT_EQ(4u, server.requestCount());
}

TEST(FakeHttpServerTest, StopEndsAPendingDelayAtOnce) {
  FakeHttpServer server;
  server.answer("GET", "/slow", FakeHttpAnswer::ok().delayed(std::chrono::minutes(5)));
  // A starting value other than "" shows that the thread really stored an empty answer.
  std::string answer = "unset";
  std::thread client([&] {
    answer = exchange(server.port(), "GET /slow HTTP/1.1\r\nHost: t\r\n\r\n");
  });
  // The request is counted before its delay is over, so once this returns the server is holding
  // the answer back and stop() meets a pending delay.
  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
  const auto start = std::chrono::steady_clock::now();
  server.stop();
  client.join();
  // The 5 second limit is far below the scripted 5 minutes, so passing it means the delay was cut
  // short. Empty text means that stop() discards the answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ("", answer);
}

// The counterpart of the stop test: releasing a delay sends the scripted answer early instead of
// dropping it.
TEST(FakeHttpServerTest, ReleasedDelaysAnswerAsScriptedAtOnce) {
  FakeHttpServer server;
  server.answer("GET", "/slow", FakeHttpAnswer::ok("late").delayed(std::chrono::minutes(5)));
  std::string answer;
  std::thread client([&] {
    answer = exchange(server.port(), "GET /slow HTTP/1.1\r\nHost: t\r\n\r\n");
  });
  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
  const auto start = std::chrono::steady_clock::now();
  server.releaseDelays();
  // The thread writes `answer` by reference, so it may be read only after the join.
  client.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ("HTTP/1.1 200 OK", statusLine(answer));
  EXPECT_EQ("late", bodyOf(answer));
}

}  // namespace
}  // namespace quorvex
