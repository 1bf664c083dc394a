/*
 * Checks that tasks posted through a lifetime guard run while it is open, do nothing once it is
 * closed or destroyed, and hold up close() while they run. The tests control the timing by keeping
 * the task thread busy or by stopping a task at a gate. They then drain the queue before looking
 * at the flags the tasks set.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "QVLifetimeGuard.h"
#include "QVTaskQueueThread.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace {

using test::eventually;
using test::Gate;
using test::kLongEnough;
using test::TaskQueueHold;
using Thread = QVTaskQueue::QVTaskQueueThread;

// Runs on the thread and waits for everything queued before it.
void drain(Thread& thread) {
  // The task shares ownership of the promise, so the promise still exists if the wait below gives
  // up before the task has run.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  thread.executeTask([done] { done->set_value(); });
  ASSERT_EQ(finished.wait_for(kLongEnough), std::future_status::ready);
}

TEST(QVLifetimeGuardTest, PostedTaskRunsWhileOpen) {
  auto thread = std::make_shared<Thread>("GuardTest");
  QVLifetimeGuard guard;
  std::atomic<bool> ran{false};
  guard.post(thread, [&] { ran = true; });
  drain(*thread);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(guard.isOpen());
}

TEST(QVLifetimeGuardTest, TaskStartingAfterCloseDoesNothing) {
  auto thread = std::make_shared<Thread>("GuardTest");
  QVLifetimeGuard guard;
  std::atomic<bool> ran{false};
  {
    // Keeps the thread occupied until the block ends. The task is thereby still queued when
    // close() is called and gets its turn only afterwards.
    TaskQueueHold hold(*thread);
    ASSERT_TRUE(hold.started());
    guard.post(thread, [&] { ran = true; });
    guard.close();
    EXPECT_FALSE(guard.isOpen());
  }
  drain(*thread);
  EXPECT_FALSE(ran);
}

TEST(QVLifetimeGuardTest, TaskOutlivingItsGuardDoesNothing) {
  auto thread = std::make_shared<Thread>("GuardTest");
  auto owner = std::make_unique<int>(7);
  std::atomic<int> seen{0};
  {
    TaskQueueHold hold(*thread);
    ASSERT_TRUE(hold.started());
    auto guard = std::make_unique<QVLifetimeGuard>();
    // The captured raw pointer does not keep the int alive. A task that ran after all would read
    // freed memory or store 7, while the test expects 0.
    guard->post(thread, [&seen, value = owner.get()] { seen = *value; });
    // The owner goes first, as in a destructor that frees what its tasks use.
    guard.reset();
    owner.reset();
  }
  drain(*thread);
  EXPECT_EQ(seen, 0);
}

TEST(QVLifetimeGuardTest, CloseWaitsForTheRunningTask) {
  auto thread = std::make_shared<Thread>("GuardTest");
  QVLifetimeGuard guard;
  Gate gate;
  std::promise<void> started;
  std::atomic<bool> taskFinished{false};
  std::atomic<bool> finishedWhenClosed{false};
  std::atomic<bool> closeReturned{false};
  guard.post(thread, [&] {
    started.set_value();
    gate.wait();
    taskFinished = true;
  });
  // The task must be running before close() is called. Otherwise close() could come first, the
  // task would be skipped and there would be nothing to wait for.
  ASSERT_EQ(started.get_future().wait_for(kLongEnough), std::future_status::ready);

  // close() blocks here, so it needs a thread of its own while the test opens the gate. The task's
  // flag is read right after close() returns, which shows whether the task had finished by then.
  std::thread closer([&] {
    guard.close();
    finishedWhenClosed = taskFinished.load();
    closeReturned = true;
  });
  // The guard reads closed as soon as close() has begun; it cannot return while the task
  // waits at the gate.
  ASSERT_TRUE(eventually([&] { return !guard.isOpen(); }));
  EXPECT_FALSE(closeReturned);
  gate.open();
  closer.join();
  EXPECT_TRUE(closeReturned);
  EXPECT_TRUE(finishedWhenClosed);
}

// If close() waited for the task that calls it, neither could go on, and drain() would run into
// its time limit.
TEST(QVLifetimeGuardTest, TaskThatClosesItsOwnGuardDoesNotWaitForItself) {
  auto thread = std::make_shared<Thread>("GuardTest");
  auto guard = std::make_shared<QVLifetimeGuard>();
  std::atomic<bool> afterClose{false};
  guard->post(thread, [&] {
    guard->close();
    afterClose = true;
  });
  drain(*thread);
  EXPECT_TRUE(afterClose);
  EXPECT_FALSE(guard->isOpen());
}

TEST(QVLifetimeGuardTest, ThrowingTaskStillCountsAsReturned) {
  auto thread = std::make_shared<Thread>("GuardTest");
  QVLifetimeGuard guard;
  guard.post(thread, [] { throw std::runtime_error("listener failed"); });
  // Also shows that the thread outlives the exception, because the drain task is queued behind the
  // throwing one.
  drain(*thread);
  // Would wait for ever if the task were still counted as running.
  guard.close();
  EXPECT_FALSE(guard.isOpen());
}

TEST(QVLifetimeGuardTest, NullThreadOrEmptyTaskPostsNothing) {
  auto thread = std::make_shared<Thread>("GuardTest");
  QVLifetimeGuard guard;
  guard.post(nullptr, [] { FAIL() << "no thread to run on"; });
  guard.post(thread, QVTaskQueue::Task());
  // Wrapping an empty task gives an empty task back, so a caller can still test the result before
  // using it.
  EXPECT_FALSE(static_cast<bool>(guard.guard(QVTaskQueue::Task())));
  drain(*thread);
}

}  // namespace
}  // namespace quorvex
