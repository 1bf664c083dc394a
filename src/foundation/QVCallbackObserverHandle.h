// The observer's side of an operation callback. The observer owns the handle; when the
// handle is destroyed, every QVCallback made from it falls silent, so work still queued on
// worker threads can finish without reaching an observer that no longer exists.
//
// Thread safety: destroyed on the observer's thread while callbacks run on worker threads;
// the shared flag is atomic.
#ifndef QUORVEX_QVCALLBACKOBSERVERHANDLE_H
#define QUORVEX_QVCALLBACKOBSERVERHANDLE_H

#include <atomic>
#include <memory>

namespace quorvex {

class QVCallbackObserverHandle {
 public:
  QVCallbackObserverHandle();
  virtual ~QVCallbackObserverHandle();

  // A copy would share the flag and silence the original's callbacks when it dies.
  QVCallbackObserverHandle(const QVCallbackObserverHandle&) = delete;
  QVCallbackObserverHandle& operator=(const QVCallbackObserverHandle&) = delete;

  std::shared_ptr<std::atomic<bool>> aliveFlag() const { return mAlive; }

 private:
  std::shared_ptr<std::atomic<bool>> mAlive;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCALLBACKOBSERVERHANDLE_H
