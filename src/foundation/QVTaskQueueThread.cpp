#include "QVTaskQueueThread.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "QVLog.h"

namespace quorvex {

namespace {

// Linux refuses thread names above 15 bytes (16 with the terminator).
constexpr size_t kPlatformThreadNameLimit = 15;

// The one place where a failed task is reported.
void reportTaskFailure(const std::string& queueName, const char* what) {
  QVLog::getInstance(0)->getErrorLogStream()
      << "task of queue \"" << queueName << "\" threw: " << what;
}

}  // namespace

class QVTaskQueue::QVTaskQueueThread::State {
 public:
  explicit State(std::string name) : mName(std::move(name)) {}

  // The worker loop; runs on the worker thread only.
  void main();
  void setWorker(std::thread::id worker);
  void append(Task task);
  size_t pending();
  void clear();
  // Empties the list and asks the worker to stop; returns the dropped tasks so that they
  // are destroyed outside the locks.
  std::deque<Task> stop();

  const std::string mName;

 private:
  bool hasWorkOrMustStop();
  void wake();
  void runGuarded(const Task& task);
  void markFinished(uint64_t serial);
  void waitUntilFinished(uint64_t serial);

  std::atomic<bool> mRunning{true};

  // Guarded by the queue lock.
  std::deque<Task> mTasks;  // the running task stays at the head until it returns
  std::thread::id mWorkerId;
  // Counts the clears: the worker removes the head after a task only when no clear came
  // while the task ran, so tasks added after a clear are not lost.
  uint64_t mClearCount = 0;
  uint64_t mLastSerial = 0;     // numbers the tasks as they start
  uint64_t mRunningSerial = 0;  // 0 while no task runs
  std::recursive_mutex mQueueLock;

  // A clear waits for the running task by its serial number rather than by contending for
  // a lock with the worker: the worker could win that lock back and start the very tasks
  // the clear is meant to drop.
  uint64_t mFinishedSerial = 0;
  std::mutex mFinishedMutex;
  std::condition_variable mFinished;

  std::mutex mWakeMutex;
  std::condition_variable mWakeUp;
};

void QVTaskQueue::QVTaskQueueThread::State::setWorker(std::thread::id worker) {
  std::lock_guard<std::recursive_mutex> queue(mQueueLock);
  mWorkerId = worker;
}

bool QVTaskQueue::QVTaskQueueThread::State::hasWorkOrMustStop() {
  if (!mRunning) return true;
  std::lock_guard<std::recursive_mutex> queue(mQueueLock);
  return !mTasks.empty();
}

void QVTaskQueue::QVTaskQueueThread::State::main() {
  while (true) {
    {
      std::unique_lock<std::mutex> wakeLock(mWakeMutex);
      mWakeUp.wait(wakeLock, [this] { return hasWorkOrMustStop(); });
    }
    if (!mRunning) return;

    Task task;
    uint64_t serial = 0;
    uint64_t clearsBefore = 0;
    {
      std::lock_guard<std::recursive_mutex> queue(mQueueLock);
      if (mTasks.empty()) continue;  // cleared since the wake-up
      task = mTasks.front();
      serial = mRunningSerial = ++mLastSerial;
      clearsBefore = mClearCount;
    }
    runGuarded(task);
    task = nullptr;
    {
      std::lock_guard<std::recursive_mutex> queue(mQueueLock);
      if (clearsBefore == mClearCount && !mTasks.empty()) {
        task = std::move(mTasks.front());
        mTasks.pop_front();
      }
      mRunningSerial = 0;
    }
    // Its captures go before anyone is told that it has finished, and outside the queue:
    // they may hold the last reference to this very thread's owner, which then stops the
    // thread from here.
    task = nullptr;
    markFinished(serial);
  }
}

void QVTaskQueue::QVTaskQueueThread::State::runGuarded(const Task& task) {
  try {
    task();
  } catch (const std::exception& e) {
    reportTaskFailure(mName, e.what());
  } catch (...) {
    reportTaskFailure(mName, "an exception of unknown type");
  }
}

void QVTaskQueue::QVTaskQueueThread::State::markFinished(uint64_t serial) {
  std::lock_guard<std::mutex> finished(mFinishedMutex);
  mFinishedSerial = serial;
  mFinished.notify_all();
}

void QVTaskQueue::QVTaskQueueThread::State::waitUntilFinished(uint64_t serial) {
  std::unique_lock<std::mutex> finished(mFinishedMutex);
  mFinished.wait(finished, [this, serial] { return mFinishedSerial >= serial; });
}

void QVTaskQueue::QVTaskQueueThread::State::wake() {
  std::lock_guard<std::mutex> wakeLock(mWakeMutex);
  mWakeUp.notify_one();
}

void QVTaskQueue::QVTaskQueueThread::State::append(Task task) {
  {
    std::lock_guard<std::recursive_mutex> queue(mQueueLock);
    mTasks.push_back(std::move(task));
  }
  wake();
}

size_t QVTaskQueue::QVTaskQueueThread::State::pending() {
  std::lock_guard<std::recursive_mutex> queue(mQueueLock);
  return mTasks.size();
}

void QVTaskQueue::QVTaskQueueThread::State::clear() {
  std::deque<Task> dropped;
  uint64_t runningSerial = 0;
  {
    std::lock_guard<std::recursive_mutex> queue(mQueueLock);
    dropped.swap(mTasks);
    ++mClearCount;
    // From inside the running task there is nothing to wait for.
    if (std::this_thread::get_id() != mWorkerId) runningSerial = mRunningSerial;
  }
  dropped.clear();
  if (runningSerial != 0) waitUntilFinished(runningSerial);
}

std::deque<QVTaskQueue::Task> QVTaskQueue::QVTaskQueueThread::State::stop() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::recursive_mutex> queue(mQueueLock);
    dropped.swap(mTasks);
    ++mClearCount;
    mRunning = false;
  }
  wake();
  return dropped;
}

QVTaskQueue::QVTaskQueueThread::QVTaskQueueThread(const std::string& name)
    : mState(std::make_shared<State>(name)) {
  mWorker = std::thread([state = mState] {
    if (!state->mName.empty()) {
      pthread_setname_np(pthread_self(), platformThreadName(state->mName).c_str());
    }
    state->main();
  });
  mState->setWorker(mWorker.get_id());
}

QVTaskQueue::QVTaskQueueThread::~QVTaskQueueThread() {
  std::deque<Task> dropped = mState->stop();
  if (isCurrentThread()) {
    mWorker.detach();
  } else {
    mWorker.join();
  }
}

void QVTaskQueue::QVTaskQueueThread::executeTask(Task task) {
  if (!task) return;
  mState->append(std::move(task));
}

size_t QVTaskQueue::QVTaskQueueThread::taskCount() const { return mState->pending(); }

void QVTaskQueue::QVTaskQueueThread::clearTask() { mState->clear(); }

const std::string& QVTaskQueue::QVTaskQueueThread::name() const { return mState->mName; }

bool QVTaskQueue::QVTaskQueueThread::isCurrentThread() const {
  return mWorker.get_id() == std::this_thread::get_id();
}

std::string QVTaskQueue::QVTaskQueueThread::platformThreadName(const std::string& name) {
  return name.substr(0, kPlatformThreadNameLimit);
}

}  // namespace quorvex
