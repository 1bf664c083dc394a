/*
 * Exercises the task pool and its single worker with real threads: how the pool grows and picks a
 * worker, and what clearing, waiting and destruction do to running and queued tasks. Most tests
 * follow one pattern: a task reports that it has started and blocks at a gate, the test queues
 * more work or calls the pool in that known state, then opens the gate and checks what ran.
 * Objects that tasks capture by reference are declared before a pool held by value, so the pool is
 * destroyed first. Calls expected to block run through std::async, which lets the test observe
 * that they have not returned.
 */
#include "QVTaskQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "QVTaskQueueThread.h"
#include "Waiting.h"

namespace quorvex {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::Gate;
using test::kLongEnough;

// Tells the test that a task has begun, then holds it at a gate.
struct HeldTask {
  // Carries the worker's thread id, so a test can tell which worker took the task. A promise can
  // be set only once, so each HeldTask serves for a single run.
  std::promise<std::thread::id> started;
  Gate release;
  std::atomic<bool> finished{false};

  // The returned task captures this, so the HeldTask must outlive the run.
  QVTaskQueue::Task task() {
    return [this] {
      started.set_value(std::this_thread::get_id());
      release.wait();
      finished = true;
    };
  }
};

std::string currentThreadName() {
  // Zeroed, so that a failed lookup gives an empty name instead of stray bytes.
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

class QVTaskQueueSizeTest : public testing::TestWithParam<int> {};

TEST_P(QVTaskQueueSizeTest, SizeBelowOneBehavesAsOneThread) {
  HeldTask first;
  std::promise<std::thread::id> second;
  QVTaskQueue queue(GetParam(), "SmallQueue");
  EXPECT_EQ(queue.maxThreads(), 1);
  // Workers are made on demand: a new pool has none until its first task arrives.
  EXPECT_EQ(queue.threadCount(), 0u);

  queue.addTask(first.task());
  const std::thread::id firstThread = first.started.get_future().get();
  queue.addTask([&second] { second.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(queue.threadCount(), 1u);  // busy, but the pool may not grow

  first.release.open();
  auto secondThread = second.get_future();
  ASSERT_EQ(secondThread.wait_for(kLongEnough), std::future_status::ready);
  // The same thread id shows that the second task waited for the one worker.
  EXPECT_EQ(secondThread.get(), firstThread);
  EXPECT_TRUE(first.finished);
}

INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, QVTaskQueueSizeTest, testing::Values(0, -3));

TEST(QVTaskQueueTest, PoolOfOneRunsTasksInOrderOneAtATime) {
  std::mutex orderLock;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  QVTaskQueue queue(1, "OrderQueue");
  for (int i = 0; i < 10; ++i) {
    queue.addTask([&, i] {
      // Counts this task too: 1 when it runs alone, 2 or more if another one overlaps it.
      const int now = ++running;
      if (now > mostAtOnce) mostAtOnce = now;
      std::this_thread::sleep_for(1ms);  // room for an overlap, were there one
      {
        std::lock_guard<std::mutex> lock(orderLock);
        order.push_back(i);
      }
      --running;
    });
  }
  // The worker may still be pushing, so each poll takes the lock. Once ten entries are seen no
  // task writes again, and the check below can read the vector without it.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> lock(orderLock);
    return order.size() == 10;
  }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(mostAtOnce, 1);
}

TEST(QVTaskQueueTest, PoolOfTwoGrowsWhenBusyThenPicksTheLeastLoaded) {
  HeldTask first, second;
  std::promise<std::thread::id> third, fourth;
  QVTaskQueue queue(2, "PairQueue");
  queue.addTask(first.task());
  // Waiting for the start makes sure the first worker is busy when the second task arrives; that
  // is what makes the pool add a worker.
  const std::thread::id firstThread = first.started.get_future().get();
  queue.addTask(second.task());
  const std::thread::id secondThread = second.started.get_future().get();
  EXPECT_NE(secondThread, firstThread);
  EXPECT_EQ(queue.threadCount(), 2u);

  // Both workers hold one task: the tie goes to the newer worker, which stands first.
  queue.addTask([&third] { third.set_value(std::this_thread::get_id()); });
  // Now the first worker has fewer pending tasks.
  queue.addTask([&fourth] { fourth.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(queue.threadCount(), 2u);

  // Both gates stay closed until all four tasks are placed, so the loads are fixed at each choice:
  // 1 and 1 for the third task, then 2 on the second worker against 1 on the first for the fourth.
  first.release.open();
  second.release.open();
  EXPECT_EQ(third.get_future().get(), secondThread);
  EXPECT_EQ(fourth.get_future().get(), firstThread);
}

TEST(QVTaskQueueTest, ClearTaskWaitsForTheRunningTaskAndDropsTheQueued) {
  HeldTask running;
  std::atomic<int> queuedRuns{0};
  std::promise<void> later;
  QVTaskQueue queue(1, "ClearQueue");
  queue.addTask(running.task());
  running.started.get_future().wait();
  for (int i = 0; i < 5; ++i) queue.addTask([&queuedRuns] { ++queuedRuns; });

  auto cleared = std::async(std::launch::async, [&queue] { queue.clearTask(); });
  // The gate is still closed, so the clear must not have returned yet.
  EXPECT_EQ(cleared.wait_for(50ms), std::future_status::timeout);
  running.release.open();
  ASSERT_EQ(cleared.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_TRUE(running.finished);  // returned only after the running task

  // Shows that the pool still takes work after a clear. With one worker running tasks in order,
  // any survivor of the clear would have run before this task, so the count checked afterwards is
  // final.
  queue.addTask([&later] { later.set_value(); });
  ASSERT_EQ(later.get_future().wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(queuedRuns, 0);
}

TEST(QVTaskQueueTest, WaitForQueuedTasksReturnsOnceEveryEarlierTaskOfEveryWorkerHasRun) {
  HeldTask first, second;
  std::atomic<int> queuedRuns{0};
  QVTaskQueue queue(2, "WaitQueue");
  queue.addTask(first.task());
  first.started.get_future().wait();
  queue.addTask(second.task());
  second.started.get_future().wait();
  // The six tasks land behind both held tasks, so the wait has to cover two workers.
  for (int i = 0; i < 6; ++i) queue.addTask([&queuedRuns] { ++queuedRuns; });

  auto waited = std::async(std::launch::async, [&queue] {
    return queue.waitForQueuedTasks(std::chrono::duration_cast<std::chrono::milliseconds>(
        kLongEnough));
  });
  // Opening one gate lets only that worker's share run; the wait must go on for the other one.
  first.release.open();
  EXPECT_EQ(waited.wait_for(50ms), std::future_status::timeout);  // the other worker holds
  second.release.open();
  ASSERT_EQ(waited.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_TRUE(waited.get());
  EXPECT_EQ(queuedRuns, 6);
}

TEST(QVTaskQueueTest, WaitForQueuedTasksGivesUpAtItsBoundAndLeavesTheTasksQueued) {
  HeldTask running;
  std::promise<void> queued;
  QVTaskQueue queue(1, "BoundQueue");
  EXPECT_TRUE(queue.waitForQueuedTasks(0ms));  // no worker yet: nothing to wait for
  queue.addTask(running.task());
  running.started.get_future().wait();
  queue.addTask([&queued] { queued.set_value(); });

  // Running out of time returns false and cancels nothing: the queued task still runs once the
  // gate opens.
  EXPECT_FALSE(queue.waitForQueuedTasks(20ms));
  running.release.open();
  EXPECT_EQ(queued.get_future().wait_for(kLongEnough), std::future_status::ready);
}

TEST(QVTaskQueueTest, WaitForQueuedTasksEndsWhenAClearDropsThem) {
  HeldTask running;
  std::atomic<int> queuedRuns{0};
  QVTaskQueue queue(1, "ClearedWaitQueue");
  queue.addTask(running.task());
  running.started.get_future().wait();
  for (int i = 0; i < 3; ++i) queue.addTask([&queuedRuns] { ++queuedRuns; });

  auto waited = std::async(std::launch::async, [&queue] {
    return queue.waitForQueuedTasks(std::chrono::duration_cast<std::chrono::milliseconds>(
        kLongEnough));
  });
  // The one worker holds the running task, the three and the wait's marker.
  ASSERT_TRUE(eventually([&queue] { return queue.getThread()->taskCount() == 5; }));
  // Started only after the wait's marker is queued; an earlier clear could empty the queue before
  // the wait began. It needs its own thread because it blocks until the held task returns.
  auto cleared = std::async(std::launch::async, [&queue] { queue.clearTask(); });
  // Over before the running task returns: nothing queued before the wait is left.
  ASSERT_EQ(waited.wait_for(kLongEnough), std::future_status::ready);
  // Dropped tasks count as done: the wait succeeds although none of the three ran.
  EXPECT_TRUE(waited.get());
  EXPECT_FALSE(running.finished);
  running.release.open();
  // The clear must have returned before the count is read and the locals go out of scope.
  cleared.wait();
  EXPECT_EQ(queuedRuns, 0);
}

// A task that waited for its own worker would wait for itself, so the call has to return false
// instead of blocking until its time limit.
TEST(QVTaskQueueTest, WaitForQueuedTasksFromTheQueuesOwnTaskRefusesAtOnce) {
  std::promise<bool> waited;
  QVTaskQueue queue(1, "SelfWaitQueue");
  queue.addTask([&] { waited.set_value(queue.waitForQueuedTasks(
                          std::chrono::duration_cast<std::chrono::milliseconds>(kLongEnough))); });
  auto result = waited.get_future();
  ASSERT_EQ(result.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_FALSE(result.get());
}

TEST(QVTaskQueueTest, TaskClearingItsOwnPoolDoesNotWaitForItself) {
  Gate go;
  std::atomic<int> queuedRuns{0};
  std::promise<void> addedAfterClear;
  QVTaskQueue queue(1, "SelfClearQueue");
  queue.addTask([&] {
    // Holds the task until the five others are queued; without the gate the clear might find
    // nothing to drop.
    go.wait();
    queue.clearTask();
    // Runs after the clearing task on the same worker, behind anything the clear left. Once it has
    // run, a count of zero means that all five were dropped.
    queue.addTask([&addedAfterClear] { addedAfterClear.set_value(); });
  });
  for (int i = 0; i < 5; ++i) queue.addTask([&queuedRuns] { ++queuedRuns; });
  go.open();
  ASSERT_EQ(addedAfterClear.get_future().wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(queuedRuns, 0);
}

TEST(QVTaskQueueTest, DestroyingAPoolRunsNoQueuedTaskAndWaitsForTheRunningOne) {
  HeldTask running;
  // Shared, so that its use count shows whether the dropped tasks still exist: each queued lambda
  // owns one reference.
  auto queuedRuns = std::make_shared<std::atomic<int>>(0);
  auto queue = QVTaskQueue::create(1, "DoomedQueue");
  queue->addTask(running.task());
  running.started.get_future().wait();
  for (int i = 0; i < 10; ++i) queue->addTask([queuedRuns] { ++*queuedRuns; });

  // The destructor blocks while the held task runs, so it is called on another thread.
  auto destroyed = std::async(std::launch::async, [&queue] { queue.reset(); });
  EXPECT_EQ(destroyed.wait_for(50ms), std::future_status::timeout);
  running.release.open();
  ASSERT_EQ(destroyed.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_TRUE(running.finished);
  EXPECT_EQ(*queuedRuns, 0);
  EXPECT_EQ(queuedRuns.use_count(), 1);  // the dropped tasks were freed
}

TEST(QVTaskQueueTest, IdlePoolIsDestroyedAtOnce) {
  std::promise<void> ran;
  auto queue = QVTaskQueue::create(3, "IdleQueue");
  queue->addTask([&ran] { ran.set_value(); });
  ran.get_future().wait();
  // The check is that this returns: a destructor that missed an idle worker would hang the test
  // here.
  queue.reset();
  SUCCEED();
}

TEST(QVTaskQueueTest, PoolDestroyedFromItsOwnTask) {
  auto after = std::make_shared<std::atomic<int>>(0);
  std::promise<void> done;
  Gate go;
  auto queue = QVTaskQueue::create(1, "SelfDestroyQueue");
  queue->addTask([&] {
    go.wait();
    queue.reset();  // the last reference: deletes the pool from inside its worker
    done.set_value();
  });
  // Queued before the gate opens, so it is pending when the first task deletes the pool.
  queue->addTask([after] { ++*after; });
  go.open();
  // Set after the reset inside the task, so it proves that the destructor returned on the worker's
  // own thread and that the task could go on.
  ASSERT_EQ(done.get_future().wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(*after, 0);
  EXPECT_EQ(after.use_count(), 1);  // dropped with the pool
}

// What a task captured is let go once it has run, on the worker; when that was the pool's
// last holder (an object that owns the pool and has queued work on it), the pool goes there.
TEST(QVTaskQueueTest, PoolReleasedWithTheCapturesOfItsLastTask) {
  // Owner and pool hold each other: the owner has the queue, and the queued tasks have the owner.
  // The cycle ends only as the tasks run and their captures are released.
  struct Owner {
    std::shared_ptr<QVTaskQueue> queue;
    std::promise<void>* gone = nullptr;
    // A destructor body runs before the members are destroyed, so this signals just ahead of the
    // release of the queue member.
    ~Owner() { gone->set_value(); }
  };
  std::promise<void> gone;
  Gate go;
  auto owner = std::make_shared<Owner>();
  owner->gone = &gone;
  owner->queue = QVTaskQueue::create(1, "ReleasedByTask");
  owner->queue->addTask([owner, &go] { go.wait(); });
  owner->queue->addTask([owner] {});
  // Must come before the gate opens. The tasks are then the only holders, and the last reference
  // is dropped on the worker, with the captures of the empty second task.
  owner.reset();
  go.open();
  EXPECT_EQ(gone.get_future().wait_for(kLongEnough), std::future_status::ready);
}

TEST(QVTaskQueueTest, ExceptionEscapingATaskIsReportedAndTheWorkerGoesOn) {
  std::promise<void> after;
  QVTaskQueue queue(1, "ThrowingQueue");
  test::LogCapture errors;
  queue.addTask([] { throw std::runtime_error("disk on fire"); });
  // An int is not a std::exception and has no message, so the log line falls back to a fixed text.
  queue.addTask([] { throw 42; });
  queue.addTask([&after] { after.set_value(); });
  // The third task runs on the same worker after both throwing ones, so their two reports are
  // expected to be in the log by now.
  ASSERT_EQ(after.get_future().wait_for(kLongEnough), std::future_status::ready);
  EXPECT_TRUE(errors.contains("task of queue \"ThrowingQueue\" threw: disk on fire"));
  EXPECT_TRUE(errors.contains("task of queue \"ThrowingQueue\" threw: an exception of unknown type"));
}

struct ThreadNameCase {
  std::string queueName;
  std::string expected;  // empty: the thread keeps the name it inherited
};

class QVTaskQueueThreadNameTest : public testing::TestWithParam<ThreadNameCase> {};

TEST_P(QVTaskQueueThreadNameTest, WorkerThreadCarriesTheQueueName) {
  const ThreadNameCase& c = GetParam();
  // On Linux a new thread starts with its creator's name, so this is what a worker without a name
  // should show.
  const std::string inherited = currentThreadName();
  std::promise<std::string> seen;
  QVTaskQueue::QVTaskQueueThread worker(c.queueName);
  worker.executeTask([&seen] { seen.set_value(currentThreadName()); });
  EXPECT_EQ(seen.get_future().get(), c.expected.empty() ? inherited : c.expected);
  EXPECT_EQ(worker.name(), c.queueName);  // the whole name stays with the worker
}

// Linux limits a thread name to 15 characters plus the terminating NUL. "LogingTaskQueue" has
// exactly 15 and fits; the longer name is cut to its first 15, "DownloadThumbna".
INSTANTIATE_TEST_SUITE_P(
    Names, QVTaskQueueThreadNameTest,
    testing::Values(ThreadNameCase{"LogingTaskQueue", "LogingTaskQueue"},
                    ThreadNameCase{"DownloadThumbnailAttachmentsQueue", "DownloadThumbna"},
                    ThreadNameCase{"", ""}));

TEST(QVTaskQueueThreadTest, PendingCountIncludesTheRunningTask) {
  HeldTask running;
  QVTaskQueue::QVTaskQueueThread worker("CountThread");
  worker.executeTask(running.task());
  running.started.get_future().wait();
  worker.executeTask([] {});
  worker.executeTask(QVTaskQueue::Task());  // nothing to run: ignored
  // One running and one queued; counting the null task would make it 3.
  EXPECT_EQ(worker.taskCount(), 2u);
  running.release.open();
  // The count drops on the worker some time after the gate opens, so it is polled.
  EXPECT_TRUE(eventually([&worker] { return worker.taskCount() == 0; }));
}

TEST(QVTaskQueueThreadTest, WorkerDestroyedFromItsOwnTaskFinishesThatTask) {
  auto* worker = new QVTaskQueue::QVTaskQueueThread("SelfEndingThread");
  std::promise<void> finished;
  std::atomic<bool> queuedRan{false};
  Gate go;
  worker->executeTask([&] {
    go.wait();
    EXPECT_TRUE(worker->isCurrentThread());
    // A thread cannot join itself, so the destructor must return without waiting for this task.
    // The lambda still reads its captures on the next line, so the running task has to outlive the
    // worker object.
    delete worker;
    finished.set_value();  // still on the detached thread
  });
  worker->executeTask([&queuedRan] { queuedRan = true; });
  go.open();
  ASSERT_EQ(finished.get_future().wait_for(kLongEnough), std::future_status::ready);
  EXPECT_FALSE(queuedRan);
}

class QVTaskQueueStressTest : public testing::TestWithParam<int> {};

TEST_P(QVTaskQueueStressTest, ManyPostersLoseNoTaskAndRunEachOnce) {
  constexpr int kPosters = 8;
  constexpr int kTasksEach = 10000;
  constexpr int kTotal = kPosters * kTasksEach;
  // Sized at construction because atomics cannot be copied or moved; every count starts at zero.
  std::vector<std::atomic<int>> runs(kTotal);
  std::atomic<int> done{0};
  std::promise<void> allDone;
  QVTaskQueue queue(GetParam(), "StressQueue");

  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kTasksEach; ++i) {
        // Gives each task its own slot: poster 2 with i = 5 gets 20005, and the highest of the
        // 80000 ids is 79999.
        const int id = p * kTasksEach + i;
        queue.addTask([&, id] {
          ++runs[id];
          // The increment hands each task a different total, so just one of them sees kTotal.
          // Setting the promise a second time would throw.
          if (++done == kTotal) allDone.set_value();
        });
      }
    });
  }
  for (std::thread& poster : posters) poster.join();
  ASSERT_EQ(allDone.get_future().wait_for(kLongEnough * 3), std::future_status::ready);
  int wrong = 0;
  // Adds 1 for each id that ran zero times or more than once, giving one check instead of 80000.
  for (const std::atomic<int>& count : runs) wrong += count != 1;
  EXPECT_EQ(wrong, 0);
  // An upper bound only: the pool grows when its workers are busy and may never need its full
  // size.
  EXPECT_LE(queue.threadCount(), static_cast<size_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(OneAndFourThreads, QVTaskQueueStressTest, testing::Values(1, 4));

}  // namespace
}  // namespace quorvex
