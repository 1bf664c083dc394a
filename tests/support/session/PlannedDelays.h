// The reconnect schedule's seam for tests (QVSessionManager::Settings::plannedWait): keeps
// every delay the session plans and makes the timer wait one millisecond instead, or, once
// a test has let as many plans through as it wants, an hour (the schedule is cancelled long
// before, at the latest when the session goes).
//
//   auto planned = std::make_shared<test::PlannedDelays>();
//   settings.plannedWait = planned->seam();
//   ... the connection drops ...
//   ASSERT_TRUE(planned->waitForCount(1));
//   EXPECT_EQ(planned->delays()[0], 1000);
//
// Safe from any thread; waits are bounded (test::kLongEnough).
#ifndef QUORVEX_TESTS_SESSION_PLANNEDDELAYS_H
#define QUORVEX_TESTS_SESSION_PLANNEDDELAYS_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "Waiting.h"

namespace quorvex {
namespace test {

class PlannedDelays : public std::enable_shared_from_this<PlannedDelays> {
 public:
  static constexpr int kParkedMs = 3600000;

  std::function<int(int)> seam() {
    std::shared_ptr<PlannedDelays> self = shared_from_this();
    return [self](int plannedMs) { return self->plan(plannedMs); };
  }

  // Plans after the first `fastPlans` (counted from the start) wait kParkedMs.
  void parkAfter(std::size_t fastPlans) {
    std::lock_guard<std::mutex> lock(mMutex);
    mFastPlans = fastPlans;
  }

  std::vector<int> delays() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDelays;
  }
  std::size_t count() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDelays.size();
  }
  bool waitForCount(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, kLongEnough, [&] { return mDelays.size() >= count; });
  }

 private:
  int plan(int plannedMs) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDelays.push_back(plannedMs);
    mChanged.notify_all();
    return mDelays.size() <= mFastPlans ? 1 : kParkedMs;
  }

  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  std::size_t mFastPlans = std::numeric_limits<std::size_t>::max();
  std::vector<int> mDelays;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_PLANNEDDELAYS_H
