/*
 * Tests threads that wait on a string key until another thread notifies, cancels or discards it,
 * or until time runs out. Most tests start a wait on a helper thread, poll until the tracker
 * reports the key as registered, send a signal and then check the result and code that the wait
 * returned. That polling is essential, because a signal for an unknown key is dropped. prepare is
 * the other way to order things: it registers the key before the request goes out, so an early
 * answer is kept. The last tests use the semaphore without the tracker.
 */
#include "QVSemaphoreTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Waiting.h"

namespace quorvex {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::kLongEnough;
using Clock = std::chrono::steady_clock;
using Result = QVSemaphoreTracker::Result;

// In milliseconds. It is long enough that a wait which ends soon must have been ended by a signal
// and not by its own limit.
constexpr long kLongWaitMs = 30000;

struct Outcome {
  Result result;
  int code;
  Clock::duration took;
};

// Waits on the key on a thread of its own.
std::future<Outcome> waitAsync(QVSemaphoreTracker& tracker, const std::string& key, long ms) {
  // The key is copied because the thread may outlive the caller's string, but the tracker is held
  // by reference and must outlive the future. Declaring the tracker first ensures this: a future
  // from std::async waits for its thread when it is destroyed, and locals are destroyed in reverse
  // order.
  return std::async(std::launch::async, [&tracker, key, ms] {
    // No test sends -100, so finding it in an outcome means that the wait never set the code.
    int code = -100;
    const auto start = Clock::now();
    const Result result = tracker.wait(key, code, ms);
    return Outcome{result, code, Clock::now() - start};
  });
}

bool isDone(std::future<Outcome>& outcome) {
  // Waits for a limited time, so a signal that was lost shows up as a failure and not as an
  // endless get().
  return outcome.wait_for(kLongEnough) == std::future_status::ready;
}

// Takes the value out of the future, which can be done only once, so an outcome must not be passed
// here twice.
void expectEnded(std::future<Outcome>& outcome, Result result, int code) {
  ASSERT_TRUE(isDone(outcome));
  const Outcome o = outcome.get();
  EXPECT_EQ(o.result, result);
  EXPECT_EQ(o.code, code);
}

TEST(QVSemaphoreTrackerTest, NotifyDuringAWaitEndsItAtOnceWithTheCode) {
  QVSemaphoreTracker tracker;
  EXPECT_FALSE(tracker.isWaiting("msg-1"));
  auto outcome = waitAsync(tracker, "msg-1", kLongWaitMs);
  ASSERT_TRUE(eventually([&] { return tracker.isWaiting("msg-1"); }));
  EXPECT_EQ(tracker.count(), 1u);

  EXPECT_TRUE(tracker.notify("msg-1", 7));
  ASSERT_TRUE(isDone(outcome));
  const Outcome o = outcome.get();
  EXPECT_EQ(o.result, QVSemaphoreTracker::NOTIFIED);
  EXPECT_EQ(o.code, 7);
  EXPECT_LT(o.took, 10s);  // nowhere near its 30 s
  EXPECT_FALSE(tracker.isWaiting("msg-1"));
  EXPECT_EQ(tracker.count(), 0u);
}

TEST(QVSemaphoreTrackerTest, NotifyBeforeAnyWaitIsNotRemembered) {
  QVSemaphoreTracker tracker;
  EXPECT_FALSE(tracker.notify("msg-2"));
  EXPECT_FALSE(tracker.cancel("msg-2", 1));
  const auto start = Clock::now();
  EXPECT_EQ(tracker.wait("msg-2", 150), QVSemaphoreTracker::TIMEOUT);
  // Slightly less than the 150 ms asked for, to leave room for rounding in the timer.
  EXPECT_GE(Clock::now() - start, 140ms);
  EXPECT_FALSE(tracker.isWaiting("msg-2"));
  EXPECT_EQ(tracker.count(), 0u);
}

// The parameter is the time limit in milliseconds; zero and a negative value must both mean no
// limit.
class QVSemaphoreTrackerUnlimitedTest : public testing::TestWithParam<long> {};

TEST_P(QVSemaphoreTrackerUnlimitedTest, NoTimeLimitWaitsUntilSignalled) {
  QVSemaphoreTracker tracker;
  auto outcome = waitAsync(tracker, "login", GetParam());
  ASSERT_TRUE(eventually([&] { return tracker.isWaiting("login"); }));
  // Still pending after 100 ms, so a limit of 0 is not taken as an immediate timeout.
  EXPECT_EQ(outcome.wait_for(100ms), std::future_status::timeout);
  EXPECT_TRUE(tracker.cancel("login", 5));
  expectEnded(outcome, QVSemaphoreTracker::CANCELLED, 5);
}

INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, QVSemaphoreTrackerUnlimitedTest,
                         testing::Values(0L, -1L));

TEST(QVSemaphoreTrackerTest, RemoveAllCancelsEveryWaiterWithTheCode) {
  QVSemaphoreTracker tracker;
  auto first = waitAsync(tracker, "a", kLongWaitMs);
  auto second = waitAsync(tracker, "b", kLongWaitMs);
  // Both waits must be registered first; one that started after removeAll would not be cancelled
  // by it.
  ASSERT_TRUE(eventually([&] { return tracker.count() == 2; }));

  tracker.removeAll(3);
  expectEnded(first, QVSemaphoreTracker::CANCELLED, 3);
  expectEnded(second, QVSemaphoreTracker::CANCELLED, 3);
  EXPECT_EQ(tracker.count(), 0u);

  // Waits begun afterwards are not touched by the earlier removeAll.
  EXPECT_EQ(tracker.wait("c", 50), QVSemaphoreTracker::TIMEOUT);
}

TEST(QVSemaphoreTrackerTest, RemoveAllExceptSparesTheKeysItIsTold) {
  QVSemaphoreTracker tracker;
  auto spared = waitAsync(tracker, "keep-1", kLongWaitMs);
  auto ended = waitAsync(tracker, "end-1", kLongWaitMs);
  ASSERT_TRUE(eventually([&] { return tracker.count() == 2; }));

  // The function returns true for keys to spare. rfind with position 0 can match only at the
  // start: "keep-1" gives 0 and is spared, "end-1" gives npos and is cancelled with -2.
  tracker.removeAllExcept(-2, [](const std::string& key) { return key.rfind("keep", 0) == 0; });
  expectEnded(ended, QVSemaphoreTracker::CANCELLED, -2);
  EXPECT_EQ(spared.wait_for(50ms), std::future_status::timeout);
  EXPECT_TRUE(tracker.notify("keep-1", 4));
  expectEnded(spared, QVSemaphoreTracker::NOTIFIED, 4);
}

TEST(QVSemaphoreTrackerTest, FilterNotifiesEveryKeyFoundInTheText) {
  QVSemaphoreTracker tracker;
  auto longKey = waitAsync(tracker, "msg-12", kLongWaitMs);
  auto prefixKey = waitAsync(tracker, "msg-1", kLongWaitMs);
  auto otherKey = waitAsync(tracker, "msg-9", kLongWaitMs);
  ASSERT_TRUE(eventually([&] { return tracker.count() == 3; }));

  EXPECT_FALSE(tracker.filter("ack for msg-3"));
  EXPECT_EQ(tracker.count(), 3u);

  // Keys are looked for as plain substrings, so this text ends the wait for "msg-12" and also the
  // one for "msg-1", which is contained in it.
  EXPECT_TRUE(tracker.filter("ack for msg-12 arrived"));
  expectEnded(longKey, QVSemaphoreTracker::NOTIFIED, 0);  // filter gives no code
  expectEnded(prefixKey, QVSemaphoreTracker::NOTIFIED, 0);
  EXPECT_EQ(otherKey.wait_for(50ms), std::future_status::timeout);
  EXPECT_TRUE(tracker.isWaiting("msg-9"));
  // Ends the remaining wait, which would otherwise hold up the end of the test until its own
  // limit.
  tracker.removeAll();
  expectEnded(otherKey, QVSemaphoreTracker::CANCELLED, 0);
}

TEST(QVSemaphoreTrackerTest, KeyPreparedBeforeSendingKeepsAnEarlyAnswer) {
  QVSemaphoreTracker tracker;
  ASSERT_TRUE(tracker.prepare("msg-fast"));
  EXPECT_FALSE(tracker.prepare("msg-fast"));  // already registered
  EXPECT_TRUE(tracker.isWaiting("msg-fast"));

  // The answer overtakes the waiting thread.
  EXPECT_TRUE(tracker.notify("msg-fast", 9));
  int code = -1;
  const auto start = Clock::now();
  EXPECT_EQ(tracker.wait("msg-fast", code, kLongWaitMs), QVSemaphoreTracker::NOTIFIED);
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_EQ(code, 9);
  // The wait has used up the prepared key, so the key is no longer registered.
  EXPECT_FALSE(tracker.isWaiting("msg-fast"));
}

TEST(QVSemaphoreTrackerTest, DiscardGivesUpAPreparedKey) {
  QVSemaphoreTracker tracker;
  ASSERT_TRUE(tracker.prepare("never-sent"));
  EXPECT_TRUE(tracker.discard("never-sent"));
  EXPECT_FALSE(tracker.isWaiting("never-sent"));
  EXPECT_FALSE(tracker.notify("never-sent"));
  EXPECT_FALSE(tracker.discard("never-sent"));
  EXPECT_EQ(tracker.count(), 0u);
}

TEST(QVSemaphoreTrackerTest, DiscardEndsAWaitUnderWay) {
  QVSemaphoreTracker tracker;
  auto outcome = waitAsync(tracker, "k", kLongWaitMs);
  ASSERT_TRUE(eventually([&] { return tracker.isWaiting("k"); }));
  EXPECT_TRUE(tracker.discard("k"));
  // Checked before the outcome is awaited, so discard itself must remove the key without relying
  // on the woken thread.
  EXPECT_FALSE(tracker.isWaiting("k"));
  expectEnded(outcome, QVSemaphoreTracker::CANCELLED, 0);
}

TEST(QVSemaphoreTrackerTest, SecondWaitOnAKeyJoinsTheFirst) {
  QVSemaphoreTracker tracker;
  auto first = waitAsync(tracker, "shared", kLongWaitMs);
  ASSERT_TRUE(eventually([&] { return tracker.isWaiting("shared"); }));
  auto second = waitAsync(tracker, "shared", kLongWaitMs);
  // Nothing visible tells when the second wait has joined, so this pause gives it time. It also
  // shows that joining returns at once for neither reason: no signal and no refusal.
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  EXPECT_TRUE(tracker.notify("shared", 4));
  expectEnded(first, QVSemaphoreTracker::NOTIFIED, 4);
  expectEnded(second, QVSemaphoreTracker::NOTIFIED, 4);
  EXPECT_EQ(tracker.count(), 0u);
}

TEST(QVSemaphoreTrackerTest, ManyThreadsPrepareSendAndWait) {
  constexpr int kThreads = 8;
  constexpr int kRequestsEach = 100;
  QVSemaphoreTracker tracker;
  std::atomic<int> notified{0};
  std::vector<std::thread> waiters;
  for (int t = 0; t < kThreads; ++t) {
    waiters.emplace_back([&, t] {
      for (int i = 0; i < kRequestsEach; ++i) {
        // Thread and round number make the key unique, for example "req-3-17", so an answer can
        // reach only its own request.
        const std::string key = "req-" + std::to_string(t) + "-" + std::to_string(i);
        // Must come before the answering thread starts, or a quick notify would find no key and be
        // lost.
        tracker.prepare(key);
        // The "receive thread" answers at once, often before the wait has begun.
        std::thread answer([&tracker, key, i] { tracker.notify(key, i); });
        // The codes sent run from 0 to 99, so -1 cannot pass for an answer.
        int code = -1;
        if (tracker.wait(key, code, kLongWaitMs) == QVSemaphoreTracker::NOTIFIED &&
            code == i) {
          ++notified;
        }
        answer.join();
      }
    });
  }
  for (std::thread& waiter : waiters) waiter.join();
  // 8 threads with 100 requests each must give 800; one lost or mixed-up answer lowers the count.
  EXPECT_EQ(notified, kThreads * kRequestsEach);
  EXPECT_EQ(tracker.count(), 0u);
}

// ---- the semaphore on its own ----

TEST(QVSemaphoreTest, IdleSemaphoreIgnoresSignals) {
  QVSemaphoreTracker::QVSemaphore semaphore;
  semaphore.notify(1);
  semaphore.cancel(2);
  int code = -1;
  EXPECT_EQ(semaphore.wait(code, 30), QVSemaphoreTracker::TIMEOUT);
  // The wait overwrote -1 with 0, so neither the result nor the code of the two dropped signals
  // was stored.
  EXPECT_EQ(code, 0);
}

TEST(QVSemaphoreTest, PreparedSemaphoreKeepsTheLastSignalForTheComingWait) {
  QVSemaphoreTracker::QVSemaphore semaphore;
  semaphore.prepare();
  semaphore.notify(1);
  // Replaces the pending notify, so the coming wait reports the cancel and its code 2.
  semaphore.cancel(2);
  int code = -1;
  EXPECT_EQ(semaphore.wait(code, kLongWaitMs), QVSemaphoreTracker::CANCELLED);
  EXPECT_EQ(code, 2);

  // Nothing carries over: an unprepared wait starts afresh, and the code stays the last one.
  EXPECT_EQ(semaphore.wait(code, 30), QVSemaphoreTracker::TIMEOUT);
  EXPECT_EQ(code, 2);
}

TEST(QVSemaphoreTest, SignalWithoutCodeKeepsTheLastCode) {
  QVSemaphoreTracker::QVSemaphore semaphore;
  semaphore.prepare();
  semaphore.notify(6);
  int code = -1;
  EXPECT_EQ(semaphore.wait(code, kLongWaitMs), QVSemaphoreTracker::NOTIFIED);
  // The first wait used up the earlier preparation; without a new one the next notify would be
  // ignored.
  semaphore.prepare();
  semaphore.notify();
  EXPECT_EQ(semaphore.wait(code, kLongWaitMs), QVSemaphoreTracker::NOTIFIED);
  EXPECT_EQ(code, 6);
}

}  // namespace
}  // namespace quorvex
