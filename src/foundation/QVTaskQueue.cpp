#include "QVTaskQueue.h"

#include <condition_variable>
#include <utility>
#include <vector>

#include "QVTaskQueueThread.h"

namespace quorvex {

QVTaskQueue::QVTaskQueue(int maxThreads, const std::string& name)
    : mMaxThreads(maxThreads < 1 ? 1 : maxThreads), mName(name) {}

QVTaskQueue::~QVTaskQueue() {
  std::lock_guard<std::recursive_mutex> pool(mPoolLock);
  for (Worker& worker : mWorkers) worker.thread.reset();
  mWorkers.clear();
}

std::shared_ptr<QVTaskQueue> QVTaskQueue::create(int maxThreads, const std::string& name) {
  return std::shared_ptr<QVTaskQueue>(new QVTaskQueue(maxThreads, name),
                                      [](QVTaskQueue* queue) { queue->destroy(); });
}

void QVTaskQueue::destroy() { delete this; }

void QVTaskQueue::addTask(Task task) {
  // Held across the hand-over, so that concurrent callers see each other's tasks in the
  // pending counts and do not all pile onto the same idle worker.
  std::lock_guard<std::recursive_mutex> pool(mPoolLock);
  getThread()->executeTask(std::move(task));
}

QVTaskQueue::QVTaskQueueThread* QVTaskQueue::getThread() {
  std::lock_guard<std::recursive_mutex> pool(mPoolLock);
  for (Worker& worker : mWorkers) worker.pendingAtLastChoice = worker.thread->taskCount();
  // list::sort is stable: workers with equal counts keep their order.
  mWorkers.sort([](const Worker& a, const Worker& b) {
    return a.pendingAtLastChoice < b.pendingAtLastChoice;
  });

  const bool firstIsIdle = !mWorkers.empty() && mWorkers.front().pendingAtLastChoice == 0;
  if (!firstIsIdle && mWorkers.size() < static_cast<size_t>(mMaxThreads)) {
    Worker fresh;
    fresh.thread = std::make_unique<QVTaskQueueThread>(mName);
    mWorkers.push_front(std::move(fresh));
  }
  return mWorkers.front().thread.get();
}

void QVTaskQueue::clearTask() {
  // The pool lock is not held while a running task is awaited: that task may itself be
  // adding to this pool.
  std::vector<QVTaskQueueThread*> workers;
  {
    std::lock_guard<std::recursive_mutex> pool(mPoolLock);
    for (Worker& worker : mWorkers) workers.push_back(worker.thread.get());
  }
  for (QVTaskQueueThread* worker : workers) worker->clearTask();
}

namespace {

// Counts the workers whose marker task is gone. A marker tells when it is destroyed, not
// when it runs: it is destroyed after it has run, and also when a clear or the worker's end
// drops it, so a wait ends as soon as nothing queued before it is left.
class MarkerCount {
 public:
  explicit MarkerCount(size_t markers) : mLeft(markers) {}

  void arrive() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (--mLeft == 0) mAllArrived.notify_all();
  }
  bool waitForAll(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mAllArrived.wait_for(lock, bound, [this] { return mLeft == 0; });
  }

 private:
  std::mutex mMutex;
  std::condition_variable mAllArrived;
  size_t mLeft;
};

struct Marker {
  explicit Marker(std::shared_ptr<MarkerCount> count) : count(std::move(count)) {}
  ~Marker() { count->arrive(); }
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;
  std::shared_ptr<MarkerCount> count;
};

}  // namespace

bool QVTaskQueue::waitForQueuedTasks(std::chrono::milliseconds bound) {
  std::shared_ptr<MarkerCount> count;
  {
    std::lock_guard<std::recursive_mutex> pool(mPoolLock);
    for (const Worker& worker : mWorkers) {
      if (worker.thread->isCurrentThread()) return false;
    }
    if (mWorkers.empty()) return true;
    count = std::make_shared<MarkerCount>(mWorkers.size());
    // Each worker runs its tasks in order, so its marker goes only after what it held.
    for (Worker& worker : mWorkers) {
      auto marker = std::make_shared<Marker>(count);
      worker.thread->executeTask([marker] {});
    }
  }
  return count->waitForAll(bound);
}

size_t QVTaskQueue::threadCount() const {
  std::lock_guard<std::recursive_mutex> pool(mPoolLock);
  return mWorkers.size();
}

}  // namespace quorvex
