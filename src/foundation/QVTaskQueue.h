// A named pool of worker threads. Each worker runs the functions handed to it one at a time,
// in the order it received them; the pool hands a new task to an idle worker, creates a
// worker (up to its largest thread count) when every existing one is busy, and otherwise
// picks the least loaded one. A pool of one thread is therefore a strict FIFO executor.
//
// Ownership: the pool owns its workers. Owners hold the pool through a shared pointer whose
// deleter calls destroy() (see create()), so dropping the last reference stops the threads
// before the pool is freed. Queued tasks are dropped at destruction; a running task is
// waited for, unless the pool is destroyed from one of its own tasks.
//
// Thread safety: addTask(), clearTask() and waitForQueuedTasks() may be called from any
// thread; addTask() and clearTask() also from a task of the same pool. Nobody may add tasks
// while the pool is being destroyed.
// An exception escaping a task is caught by the worker and reported as an error; the
// worker goes on with its next task.
#ifndef QUORVEX_QVTASKQUEUE_H
#define QUORVEX_QVTASKQUEUE_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace quorvex {

class QVTaskQueue {
 public:
  // One worker thread; also used on its own as a serial executor (QVTaskQueueThread.h).
  class QVTaskQueueThread;
  using Task = std::function<void()>;

  // At most maxThreads workers (a value below 1 counts as 1), each named name. No thread
  // is created until the first task arrives.
  QVTaskQueue(int maxThreads, const std::string& name);
  virtual ~QVTaskQueue();
  QVTaskQueue(const QVTaskQueue&) = delete;
  QVTaskQueue& operator=(const QVTaskQueue&) = delete;

  // A new pool held by a shared pointer whose deleter is destroy().
  static std::shared_ptr<QVTaskQueue> create(int maxThreads, const std::string& name);

  // Hands the task to the worker that getThread() chooses and returns at once.
  void addTask(Task task);
  // An idle worker when there is one, a new worker while the pool may still grow, else the
  // least loaded worker. Never null.
  QVTaskQueueThread* getThread();
  // Drops every queued task of every worker; waits for the tasks that are running, except
  // when called from one of them.
  void clearTask();
  // Waits, at most `bound`, until nothing that was handed to the pool before the call is
  // left: each worker has run (or a clear has dropped) every task it held then. Tasks added
  // meanwhile are not waited for. False when the bound passes first (the tasks stay queued;
  // the caller may clearTask()), and at once from one of the pool's own tasks, which would
  // wait for itself. How an owner makes its queued writes reach their target before it
  // closes that target.
  bool waitForQueuedTasks(std::chrono::milliseconds bound);
  // Deletes the pool: the deleter for every shared pointer to a pool.
  void destroy();

  int maxThreads() const { return mMaxThreads; }
  const std::string& name() const { return mName; }
  // The number of workers created so far.
  size_t threadCount() const;

 private:
  struct Worker {
    std::unique_ptr<QVTaskQueueThread> thread;
    size_t pendingAtLastChoice = 0;  // scratch of getThread(): each count is read once
  };

  const int mMaxThreads;
  const std::string mName;
  mutable std::recursive_mutex mPoolLock;
  // In the order of the last choice; new workers enter at the front.
  std::list<Worker> mWorkers;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTASKQUEUE_H
