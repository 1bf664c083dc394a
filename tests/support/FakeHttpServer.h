// A scripted HTTP or HTTPS server on 127.0.0.1 for tests of anything that talks HTTP.
//
// Usage:
//   FakeHttpServer server;                                   // listening once constructed
//   server.answer("POST", "/token", {FakeHttpAnswer::withStatus(401),
//                                    FakeHttpAnswer::ok("{\"access_token\":\"t\"}")});
//   ... client code sends to server.url("/token?x=1") ...
//   FakeHttpRecord sent = server.requests().at(0);          // method, query, header lines,
//                                                            // raw body, multipart parts
//
// Answers are scripted per method and path (the target without its query): each request
// takes the next answer of its sequence, and the last one keeps answering once the sequence
// is used up. The method "*" scripts every method of a path that has no script of its own.
// A request nobody scripted gets 404 with an empty body. Every request is recorded before it
// is answered, in order of arrival.
//
// A server that plays a whole service answers what nobody scripted with a responder of its
// own (setResponder): scripts still win, so a test changes one answer and keeps the rest.
//
// HTTPS: with Options::https the server presents a certificate made at construction for
// Options::certificateHosts; caFile() is the PEM file a client must trust to verify it.
// Clients of QVHttpRequest trust it through QVHttpRequest::setTestOverrides (see
// ScopedHttpTestOverrides.h).
//
// Each connection carries one request (the server answers "Connection: close").
// releaseDelays() sends delayed answers at once.
// stop() (also run by the destructor) ends pending delays and stalls at once, closes the
// listener and waits for the server's threads. All members may be called from any thread.
#ifndef QUORVEX_TESTS_FAKEHTTPSERVER_H
#define QUORVEX_TESTS_FAKEHTTPSERVER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeHttpExchange.h"

namespace quorvex {
namespace test {

class TestCertificate;

class FakeHttpServer {
 public:
  struct Options {
    bool https = false;
    // The names the HTTPS certificate is made for; the server's URLs use 127.0.0.1.
    std::vector<std::string> certificateHosts{"localhost", "127.0.0.1"};
  };

  FakeHttpServer();
  explicit FakeHttpServer(const Options& options);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const { return mPort; }
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string baseUrl() const;
  // baseUrl() + pathAndQuery, e.g. url("/a?b=1").
  std::string url(const std::string& pathAndQuery) const;
  // The certificate to trust for HTTPS; empty for a plain HTTP server.
  std::string caFile() const;

  // Answers a request that no script covers, in place of the 404; called on the server's
  // worker threads without the server's lock, so it may call any member. Set it before the
  // first request arrives.
  using Responder = std::function<FakeHttpAnswer(const FakeHttpRecord&)>;
  void setResponder(Responder responder);

  // Replaces the script of method and path.
  void answer(const std::string& method, const std::string& path, const FakeHttpAnswer& answer);
  void answer(const std::string& method, const std::string& path,
              const std::vector<FakeHttpAnswer>& sequence);

  std::vector<FakeHttpRecord> requests() const;
  size_t requestCount() const;
  // The last request received; a default record when there was none.
  FakeHttpRecord lastRequest() const;
  // Waits until `count` requests have arrived; false when the wait ran out first.
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  void clearRequests();
  // Ends at once the delay of every request received so far; those answers then go out as
  // scripted. With a long delay it holds an answer until the test has done what must happen
  // while the answer is pending.
  void releaseDelays();

  void stop();

 private:
  class Listener;
  class Connection;
  struct Script {
    std::vector<FakeHttpAnswer> answers;
    size_t next = 0;
  };

  void start();
  // Records the connection's request and picks its answer, after the answer's delay; a
  // delay cut short turns the answer into a dropped connection.
  FakeHttpAnswer receive(Connection& connection);
  // The scripted answer, or none when nothing is scripted for method and path.
  bool nextAnswerLocked(const std::string& method, const std::string& path,
                        FakeHttpAnswer& answer);
  // Waits up to `duration`; false when the server stops or the client goes away first. With
  // `releases` (the count when the request arrived), releaseDelays() also ends it (true).
  bool waitWhileConnected(Connection& connection, std::chrono::milliseconds duration,
                          const unsigned* releases = nullptr) const;
  bool isStopping() const;

  Options mOptions;
  std::unique_ptr<TestCertificate> mCertificate;
  std::unique_ptr<Listener> mListener;
  std::thread mThread;
  int mPort = -1;

  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  bool mStopping = false;
  // Counts releaseDelays() calls: a delay ends once it differs from its count at arrival.
  unsigned mReleases = 0;
  std::map<std::pair<std::string, std::string>, Script> mScripts;
  Responder mResponder;
  std::vector<FakeHttpRecord> mRequests;

  friend class Listener;
  friend class Connection;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEHTTPSERVER_H
