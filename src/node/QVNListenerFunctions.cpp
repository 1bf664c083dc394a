/*
 * Carries listener events from the thread that posts them to script functions on the loop. A
 * record keeps a share of its QVNListenerFunctions and, on completion, asks it for the slot's
 * function, builds the arguments and makes the call. The listener object is reached through a weak
 * reference, so a lookup can come back empty.
 */
#include "QVNListenerFunctions.h"

#include <utility>

#include "QVNScriptRefs.h"
#include "QVNScriptSlots.h"

namespace quorvex {

class QVNListenerFunctions::Refs : public QVNScriptRefs {
 public:
  explicit Refs(Napi::Object listener) : mListener(Napi::Weak(listener)) {}
  // Once suppressed, destroying the reference makes no delete call into Node-API.
  void abandon() override { mListener.SuppressDestruct(); }

  Napi::Object listener() const {
    return mListener.IsEmpty() ? Napi::Object() : mListener.Value();
  }

  Napi::ObjectReference mListener;
};

std::shared_ptr<QVNListenerFunctions> QVNListenerFunctions::create(
    Napi::Object listener, size_t slots, std::shared_ptr<QVNEventHandOff> handOff) {
  return std::shared_ptr<QVNListenerFunctions>(
      new QVNListenerFunctions(std::make_unique<Refs>(listener), slots, std::move(handOff)));
}

QVNListenerFunctions::QVNListenerFunctions(std::unique_ptr<Refs> refs, size_t slots,
                                           std::shared_ptr<QVNEventHandOff> handOff)
    : mRefs(std::move(refs)), mSlots(slots), mHandOff(std::move(handOff)) {}

// The last share may go on a thread where script references must not be deleted, so the reference
// moves to the hand-off.
QVNListenerFunctions::~QVNListenerFunctions() { mHandOff->releaseOnLoop(std::move(mRefs)); }

void QVNListenerFunctions::assign(size_t slot, const Napi::Value& value) {
  // Slots count from zero: with 3 slots, 2 is the last accepted and 3 is ignored.
  if (slot >= mSlots || !value.IsFunction()) return;
  const Napi::Object listener = mRefs->listener();
  if (!listener.IsEmpty()) QVNScriptSlots::set(listener, static_cast<uint32_t>(slot), value);
}

Napi::Function QVNListenerFunctions::function(size_t slot) const {
  if (slot >= mSlots) return Napi::Function();
  return QVNScriptSlots::function(mRefs->listener(), static_cast<uint32_t>(slot));
}

void QVNListenerFunctions::post(std::unique_ptr<QVNEventRecord> record) const {
  mHandOff->post(std::move(record));
}

void QVNListenerRecord::AsyncExecuteComplete(Napi::Env env) {
  Napi::Function function = mFunctions->function(mSlot);
  if (function.IsEmpty()) return;  // unassigned now: the event is dropped
  std::vector<napi_value> args;
  if (!arguments(env, args) || env.IsExceptionPending()) return;
  function.MakeCallback(Napi::Object::New(env), args);
}

}  // namespace quorvex
