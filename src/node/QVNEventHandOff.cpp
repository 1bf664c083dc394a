#include "QVNEventHandOff.h"

#include <utility>

namespace quorvex {

namespace {

// Completing it releases the references, on the loop thread; dropping it abandons them.
class ReleaseRecord : public QVNEventRecord {
 public:
  explicit ReleaseRecord(std::unique_ptr<QVNScriptRefs> refs) : mRefs(std::move(refs)) {}
  ~ReleaseRecord() override {
    if (mRefs) mRefs->abandon();
  }
  void AsyncExecuteComplete(Napi::Env) override { mRefs.reset(); }

 private:
  std::unique_ptr<QVNScriptRefs> mRefs;
};

}  // namespace

QVNEventHandOff::QVNEventHandOff(Napi::Env env)
    : mLoopThread(std::this_thread::get_id()), mEnv(env) {}

QVNEventHandOff::~QVNEventHandOff() = default;

std::shared_ptr<QVNEventHandOff> QVNEventHandOff::create(Napi::Env env) {
  std::shared_ptr<QVNEventHandOff> handOff(new QVNEventHandOff(env));
  QVNEventHandOff* self = handOff.get();
  // Unbounded (0), one thread that never releases it: only close() ends the queue.
  Queue queue = Queue::New(env, "quorvexEventHandOff", 0, 1, self,
                           [](Napi::Env, void*, QVNEventHandOff* finalized) {
                             finalized->onQueueFinalized();
                           });
  if (env.IsExceptionPending()) return nullptr;
  queue.Unref(env);
  handOff->mQueue = queue;
  handOff->mOpen = true;
  handOff->mSelfForQueue = handOff;
  return handOff;
}

bool QVNEventHandOff::isOpen() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mOpen;
}

bool QVNEventHandOff::post(std::unique_ptr<QVNEventRecord> record) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mOpen) return false;
    ++mPending;
    if (Queue(mQueue).NonBlockingCall(record.get()) != napi_ok) {
      --mPending;
      return false;
    }
    record.release();  // the queue owns it now
  }
  if (onLoopThread()) holdLoopWhilePending();
  return true;
}

void QVNEventHandOff::releaseOnLoop(std::unique_ptr<QVNScriptRefs> refs) {
  if (!refs) return;
  if (!isOpen()) {
    refs->abandon();
    return;
  }
  if (onLoopThread()) return;  // refs released here, on the loop thread
  // A refused post destroys the record, which abandons the references.
  post(std::make_unique<ReleaseRecord>(std::move(refs)));
}

void QVNEventHandOff::complete(Napi::Env env, Napi::Function, QVNEventHandOff* self,
                               QVNEventRecord* record) {
  std::unique_ptr<QVNEventRecord> owned(record);
  // The environment is ending: dropped without script. The queue's finaliser has already
  // run, so self may be gone.
  if (env == nullptr) return;
  {
    Napi::HandleScope scope(env);
    owned->AsyncExecuteComplete(env);
    owned.reset();
    // The host would only warn about an exception left pending by a thread-safe function's
    // step; hand it to the uncaught-exception handling, as for any callback of the loop.
    if (env.IsExceptionPending()) {
      napi_fatal_exception(env, env.GetAndClearPendingException().Value());
    }
  }
  --self->mPending;
  self->holdLoopWhilePending();
}

void QVNEventHandOff::holdLoopWhilePending() {
  if (!isOpen()) return;
  const bool wanted = mPending.load() > 0;
  if (wanted == mHoldsLoop) return;
  if (wanted) {
    Queue(mQueue).Ref(mEnv);
  } else {
    Queue(mQueue).Unref(mEnv);
  }
  mHoldsLoop = wanted;
}

void QVNEventHandOff::close() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mOpen) return;
    mOpen = false;
  }
  // Pending records come back through complete() with an empty environment.
  Queue(mQueue).Abort();
}

void QVNEventHandOff::onQueueFinalized() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mOpen = false;
  }
  // The records still queued are dropped after this, without reaching this object. May
  // delete this object; nothing may follow.
  std::shared_ptr<QVNEventHandOff> last = std::move(mSelfForQueue);
}

}  // namespace quorvex
