#include "QVNCallbackRelay.h"

#include <utility>

#include "QVCallbackObserverHandle.h"

namespace quorvex {

namespace {

// An operation's hold on a target: the target's script object stays while it exists.
std::shared_ptr<QVCallback> holdOf(const std::shared_ptr<QVNCallbackPart>& target) {
  return target ? target->operationHolder() : nullptr;
}

}  // namespace

class QVNCallbackRelay::OperationEnd : public QVNEventRecord {
 public:
  explicit OperationEnd(std::shared_ptr<QVNCallbackRelay> relay) : mRelay(std::move(relay)) {}
  void AsyncExecuteComplete(Napi::Env) override { mRelay->endOperation(); }

 private:
  const std::shared_ptr<QVNCallbackRelay> mRelay;
};

// A separate object for each operation, so that the core's letting go of it after that
// operation's final report leaves the relay on the message. Its end is counted on the loop
// thread, after the records it posted; a post refused because the environment has ended
// needs no count: the holds go with the environment.
class QVNCallbackRelay::Operation : public QVCallback {
 public:
  explicit Operation(std::shared_ptr<QVNCallbackRelay> relay)
      : QVCallback(QVCallbackObserverHandle(), nullptr, nullptr, nullptr),
        mRelay(std::move(relay)) {}
  ~Operation() override {
    const std::shared_ptr<QVNEventHandOff> handOff = mRelay->mHandOff;
    handOff->post(std::make_unique<OperationEnd>(std::move(mRelay)));
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  bool onSuccess() override { return mRelay->onSuccess(); }
  bool onFail(std::shared_ptr<QVError> error) override { return mRelay->onFail(std::move(error)); }
  void onProgress(int progress) override { mRelay->onProgress(progress); }

 private:
  std::shared_ptr<QVNCallbackRelay> mRelay;
};

std::shared_ptr<QVNCallbackRelay> QVNCallbackRelay::create(
    std::shared_ptr<QVNCallbackPart> target, std::shared_ptr<QVNEventHandOff> handOff) {
  return std::shared_ptr<QVNCallbackRelay>(
      new QVNCallbackRelay(std::move(target), std::move(handOff)));
}

std::shared_ptr<QVNCallbackRelay> QVNCallbackRelay::of(
    const std::shared_ptr<QVCallback>& callback,
    const std::shared_ptr<QVNEventHandOff>& handOff) {
  std::shared_ptr<QVNCallbackRelay> relay = std::dynamic_pointer_cast<QVNCallbackRelay>(callback);
  return relay && relay->mHandOff == handOff ? relay : nullptr;
}

// The base functions never run: the three overrides replace the base behaviour.
QVNCallbackRelay::QVNCallbackRelay(std::shared_ptr<QVNCallbackPart> target,
                                   std::shared_ptr<QVNEventHandOff> handOff)
    : QVCallback(QVCallbackObserverHandle(), nullptr, nullptr, nullptr),
      mHandOff(std::move(handOff)),
      mTarget(std::move(target)) {}

bool QVNCallbackRelay::onSuccess() {
  std::lock_guard<std::mutex> lock(mLock);
  return mTarget && mTarget->onSuccess();
}

bool QVNCallbackRelay::onFail(std::shared_ptr<QVError> error) {
  std::lock_guard<std::mutex> lock(mLock);
  return mTarget && mTarget->onFail(std::move(error));
}

void QVNCallbackRelay::onProgress(int progress) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mTarget) mTarget->onProgress(progress);
}

std::shared_ptr<QVNCallbackPart> QVNCallbackRelay::target() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mTarget;
}

// The new target is held before the old one is let go; both shares replaced here go after
// the lock, so the old target's release follows every record posted for it.
void QVNCallbackRelay::setTarget(std::shared_ptr<QVNCallbackPart> target) {
  std::shared_ptr<QVCallback> hold = mOperations > 0 ? holdOf(target) : nullptr;
  {
    std::lock_guard<std::mutex> lock(mLock);
    mTarget.swap(target);
  }
  mHold.swap(hold);
}

std::shared_ptr<QVCallback> QVNCallbackRelay::operation() {
  if (mOperations++ == 0) mHold = holdOf(target());
  return std::make_shared<Operation>(shared_from_this());
}

void QVNCallbackRelay::endOperation() {
  if (mOperations > 0 && --mOperations == 0) mHold.reset();
}

}  // namespace quorvex
