/*
 * Carries core events from any thread to script functions on the loop thread. An event becomes a
 * record that holds a share of the part and is posted to the hand-off; on completion the record
 * looks up the function for its kind and calls it. A pin count, changed on the loop thread,
 * switches the reference to the script object between weak and strong.
 */
#include "QVNCallbackPart.h"

#include <utility>

#include "QVNError.h"
#include "QVNScriptRefs.h"
#include "QVNScriptSlots.h"

namespace quorvex {

// Kept apart from the part so that the part's destructor, which may run on any thread, can pass
// the reference on instead of releasing it there.
class QVNCallbackPart::Refs : public QVNScriptRefs {
 public:
  explicit Refs(Napi::Object scriptObject) : mSelf(Napi::Weak(scriptObject)) {}
  // After this the destructor of mSelf no longer deletes the reference through the environment.
  void abandon() override { mSelf.SuppressDestruct(); }

  // Weak, strong while mPins > 0.
  Napi::ObjectReference mSelf;
  int mPins = 0;
};

// The share in mPart keeps the part alive until the record is gone, even if the wrapper and the
// core have let go by then.
class QVNCallbackPart::EventRecord : public QVNEventRecord {
 public:
  EventRecord(std::shared_ptr<QVNCallbackPart> part, QVNCbType kind,
              std::shared_ptr<QVError> error, int32_t progress)
      : mPart(std::move(part)), mKind(kind), mError(std::move(error)), mProgress(progress) {}

  void AsyncExecuteComplete(Napi::Env env) override {
    Napi::Function function = mPart->function(mKind);
    if (function.IsEmpty()) return;  // unassigned now: the event is dropped
    switch (mKind) {
      case CB_SUCCESS:
        function.MakeCallback(Napi::Object::New(env), {});
        return;
      case CB_FAIL: {
        Napi::Object error = QVNError::NewInstance(env);
        // Without an error object there is nothing to pass, so the function isn't called.
        if (error.IsEmpty()) return;
        QVNError::Unwrap(error)->setError(mError);
        function.MakeCallback(Napi::Object::New(env), {error});
        return;
      }
      case CB_PROGRESS:
        // A double holds every int32_t exactly, so the progress value arrives unchanged.
        function.MakeCallback(Napi::Object::New(env),
                              {Napi::Number::New(env, static_cast<double>(mProgress))});
        return;
    }
  }

 private:
  const std::shared_ptr<QVNCallbackPart> mPart;
  const QVNCbType mKind;
  const std::shared_ptr<QVError> mError;
  const int32_t mProgress;
};

// Unpinning travels through the same hand-off as the events, which puts it behind those already
// posted.
class QVNCallbackPart::UnpinRecord : public QVNEventRecord {
 public:
  explicit UnpinRecord(std::shared_ptr<QVNCallbackPart> part) : mPart(std::move(part)) {}
  void AsyncExecuteComplete(Napi::Env) override { mPart->unpin(); }

 private:
  const std::shared_ptr<QVNCallbackPart> mPart;
};

// The deleter of an operation's share, on whatever thread its last copy goes: the pin is let
// go on the loop thread, after the records the operation posted. A post refused because the
// environment has ended needs no unpin: the reference goes with the environment.
class QVNCallbackPart::OperationRelease {
 public:
  explicit OperationRelease(std::shared_ptr<QVNCallbackPart> part) : mPart(std::move(part)) {}
  void operator()(QVCallback*) {
    // The hand-off is copied out first because the next line moves mPart away. The copy also keeps
    // it alive during post, should dropping a refused record destroy the part.
    const std::shared_ptr<QVNEventHandOff> handOff = mPart->mHandOff;
    handOff->post(std::make_unique<UnpinRecord>(std::move(mPart)));
  }

 private:
  std::shared_ptr<QVNCallbackPart> mPart;
};

std::shared_ptr<QVNCallbackPart> QVNCallbackPart::create(Napi::Object scriptObject,
                                                         const QVCallbackObserverHandle& handle,
                                                         std::shared_ptr<QVNEventHandOff> handOff) {
  // The constructor is private, so std::make_shared can't reach it; the shared_ptr made here is
  // what lets shared_from_this work later.
  return std::shared_ptr<QVNCallbackPart>(
      new QVNCallbackPart(handle, std::move(handOff), std::make_unique<Refs>(scriptObject)));
}

// The base functions never run: the three overrides replace the base behaviour.
QVNCallbackPart::QVNCallbackPart(const QVCallbackObserverHandle& handle,
                                 std::shared_ptr<QVNEventHandOff> handOff,
                                 std::unique_ptr<Refs> refs)
    : QVCallback(
          handle, [] { return false; }, [](std::shared_ptr<QVError>) { return false; },
          [](int) {}),
      mHandOff(std::move(handOff)),
      mRefs(std::move(refs)) {}

QVNCallbackPart::~QVNCallbackPart() { mHandOff->releaseOnLoop(std::move(mRefs)); }

// Only CB_FAIL reads the error and only CB_PROGRESS the number, so null and 0 are mere fillers
// here.
bool QVNCallbackPart::onSuccess() { return onCallback(CB_SUCCESS, nullptr, 0); }

bool QVNCallbackPart::onFail(std::shared_ptr<QVError> error) {
  return onCallback(CB_FAIL, std::move(error), 0);
}

// The core's progress call returns nothing, so a refused post goes unreported.
void QVNCallbackPart::onProgress(int progress) { onCallback(CB_PROGRESS, nullptr, progress); }

bool QVNCallbackPart::onCallback(QVNCbType kind, std::shared_ptr<QVError> error,
                                 int32_t progress) {
  return mHandOff->post(
      std::make_unique<EventRecord>(shared_from_this(), kind, std::move(error), progress));
}

void QVNCallbackPart::setFunction(QVNCbType kind, Napi::Function function) {
  const Napi::Object self = scriptObject();
  if (!self.IsEmpty()) QVNScriptSlots::set(self, static_cast<uint32_t>(kind), function);
}

Napi::Function QVNCallbackPart::function(QVNCbType kind) const {
  return QVNScriptSlots::function(scriptObject(), static_cast<uint32_t>(kind));
}

std::shared_ptr<QVCallback> QVNCallbackPart::coreHolder() { return shared_from_this(); }

// Each call pins once and starts a separate share count whose deleter is OperationRelease. Copies
// of one returned share therefore cost a single pin, and the deleter runs when the last of them
// goes.
std::shared_ptr<QVCallback> QVNCallbackPart::operationHolder() {
  pin();
  return std::shared_ptr<QVCallback>(static_cast<QVCallback*>(this),
                                     OperationRelease(shared_from_this()));
}

Napi::Object QVNCallbackPart::scriptObject() const {
  return mRefs->mSelf.IsEmpty() ? Napi::Object() : mRefs->mSelf.Value();
}

void QVNCallbackPart::pin() {
  // With two operations mPins goes 0, 1, 2 and only the first step calls Ref; the releases go 2,
  // 1, 0 and only the last calls Unref.
  if (mRefs->mPins++ == 0) mRefs->mSelf.Ref();
}

void QVNCallbackPart::unpin() {
  // The first test keeps the count from falling below zero, which would make a later pin skip its
  // Ref.
  if (mRefs->mPins > 0 && --mRefs->mPins == 0) mRefs->mSelf.Unref();
}

}  // namespace quorvex
