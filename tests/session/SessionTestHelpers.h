// Small helpers of the session tests: the login frames the fake message server received, a
// way to let the session's callback thread finish what was posted to it, and the log lines
// and listener codes that came after a point.
#ifndef QUORVEX_TESTS_SESSION_SESSIONTESTHELPERS_H
#define QUORVEX_TESTS_SESSION_SESSIONTESTHELPERS_H

#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeHttpServer.h"
#include "FakeMessageServer.h"
#include "LogCapture.h"
#include "QVSessionManager.h"
#include "QVTaskQueueThread.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

inline std::vector<ReceivedFrame> provisionsOf(const FakeMessageServer& server) {
  std::vector<ReceivedFrame> found;
  for (const ReceivedFrame& frame : server.frames()) {
    if (frame.provision) found.push_back(frame);
  }
  return found;
}

inline bool waitForProvisions(const FakeMessageServer& server, std::size_t count) {
  return server.waitUntil([count](const std::vector<ReceivedFrame>& frames) {
    std::size_t found = 0;
    for (const ReceivedFrame& frame : frames) found += frame.provision ? 1 : 0;
    return found >= count;
  });
}

// The requests the HTTP fake received for the path.
inline std::size_t requestsTo(const FakeHttpServer& http, const std::string& path) {
  std::size_t count = 0;
  for (const FakeHttpRecord& request : http.requests()) count += request.path == path ? 1 : 0;
  return count;
}

// Returns once every task posted to the callback thread before the call has run; the id of
// that thread.
inline std::thread::id drainCallbacks(QVSessionManager& session) {
  auto done = std::make_shared<std::promise<std::thread::id>>();
  std::future<std::thread::id> ran = done->get_future();
  session.getCallbackThread()->executeTask([done] { done->set_value(std::this_thread::get_id()); });
  if (ran.wait_for(kLongEnough) != std::future_status::ready) return std::thread::id();
  return ran.get();
}

// The log's line texts from index `from` on, without line ends.
inline std::vector<std::string> textsFrom(LogCapture& log, std::size_t from) {
  std::vector<std::string> texts = log.texts();
  std::vector<std::string> found;
  for (std::size_t i = from; i < texts.size(); ++i) {
    std::string text = texts[i];
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    found.push_back(text);
  }
  return found;
}

// How many lines from index `from` on read exactly `text`.
inline std::size_t linesFrom(LogCapture& log, std::size_t from, const std::string& text) {
  std::size_t count = 0;
  for (const std::string& each : textsFrom(log, from)) count += each == text ? 1 : 0;
  return count;
}

template <class T>
std::vector<T> tailFrom(const std::vector<T>& all, std::size_t first) {
  if (first >= all.size()) return {};
  return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_SESSIONTESTHELPERS_H
