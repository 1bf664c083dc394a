/*
 * Connects script to the main log. Writes and level changes go straight to log instance 0, while
 * each function script registers is wrapped in a bridge that the log calls by plain pointer.
 * Registrations owns those bridges for one script object, and both the object's destructor and the
 * environment's teardown empty it. The log therefore has to forget a bridge before the list drops
 * its share.
 */
#include "QVNLog.h"

#include <mutex>
#include <utility>
#include <vector>

#include "QVNLogCallback.h"
#include "QVNTeardownStep.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

}  // namespace

// The bridges of one object. A bridge in the list is always one the log may call:
// registration comes before the append, unregistration before the removal.
class QVNLog::Registrations : public QVNTeardownStep {
 public:
  // The log gets only a plain pointer; the share kept in the list is what holds the bridge alive
  // while it is registered.
  void add(std::shared_ptr<QVNLogCallback> bridge) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mainLog()->addLogCallback(bridge.get());
    mBridges.push_back(std::move(bridge));
  }

  // Only the first registration of the function goes.
  void removeFirst(const Napi::Value& function) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto bridge = mBridges.begin(); bridge != mBridges.end(); ++bridge) {
      if (!(*bridge)->holds(function)) continue;
      // Unregister before erasing: the erase may drop the last share, and the log would be left
      // with a dangling pointer.
      mainLog()->removeLogCallback(bridge->get());
      mBridges.erase(bridge);
      // The erase invalidates the iterator, so the loop must end here. A function added twice
      // therefore needs two removals.
      return;
    }
  }

  // Emptying the list makes a repeated call harmless, which matters because teardown and the
  // destructor can both get here.
  void removeAll() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const std::shared_ptr<QVNLogCallback>& bridge : mBridges) {
      mainLog()->removeLogCallback(bridge.get());
    }
    mBridges.clear();
  }

  void runTeardown() override { removeAll(); }

 private:
  std::recursive_mutex mLock;
  std::vector<std::shared_ptr<QVNLogCallback>> mBridges;
};

Napi::Object QVNLog::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(env, exports,
                     {InstanceMethod<&QVNLog::log>("Log"),
                      InstanceMethod<&QVNLog::debug>("Debug"),
                      InstanceMethod<&QVNLog::error>("Error"),
                      InstanceMethod<&QVNLog::warn>("Warn"),
                      InstanceMethod<&QVNLog::setLogLevel>("setLogLevel"),
                      InstanceMethod<&QVNLog::getLogLevel>("getLogLevel"),
                      InstanceMethod<&QVNLog::addLogCallback>("addLogCallback"),
                      InstanceMethod<&QVNLog::removeLogCallback>("removeLogCallback")});
}

Napi::Object QVNLog::NewInstance(Napi::Env env) { return newInstance(env); }

QVNLog::QVNLog(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNLog>(info), mRegistrations(std::make_shared<Registrations>()) {
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  // Without an environment the object is still made, but it has no teardown step and the log path
  // is not set again.
  if (!environment) return;
  environment->addTeardownStep(mRegistrations);
  mainLog()->setLogPath(mainLog()->logPath());
}

QVNLog::~QVNLog() { mRegistrations->removeAll(); }

bool QVNLog::logLevelFrom(const Napi::Value& value, QVLog::QVLogLevel* level) {
  if (!value.IsNumber()) return false;
  const double number = value.As<Napi::Number>().DoubleValue();
  // The range is tested before the cast, since converting a double that does not fit an int is
  // undefined. The cast cuts toward zero, so -0.5 gives 0 and 2.9 gives 2, while -1 and 3 are
  // refused.
  if (!(number > -1 && number < 3)) return false;  // NaN fails too
  *level = static_cast<QVLog::QVLogLevel>(static_cast<int>(number));
  return true;
}

// The member pointer picks the level, so the four script methods share one argument check. A value
// that is neither a string nor a number writes nothing, and numbers are written as doubles.
void QVNLog::write(const Napi::CallbackInfo& info, Logstream (QVLog::*stream)()) {
  if (info.Length() < 1) return;
  const Napi::Value text = info[0];
  if (text.IsString()) {
    (mainLog()->*stream)() << text.As<Napi::String>().Utf8Value();
  } else if (text.IsNumber()) {
    (mainLog()->*stream)() << text.As<Napi::Number>().DoubleValue();
  }
}

void QVNLog::log(const Napi::CallbackInfo& info) { write(info, &QVLog::getLogStream); }

void QVNLog::debug(const Napi::CallbackInfo& info) { write(info, &QVLog::getDebugLogStream); }

void QVNLog::error(const Napi::CallbackInfo& info) { write(info, &QVLog::getErrorLogStream); }

void QVNLog::warn(const Napi::CallbackInfo& info) { write(info, &QVLog::getWarningLogStream); }

void QVNLog::setLogLevel(const Napi::CallbackInfo& info) {
  QVLog::QVLogLevel level;
  // The level is uninitialised until logLevelFrom succeeds, so the order of these conditions keeps
  // it from being read too early.
  if (info.Length() >= 1 && logLevelFrom(info[0], &level)) mainLog()->setLogLevel(level);
}

Napi::Value QVNLog::getLogLevel(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), static_cast<uint32_t>(mainLog()->getLogLevel()));
}

void QVNLog::addLogCallback(const Napi::CallbackInfo& info) {
  // Exactly one argument is accepted: a function followed by anything else is ignored.
  if (info.Length() != 1 || !info[0].IsFunction()) return;
  const Napi::Env env = info.Env();
  Napi::Function function = info[0].As<Napi::Function>();
  // Should it throw, the exception reaches the caller once this returns, and the function
  // is registered all the same.
  function.Call(env.Global(), {Napi::String::New(env, "helloworld")});
  // The bridge needs this environment's hand-off to bring lines back to the loop, so without an
  // environment nothing is registered.
  QVNEnvironment* environment = env.GetInstanceData<QVNEnvironment>();
  if (!environment) return;
  mRegistrations->add(QVNLogCallback::create(function, environment->handOff()));
}

void QVNLog::removeLogCallback(const Napi::CallbackInfo& info) {
  if (info.Length() != 1 || !info[0].IsFunction()) return;
  mRegistrations->removeFirst(info[0]);
}

}  // namespace quorvex
