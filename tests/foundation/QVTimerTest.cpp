/*
 * Checks when a timer calls back, on which thread and with which result, and what cancel, start
 * and destruction do from outside and from within the callback. A recorder supplies the callbacks
 * and stores each call under a lock; tests wait for a number of calls or poll the timer's state
 * before they act. The recorder is declared before the timer in each test, because destroying a
 * waiting timer still delivers a call. Short sleeps before the final checks leave time for a
 * surplus call to show up.
 */
#include "QVTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "Waiting.h"

namespace quorvex {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::kLongEnough;
using Clock = std::chrono::steady_clock;

constexpr int kNeverMs = 60000;  // a delay no test waits out

// Records every callback of a timer, with when and where it ran.
class Calls {
 public:
  struct Call {
    QVTimer::Result result;
    Clock::time_point at;
    std::thread::id thread;
  };

  // The callback to hand to a timer; extra runs inside it after the call is recorded.
  QVTimer::Callback callback(std::function<void(QVTimer::Result)> extra = nullptr) {
    // The lambda keeps a pointer to this recorder, so the recorder must outlive the timer's last
    // callback.
    return [this, extra](QVTimer::Result result) {
      {
        // Notified under the lock: a test may destroy this object as soon as it sees the call.
        std::lock_guard<std::mutex> lock(mLock);
        mCalls.push_back({result, Clock::now(), std::this_thread::get_id()});
        mChanged.notify_all();
      }
      // Runs after the lock is released, so an extra that sleeps, cancels or restarts the timer
      // does not block a test reading the calls.
      if (extra) extra(result);
    };
  }

  // Waits until at least n calls have come; false when they did not come in time.
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mLock);
    // The predicate also covers calls that came before the wait began, as well as spurious
    // wakeups.
    return mChanged.wait_for(lock, kLongEnough, [&] { return mCalls.size() >= n; });
  }

  // Returns a copy, so the caller can walk it while the timer goes on recording.
  std::vector<Call> all() {
    std::lock_guard<std::mutex> lock(mLock);
    return mCalls;
  }

  std::vector<QVTimer::Result> results() {
    std::vector<QVTimer::Result> results;
    for (const Call& call : all()) results.push_back(call.result);
    return results;
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<Call> mCalls;
};

using Results = std::vector<QVTimer::Result>;

TEST(QVTimerTest, OneShotFiresOnceOnItsOwnThread) {
  Calls calls;
  const auto start = Clock::now();
  QVTimer timer(100, calls.callback(), false);
  EXPECT_TRUE(timer.isRunning());
  ASSERT_TRUE(calls.waitFor(1));
  // The call is recorded before the callback returns, so the timer may still be running for a
  // moment after waitFor.
  ASSERT_TRUE(eventually([&] { return !timer.isRunning(); }));
  std::this_thread::sleep_for(150ms);  // room for a second call, were there one

  const auto all = calls.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].result, QVTimer::TIMEOUT);
  // The start is taken before the timer is made, so the whole delay is inside the span; 5 ms are
  // allowed for a slightly early wakeup.
  EXPECT_GE(all[0].at - start, 95ms);
  EXPECT_NE(all[0].thread, std::this_thread::get_id());
}

TEST(QVTimerTest, RepeatingPeriodStartsWhenTheCallbackHasReturned) {
  Calls calls;
  QVTimer timer(100, calls.callback([](QVTimer::Result) { std::this_thread::sleep_for(50ms); }),
                true);
  ASSERT_TRUE(calls.waitFor(3));
  timer.cancel();
  const auto all = calls.all();
  // Only the first three calls are compared, as the cancel may add another.
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(all[i].result, QVTimer::TIMEOUT);
    // 50 ms in the callback plus a 100 ms period makes 150, less 5 of tolerance. A period counted
    // from the start of the callback would give about 100.
    EXPECT_GE(all[i].at - all[i - 1].at, 145ms);
    EXPECT_EQ(all[i].thread, all[0].thread);
  }
}

TEST(QVTimerTest, CancelDuringTheWaitGivesOneCancelledCallBeforeItReturns) {
  Calls calls;
  QVTimer timer(kNeverMs, calls.callback(), true);
  // Cancelling only once the timer thread is in its wait makes sure that the wait itself is
  // interrupted.
  ASSERT_TRUE(eventually([&] { return timer.isWaiting(); }));
  const auto start = Clock::now();
  timer.cancel();
  EXPECT_LT(Clock::now() - start, 10s);
  // Read without waiting: the callback must have finished by the time cancel returns.
  EXPECT_EQ(calls.results(), Results{QVTimer::CANCELLED});
  EXPECT_FALSE(timer.isRunning());
  timer.cancel();  // stopped: nothing more happens
  EXPECT_EQ(calls.results(), Results{QVTimer::CANCELLED});
}

TEST(QVTimerTest, CancelFromItsOwnCallbackReturnsAtOnce) {
  Calls calls;
  std::unique_ptr<QVTimer> timer;
  std::promise<Clock::duration> cancelTook;
  // Started only once the pointer is set, which the callback reads.
  timer = std::make_unique<QVTimer>(0, nullptr, false);
  timer->start(20, calls.callback([&](QVTimer::Result) {
    const auto start = Clock::now();
    timer->cancel();
    cancelTook.set_value(Clock::now() - start);
  }),
               true);
  auto took = cancelTook.get_future();
  ASSERT_EQ(took.wait_for(kLongEnough), std::future_status::ready);
  // Waiting for the running callback to end would block here for good, since cancel is called from
  // inside it.
  EXPECT_LT(took.get(), 5s);
  ASSERT_TRUE(eventually([&] { return !timer->isRunning(); }));
  std::this_thread::sleep_for(60ms);  // three periods, were it still repeating
  // The cancel ends the loop without a further CANCELLED call, because the timer was not waiting
  // at that moment.
  EXPECT_EQ(calls.results(), Results{QVTimer::TIMEOUT});
}

class QVTimerStopTest : public testing::TestWithParam<int> {};

TEST_P(QVTimerStopTest, StartWithoutPositiveDelayOnlyCancels) {
  Calls first, second;
  QVTimer timer(kNeverMs, first.callback(), false);
  ASSERT_TRUE(eventually([&] { return timer.isWaiting(); }));
  // A delay of zero or less still ends the running loop, but starts no new one, so the second
  // callback is never called.
  timer.start(GetParam(), second.callback(), true);
  EXPECT_EQ(first.results(), Results{QVTimer::CANCELLED});
  EXPECT_FALSE(timer.isRunning());
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(second.results().empty());
}

INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, QVTimerStopTest, testing::Values(0, -5));

TEST(QVTimerTest, ConstructedWithoutPositiveDelayStaysStopped) {
  Calls calls;
  QVTimer timer(0, calls.callback(), true);
  EXPECT_FALSE(timer.isRunning());
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(calls.results().empty());
}

TEST(QVTimerTest, StartOnARunningTimerEndsTheOldLoopFirst) {
  Calls first, second;
  QVTimer timer(kNeverMs, first.callback(), true);
  ASSERT_TRUE(eventually([&] { return timer.isWaiting(); }));
  timer.start(50, second.callback(), false);
  EXPECT_EQ(first.results(), Results{QVTimer::CANCELLED});  // before start returned
  ASSERT_TRUE(second.waitFor(1));
  EXPECT_EQ(second.results(), Results{QVTimer::TIMEOUT});
}

TEST(QVTimerTest, StartFromItsOwnCallbackReplacesTheLoop) {
  Calls first, second;
  std::unique_ptr<QVTimer> timer;
  timer = std::make_unique<QVTimer>(0, nullptr, false);
  timer->start(20, first.callback([&](QVTimer::Result result) {
    // Starts the replacement only on a timeout, so a CANCELLED call could not start the timer
    // again.
    if (result == QVTimer::TIMEOUT) timer->start(30, second.callback(), false);
  }),
               true);
  ASSERT_TRUE(second.waitFor(1));
  ASSERT_TRUE(eventually([&] { return !timer->isRunning(); }));
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(first.results(), Results{QVTimer::TIMEOUT});  // the old loop did not go on
  EXPECT_EQ(second.results(), Results{QVTimer::TIMEOUT});
}

TEST(QVTimerTest, DestroyingAWaitingTimerDeliversCancelled) {
  Calls calls;
  auto timer = std::make_unique<QVTimer>(kNeverMs, calls.callback(), true);
  ASSERT_TRUE(eventually([&] { return timer->isWaiting(); }));
  timer.reset();
  EXPECT_EQ(calls.results(), Results{QVTimer::CANCELLED});
}

TEST(QVTimerTest, DestroyingARepeatingTimerStopsIt) {
  Calls calls;
  auto timer = std::make_unique<QVTimer>(5, calls.callback(), true);
  ASSERT_TRUE(calls.waitFor(2));
  timer.reset();
  // Counted after the destruction, which may itself deliver a last call; from here on the number
  // must not change. The sleep that follows spans six periods.
  const size_t atDestruction = calls.all().size();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(calls.all().size(), atDestruction);
}

TEST(QVTimerTest, TimerDestroyedFromItsOwnCallback) {
  Calls calls;
  std::promise<void> destroyed;
  auto* timer = new QVTimer(0, nullptr, false);
  timer->start(10, calls.callback([&](QVTimer::Result) {
    delete timer;
    // Reached through the lambda's captures after the timer is gone, so the callback must stay
    // alive until it returns.
    destroyed.set_value();
  }),
               true);
  ASSERT_EQ(destroyed.get_future().wait_for(kLongEnough), std::future_status::ready);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(calls.results(), Results{QVTimer::TIMEOUT});
}

TEST(QVTimerTest, ThrowingCallbackStopsTheTimerWithoutEndingTheProcess) {
  Calls calls, again;
  test::LogCapture errors;
  // The call is recorded before the exception is thrown, so it still counts. Although the timer
  // repeats, the exception ends its loop.
  QVTimer timer(10, calls.callback([](QVTimer::Result) { throw std::runtime_error("boom"); }),
                true);
  ASSERT_TRUE(calls.waitFor(1));
  ASSERT_TRUE(eventually([&] { return !timer.isRunning(); }));
  // The timer may stop before its thread has finished writing the error line.
  EXPECT_TRUE(eventually([&] { return errors.contains("threw: boom"); }));
  // The timer can be started again.
  timer.start(10, again.callback(), false);
  ASSERT_TRUE(again.waitFor(1));
  EXPECT_EQ(calls.results(), Results{QVTimer::TIMEOUT});
}

}  // namespace
}  // namespace quorvex
