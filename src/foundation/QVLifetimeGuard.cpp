/*
 * Wraps tasks so that each registers its thread in a shared state before running and deregisters
 * afterwards. Closing sets a flag under the mutex that registration also takes, so a task is
 * either refused or seen by the wait.
 */
#include "QVLifetimeGuard.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvex {

class QVLifetimeGuard::State {
 public:
  // Counts the calling thread as running a task; false once closed.
  bool enter() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mClosed) return false;
    mRunning.push_back(std::this_thread::get_id());
    return true;
  }

  void leave() {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto self = std::find(mRunning.begin(), mRunning.end(), std::this_thread::get_id());
    // Erases a single entry: a guarded task run inside another on the same thread has two, and the
    // outer one must still count.
    if (self != mRunning.end()) mRunning.erase(self);
    mLeft.notify_all();
  }

  void close() {
    std::unique_lock<std::mutex> lock(mMutex);
    mClosed = true;
    const std::thread::id self = std::this_thread::get_id();
    // With entries {A, B} and A closing, this waits until B leaves; an empty list passes at once.
    mLeft.wait(lock, [&] {
      return std::all_of(mRunning.begin(), mRunning.end(),
                         [&](std::thread::id running) { return running == self; });
    });
  }

  bool isOpen() {
    std::lock_guard<std::mutex> lock(mMutex);
    return !mClosed;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mLeft;
  bool mClosed = false;
  // One entry per running task, by the thread it runs on.
  std::vector<std::thread::id> mRunning;
};

QVLifetimeGuard::QVLifetimeGuard() : mState(std::make_shared<State>()) {}

QVLifetimeGuard::~QVLifetimeGuard() { close(); }

QVTaskQueue::Task QVLifetimeGuard::guard(QVTaskQueue::Task task) const {
  if (!task) return task;
  return [weak = std::weak_ptr<State>(mState), task = std::move(task)] {
    // Declared before the Leave object, so it is released after it: the state outlives leave()
    // even if the task destroys the guard.
    std::shared_ptr<State> state = weak.lock();
    if (!state || !state->enter()) return;
    // Leaves also when the task throws.
    struct Leave {
      State& entered;
      ~Leave() { entered.leave(); }
    } leave{*state};
    task();
  };
}

void QVLifetimeGuard::post(const std::shared_ptr<QVTaskQueue::QVTaskQueueThread>& thread,
                           QVTaskQueue::Task task) const {
  if (!thread || !task) return;
  thread->executeTask(guard(std::move(task)));
}

void QVLifetimeGuard::close() { mState->close(); }

bool QVLifetimeGuard::isOpen() const { return mState->isOpen(); }

}  // namespace quorvex
