// What the binding keeps for one environment (the main thread's, or a worker's): the
// constructor of every script class, the event hand-off, the key of the script slots
// (QVNScriptSlots), and the steps to run when the environment ends. It is the environment's
// instance data, so nothing of it is static and every worker that loads the module gets
// classes and a hand-off of its own.
//
// Lifecycle: install() runs first in the module's Init. When the environment ends, its
// cleanup hook runs the teardown steps (newest first), then closes the hand-off, which
// drops the pending records without calling script; the objects of the environment are
// finalised after that, and this object last.
//
// Thread safety: loop thread only, except handOff(), whose object is shared with core
// threads.
#ifndef QUORVEX_QVNENVIRONMENT_H
#define QUORVEX_QVNENVIRONMENT_H

#include <napi.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QVNEventHandOff.h"
#include "QVNTeardownStep.h"

namespace quorvex {

class QVNEnvironment {
 public:
  // Creates the instance data of env; nullptr, with the host's error pending, on failure.
  static QVNEnvironment* install(Napi::Env env);
  // nullptr, with a script error pending, before install().
  static QVNEnvironment* of(Napi::Env env);

  ~QVNEnvironment();
  QVNEnvironment(const QVNEnvironment&) = delete;
  QVNEnvironment& operator=(const QVNEnvironment&) = delete;

  void setConstructor(const std::string& className, Napi::Function constructor);
  // Empty when the class is not defined in this environment.
  Napi::Function constructor(const std::string& className) const;

  const std::shared_ptr<QVNEventHandOff>& handOff() const { return mHandOff; }

  // The symbol the script slots of this environment's objects live under; never handed to
  // script. Empty, with the host's error pending, when it cannot be made.
  Napi::Symbol slotsKey();

  // Runs the step when the environment ends, before pending records are dropped; a step
  // whose owner has let it go by then is skipped.
  void addTeardownStep(const std::weak_ptr<QVNTeardownStep>& step);

 private:
  QVNEnvironment(Napi::Env env, std::shared_ptr<QVNEventHandOff> handOff);

  static void onCleanup(void* self);
  static Napi::Value onBeforeExit(const Napi::CallbackInfo& info);
  void listenForBeforeExit(Napi::Env env);
  void tearDown();

  napi_env mEnv;
  std::unordered_map<std::string, Napi::FunctionReference> mConstructors;
  // An object holding the slots' symbol, made on first use.
  Napi::ObjectReference mSlotsKeyHolder;
  std::shared_ptr<QVNEventHandOff> mHandOff;
  std::vector<std::weak_ptr<QVNTeardownStep>> mTeardownSteps;
  bool mCleanupHookPending = false;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNENVIRONMENT_H
