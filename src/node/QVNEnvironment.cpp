#include "QVNEnvironment.h"

#include <utility>

namespace quorvex {

QVNEnvironment::QVNEnvironment(Napi::Env env, std::shared_ptr<QVNEventHandOff> handOff)
    : mEnv(env), mHandOff(std::move(handOff)) {}

QVNEnvironment* QVNEnvironment::install(Napi::Env env) {
  std::shared_ptr<QVNEventHandOff> handOff = QVNEventHandOff::create(env);
  if (!handOff) return nullptr;
  auto* environment = new QVNEnvironment(env, std::move(handOff));
  env.SetInstanceData<QVNEnvironment>(environment);
  if (env.IsExceptionPending()) return nullptr;
  // Added after the hand-off's queue was made, so it runs before the host tears that
  // queue down (cleanup hooks run newest first).
  if (napi_add_env_cleanup_hook(env, &QVNEnvironment::onCleanup, environment) != napi_ok) {
    Napi::Error::New(env, "cannot watch the end of the environment").ThrowAsJavaScriptException();
    return nullptr;
  }
  environment->mCleanupHookPending = true;
  environment->listenForBeforeExit(env);
  return environment;
}

QVNEnvironment* QVNEnvironment::of(Napi::Env env) {
  auto* environment = env.GetInstanceData<QVNEnvironment>();
  if (!environment && !env.IsExceptionPending()) {
    Napi::Error::New(env, "the quorvex module is not initialised in this environment")
        .ThrowAsJavaScriptException();
  }
  return environment;
}

QVNEnvironment::~QVNEnvironment() {
  if (mCleanupHookPending) {
    napi_remove_env_cleanup_hook(mEnv, &QVNEnvironment::onCleanup, this);
    tearDown();
  }
}

void QVNEnvironment::setConstructor(const std::string& className, Napi::Function constructor) {
  mConstructors[className] = Napi::Persistent(constructor);
}

Napi::Function QVNEnvironment::constructor(const std::string& className) const {
  const auto found = mConstructors.find(className);
  return found == mConstructors.end() ? Napi::Function() : found->second.Value();
}

Napi::Symbol QVNEnvironment::slotsKey() {
  const Napi::Env env(mEnv);
  if (mSlotsKeyHolder.IsEmpty()) {
    Napi::Object holder = Napi::Object::New(env);
    holder.Set("key", Napi::Symbol::New(env, "quorvex slots"));
    if (env.IsExceptionPending()) return Napi::Symbol();
    mSlotsKeyHolder = Napi::Persistent(holder);
  }
  const Napi::Value key = mSlotsKeyHolder.Value().Get("key");
  return key.IsSymbol() ? key.As<Napi::Symbol>() : Napi::Symbol();
}

void QVNEnvironment::addTeardownStep(const std::weak_ptr<QVNTeardownStep>& step) {
  // Steps of owners already gone make room first, so the list follows the live owners.
  std::vector<std::weak_ptr<QVNTeardownStep>> live;
  live.reserve(mTeardownSteps.size() + 1);
  for (std::weak_ptr<QVNTeardownStep>& existing : mTeardownSteps) {
    if (!existing.expired()) live.push_back(std::move(existing));
  }
  live.push_back(step);
  mTeardownSteps.swap(live);
}

void QVNEnvironment::onCleanup(void* self) {
  auto* environment = static_cast<QVNEnvironment*>(self);
  environment->mCleanupHookPending = false;
  environment->tearDown();
}

void QVNEnvironment::tearDown() {
  std::vector<std::weak_ptr<QVNTeardownStep>> steps;
  steps.swap(mTeardownSteps);
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (std::shared_ptr<QVNTeardownStep> live = step->lock()) live->runTeardown();
  }
  mHandOff->close();
}

// A record posted by a core thread while a script call was running has woken a loop that
// was not held; when the script then ends, the loop would stop before delivering it. The
// host announces that moment with "beforeExit", and holding the loop there keeps it going
// until the pending records have been delivered.
void QVNEnvironment::listenForBeforeExit(Napi::Env env) {
  Napi::HandleScope scope(env);
  Napi::Value process = env.Global().Get("process");
  if (!process.IsObject()) return;
  Napi::Value on = process.As<Napi::Object>().Get("on");
  if (!on.IsFunction()) return;
  Napi::Function listener =
      Napi::Function::New(env, &QVNEnvironment::onBeforeExit, "quorvexDeliverPending", this);
  on.As<Napi::Function>().Call(process, {Napi::String::New(env, "beforeExit"), listener});
}

Napi::Value QVNEnvironment::onBeforeExit(const Napi::CallbackInfo& info) {
  if (auto* environment = static_cast<QVNEnvironment*>(info.Data())) {
    environment->mHandOff->holdLoopWhilePending();
  }
  return info.Env().Undefined();
}

}  // namespace quorvex
