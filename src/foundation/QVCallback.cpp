/*
 * Guards the stored functions behind the observer's shared flag and hands back the success or
 * failure function's own answer.
 */
#include "QVCallback.h"

#include <utility>

namespace quorvex {

QVCallback::QVCallback(const QVCallbackObserverHandle& handle, SuccessFunction onSuccess,
                       FailFunction onFail, ProgressFunction onProgress)
    : mAlive(handle.aliveFlag()),
      mOnSuccess(std::move(onSuccess)),
      mOnProgress(std::move(onProgress)),
      mOnFail(std::move(onFail)) {}

bool QVCallback::onSuccess() {
  // Calling an empty std::function throws, so a missing handler counts as "not handled" and gives
  // false.
  if (!isAlive() || !mOnSuccess) return false;
  return mOnSuccess();
}

bool QVCallback::onFail(std::shared_ptr<QVError> error) {
  if (!isAlive() || !mOnFail) return false;
  return mOnFail(std::move(error));
}

void QVCallback::onProgress(int progress) {
  if (!isAlive() || !mOnProgress) return;
  mOnProgress(progress);
}

}  // namespace quorvex
