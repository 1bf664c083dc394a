#include "QVTaskQueue.h"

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

size_t QVTaskQueue::threadCount() const {
  std::lock_guard<std::recursive_mutex> pool(mPoolLock);
  return mWorkers.size();
}

}  // namespace quorvex
