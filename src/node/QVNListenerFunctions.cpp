#include "QVNListenerFunctions.h"

#include <utility>

#include "QVNEnvironment.h"
#include "QVNScriptRefs.h"

namespace quorvex {

class QVNListenerFunctions::Refs : public QVNScriptRefs {
 public:
  explicit Refs(size_t count) : mFunctions(count) {}
  void abandon() override {
    for (Napi::FunctionReference& function : mFunctions) function.SuppressDestruct();
  }

  std::vector<Napi::FunctionReference> mFunctions;
};

std::shared_ptr<QVNListenerFunctions> QVNListenerFunctions::create(Napi::Env env, size_t count) {
  QVNEnvironment* environment = QVNEnvironment::of(env);
  if (!environment) return nullptr;
  return std::shared_ptr<QVNListenerFunctions>(
      new QVNListenerFunctions(environment->handOff(), std::make_unique<Refs>(count)));
}

QVNListenerFunctions::QVNListenerFunctions(std::shared_ptr<QVNEventHandOff> handOff,
                                           std::unique_ptr<Refs> refs)
    : mHandOff(std::move(handOff)), mRefs(std::move(refs)) {}

// The last holder may be a record dropped on a core thread: the references go to the loop.
QVNListenerFunctions::~QVNListenerFunctions() { mHandOff->releaseOnLoop(std::move(mRefs)); }

void QVNListenerFunctions::set(size_t kind, const Napi::Value& value) {
  if (kind >= mRefs->mFunctions.size() || !value.IsFunction()) return;
  mRefs->mFunctions[kind] = Napi::Persistent(value.As<Napi::Function>());
}

Napi::Function QVNListenerFunctions::function(size_t kind) const {
  if (kind >= mRefs->mFunctions.size()) return Napi::Function();
  return mRefs->mFunctions[kind].Value();
}

void QVNListenerRecord::AsyncExecuteComplete(Napi::Env env) {
  if (mKind < 0) return;
  Napi::Function function = mFunctions->function(static_cast<size_t>(mKind));
  if (function.IsEmpty()) return;  // unassigned now: the event is dropped
  std::vector<napi_value> values;
  if (!arguments(env, values)) return;
  function.MakeCallback(Napi::Object::New(env), values);
}

}  // namespace quorvex
