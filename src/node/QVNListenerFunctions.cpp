#include "QVNListenerFunctions.h"

#include <utility>

#include "QVNScriptRefs.h"

namespace quorvex {

class QVNListenerFunctions::Refs : public QVNScriptRefs {
 public:
  explicit Refs(size_t slots) : mFunctions(slots) {}
  void abandon() override {
    for (Napi::FunctionReference& function : mFunctions) function.SuppressDestruct();
  }

  std::vector<Napi::FunctionReference> mFunctions;
};

std::shared_ptr<QVNListenerFunctions> QVNListenerFunctions::create(
    size_t slots, std::shared_ptr<QVNEventHandOff> handOff) {
  return std::shared_ptr<QVNListenerFunctions>(
      new QVNListenerFunctions(std::make_unique<Refs>(slots), std::move(handOff)));
}

QVNListenerFunctions::QVNListenerFunctions(std::unique_ptr<Refs> refs,
                                           std::shared_ptr<QVNEventHandOff> handOff)
    : mRefs(std::move(refs)), mHandOff(std::move(handOff)) {}

QVNListenerFunctions::~QVNListenerFunctions() { mHandOff->releaseOnLoop(std::move(mRefs)); }

void QVNListenerFunctions::assign(size_t slot, const Napi::Value& value) {
  if (slot >= mRefs->mFunctions.size() || !value.IsFunction()) return;
  mRefs->mFunctions[slot] = Napi::Persistent(value.As<Napi::Function>());
}

Napi::Function QVNListenerFunctions::function(size_t slot) const {
  if (slot >= mRefs->mFunctions.size()) return Napi::Function();
  return mRefs->mFunctions[slot].Value();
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
