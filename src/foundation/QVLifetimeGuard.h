// Keeps the tasks an object posts to a thread it does not own (the session's callback
// thread, shared by every manager) from running on that object once it is going away. The
// owner holds a guard as a member, posts every such task through it and closes it first
// thing in its destructor:
//
//   mGuard.post(mCallbackThread, [this, groups] { notifyListeners(groups); });
//   ...
//   QVGroupManager::~QVGroupManager() { mGuard.close(); ... }
//
// A guarded task holds the guard only weakly. When it starts after close() (or after the
// guard is gone) it does nothing; when it starts before, close() waits until it has
// returned. So after close() no guarded task touches the owner, and the owner may free what
// its tasks use.
//
// The wait lasts as long as the running task does, like joining a thread: ending it sooner
// would leave the task on a freed object. Tasks running on the thread that calls close()
// are not waited for (a task that destroys the owner would wait for itself); such a task
// must not touch the owner after the call.
//
// Thread safety: every member may be called from any thread, also from a guarded task.
// Tasks posted through one guard may run on any number of threads.
#ifndef QUORVEX_QVLIFETIMEGUARD_H
#define QUORVEX_QVLIFETIMEGUARD_H

#include <memory>

#include "QVTaskQueue.h"
#include "QVTaskQueueThread.h"

namespace quorvex {

class QVLifetimeGuard {
 public:
  QVLifetimeGuard();
  // Closes the guard.
  ~QVLifetimeGuard();
  QVLifetimeGuard(const QVLifetimeGuard&) = delete;
  QVLifetimeGuard& operator=(const QVLifetimeGuard&) = delete;

  // A task that runs `task` only while the guard is open, and counts as running meanwhile.
  QVTaskQueue::Task guard(QVTaskQueue::Task task) const;
  // Queues guard(task) on the thread; nothing for a null thread or an empty task.
  void post(const std::shared_ptr<QVTaskQueue::QVTaskQueueThread>& thread,
            QVTaskQueue::Task task) const;

  // From now on no guarded task begins; waits for those already running (see above).
  // Further calls only wait again.
  void close();
  bool isOpen() const;

 private:
  class State;
  std::shared_ptr<State> mState;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLIFETIMEGUARD_H
