// Small helpers of the session tests: the login frames the fake message server received,
// and a way to let the session's callback thread finish what was posted to it.
#ifndef QUORVEX_TESTS_SESSION_SESSIONTESTHELPERS_H
#define QUORVEX_TESTS_SESSION_SESSIONTESTHELPERS_H

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "FakeMessageServer.h"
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

// Returns once every task posted to the callback thread before the call has run; the id of
// that thread.
inline std::thread::id drainCallbacks(QVSessionManager& session) {
  auto done = std::make_shared<std::promise<std::thread::id>>();
  std::future<std::thread::id> ran = done->get_future();
  session.getCallbackThread()->executeTask([done] { done->set_value(std::this_thread::get_id()); });
  if (ran.wait_for(kLongEnough) != std::future_status::ready) return std::thread::id();
  return ran.get();
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_SESSIONTESTHELPERS_H
