// Tells the tasks an object queued in one period of its life from those of a later period,
// so that a task whose period has ended does nothing. The managers end a period at every
// logout: what they queued for the user who logged out finds nothing of its own under the
// next user, whose caches and database are not its to change.
//
//   mCallbackThread->executeTask(mLoginEpoch.bind([this, id] { handleEvent(id); }));
//   ...
//   void onDestroy() { mLoginEpoch.advance(); ... }
//
// A bound task looks at the epoch when it starts: after an advance() it does nothing; one
// that has started runs to its end. Bound tasks share the epoch's counter, so they may
// outlive the object that made them (and then do nothing).
//
// Thread safety: every member may be called from any thread.
#ifndef QUORVEX_QVTASKEPOCH_H
#define QUORVEX_QVTASKEPOCH_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "QVTaskQueue.h"

namespace quorvex {

class QVTaskEpoch {
 public:
  QVTaskEpoch();
  QVTaskEpoch(const QVTaskEpoch&) = delete;
  QVTaskEpoch& operator=(const QVTaskEpoch&) = delete;

  // Ends the current period: the tasks bound so far do nothing from now on.
  void advance();
  // A task that runs `task` only if no advance() has come between this call and its start.
  QVTaskQueue::Task bind(QVTaskQueue::Task task) const;

 private:
  std::shared_ptr<std::atomic<uint64_t>> mCurrent;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTASKEPOCH_H
