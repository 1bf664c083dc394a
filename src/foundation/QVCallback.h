// Success, failure and progress of one operation that finishes later than its call.
// Every call does nothing (and reports false) once the observer's handle is gone.
//
// A true result says the callback took charge of the outcome; false (observer gone, or the
// function declined) tells the caller to report the outcome another way.
// Thread safety: callable from any thread; takes no lock.
#ifndef QUORVEX_QVCALLBACK_H
#define QUORVEX_QVCALLBACK_H

#include <atomic>
#include <functional>
#include <memory>

#include "QVCallbackObserverHandle.h"
#include "QVError.h"

namespace quorvex {

class QVCallback {
 public:
  using SuccessFunction = std::function<bool()>;
  using FailFunction = std::function<bool(std::shared_ptr<QVError>)>;
  using ProgressFunction = std::function<void(int)>;

  QVCallback(const QVCallbackObserverHandle& handle, SuccessFunction onSuccess,
             FailFunction onFail, ProgressFunction onProgress = [](int) {});
  virtual ~QVCallback() = default;

  virtual bool onSuccess();
  virtual bool onFail(std::shared_ptr<QVError> error);
  // Progress in percent, 0 to 100.
  virtual void onProgress(int progress);

 protected:
  bool isAlive() const { return mAlive && mAlive->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> mAlive;
  SuccessFunction mOnSuccess;
  ProgressFunction mOnProgress;
  FailFunction mOnFail;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCALLBACK_H
