// Holds a one-thread task queue (a pool or a single worker thread) on a first task until the
// test lets it go, so that what is queued behind it is seen before it runs:
//
//   test::TaskQueueHold hold(*queue);       // the queue's thread now waits at a gate
//   conversation->insertMessage(message);   // queued behind the hold
//   EXPECT_EQ(0, rowCount());               // not written yet
//   hold.release();
//   ASSERT_TRUE(queue->waitForQueuedTasks(test::kLongEnoughMs));
//
// The destructor lets go too, so a failing test never leaves the queue's thread waiting.
#ifndef QUORVEX_TESTS_TASKQUEUEHOLD_H
#define QUORVEX_TESTS_TASKQUEUEHOLD_H

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include "QVTaskQueue.h"
#include "QVTaskQueueThread.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

// kLongEnough in the unit the queue's wait takes.
constexpr std::chrono::milliseconds kLongEnoughMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(kLongEnough);

class TaskQueueHold {
 public:
  // Returns once the holding task runs, i.e. everything queued before it has run.
  explicit TaskQueueHold(QVTaskQueue& queue) {
    hold([&queue](QVTaskQueue::Task task) { queue.addTask(std::move(task)); });
  }
  explicit TaskQueueHold(QVTaskQueue::QVTaskQueueThread& thread) {
    hold([&thread](QVTaskQueue::Task task) { thread.executeTask(std::move(task)); });
  }
  ~TaskQueueHold() { release(); }
  TaskQueueHold(const TaskQueueHold&) = delete;
  TaskQueueHold& operator=(const TaskQueueHold&) = delete;

  // False when the holding task did not start within kLongEnough.
  bool started() const { return mStarted; }
  void release() {
    if (mReleased) return;
    mReleased = true;
    mGate->open();
  }

 private:
  template <class Add>
  void hold(Add add) {
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    add([gate = mGate, started] {
      started->set_value();
      gate->wait();
    });
    mStarted = running.wait_for(kLongEnough) == std::future_status::ready;
  }

  std::shared_ptr<Gate> mGate = std::make_shared<Gate>();
  bool mStarted = false;
  bool mReleased = false;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_TASKQUEUEHOLD_H
