// One worker thread with its own task list: the unit of a QVTaskQueue pool, and on its own a
// serial executor (timers, the connection and callback threads). Tasks run one at a time in
// the order they were given; the task being run counts as pending until it returns.
//
// Ownership: the object owns its thread. The destructor drops the queued tasks and joins
// the thread after the running task has returned. When the destructor runs on the worker
// itself (a task destroys its own worker or pool), the thread is detached instead: it
// finishes that task and ends without touching the destroyed object.
//
// Thread safety: executeTask(), taskCount() and clearTask() may be called from any thread,
// also from a task of this worker. Nobody may add tasks while the worker is being destroyed.
#ifndef QUORVEX_QVTASKQUEUETHREAD_H
#define QUORVEX_QVTASKQUEUETHREAD_H

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "QVTaskQueue.h"

namespace quorvex {

class QVTaskQueue::QVTaskQueueThread {
 public:
  // Starts the thread at once. A non-empty name becomes the thread's name (cut to the
  // platform's 15 bytes there; name() keeps it whole); an empty name leaves the default.
  explicit QVTaskQueueThread(const std::string& name);
  virtual ~QVTaskQueueThread();
  QVTaskQueueThread(const QVTaskQueueThread&) = delete;
  QVTaskQueueThread& operator=(const QVTaskQueueThread&) = delete;

  // Appends the task and wakes the worker. An empty function is ignored.
  void executeTask(Task task);
  // Queued tasks, the running one included.
  size_t taskCount() const;
  // Drops the queued tasks without running them. Waits for the running task to return,
  // unless called from that task; a task added after the clear runs normally.
  void clearTask();

  const std::string& name() const;
  // True on the worker thread itself.
  bool isCurrentThread() const;

  // The name the platform's thread-naming call receives for a queue name.
  static std::string platformThreadName(const std::string& name);

 private:
  // Everything the worker loop touches. The thread holds it too, so that a worker whose
  // owner was destroyed from inside a task can still finish that task and end.
  class State;
  std::shared_ptr<State> mState;
  std::thread mWorker;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTASKQUEUETHREAD_H
