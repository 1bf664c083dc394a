/*
 * Bridges the native log to one script function. The log calls onLogCallback with a line, which is
 * copied into a record and posted through the hand-off; the record later calls the function on the
 * loop. Each record shares ownership of the bridge, so a line already queued can still be
 * delivered after the bridge is unregistered.
 */
#include "QVNLogCallback.h"

#include <utility>

#include "QVNScriptRefs.h"

namespace quorvex {

class QVNLogCallback::Refs : public QVNScriptRefs {
 public:
  explicit Refs(Napi::Function function)
      : mFunction(function.IsEmpty() ? Napi::FunctionReference() : Napi::Persistent(function)) {}
  void abandon() override { mFunction.SuppressDestruct(); }

  Napi::FunctionReference mFunction;
};

// One line on its way to the function; the bridge stays alive with it.
class QVNLogCallback::LineRecord : public QVNEventRecord {
 public:
  LineRecord(std::shared_ptr<QVNLogCallback> bridge, std::string line)
      : mBridge(std::move(bridge)), mLine(std::move(line)) {}

  // A plain call with the global object as receiver, unlike the other event sources.
  void AsyncExecuteComplete(Napi::Env env) override {
    Napi::Function function = mBridge->mRefs->mFunction.Value();
    if (function.IsEmpty()) return;
    function.Call(env.Global(), {Napi::String::New(env, mLine)});
  }

 private:
  const std::shared_ptr<QVNLogCallback> mBridge;
  const std::string mLine;
};

std::shared_ptr<QVNLogCallback> QVNLogCallback::create(Napi::Function function,
                                                       std::shared_ptr<QVNEventHandOff> handOff) {
  return std::shared_ptr<QVNLogCallback>(
      new QVNLogCallback(std::make_unique<Refs>(function), std::move(handOff)));
}

// Whether there is a function is settled here, so onLogCallback can decide without touching the
// script reference.
QVNLogCallback::QVNLogCallback(std::unique_ptr<Refs> refs, std::shared_ptr<QVNEventHandOff> handOff)
    : mRefs(std::move(refs)),
      mHasFunction(!mRefs->mFunction.IsEmpty()),
      mHandOff(std::move(handOff)) {}

// A queued record or another holder may drop the last share, so the reference is passed to the
// hand-off for release on the loop.
QVNLogCallback::~QVNLogCallback() { mHandOff->releaseOnLoop(std::move(mRefs)); }

void QVNLogCallback::onLogCallback(const std::string& line) {
  if (!mHasFunction) return;
  // shared_from_this needs an existing shared owner, which create provides.
  mHandOff->post(std::make_unique<LineRecord>(shared_from_this(), line));
}

// Matches by identity: two separate closures with the same source text are different functions, so
// script must pass the very object it registered.
bool QVNLogCallback::holds(const Napi::Value& function) const {
  const Napi::Function own = mRefs->mFunction.Value();
  return !own.IsEmpty() && own.StrictEquals(function);
}

}  // namespace quorvex
