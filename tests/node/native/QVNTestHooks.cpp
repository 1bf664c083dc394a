#include "QVNTestHooks.h"

#include <pthread.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QVError.h"
#include "QVLog.h"
#include "QVNAdapterTestHooks.h"
#include "QVNClientTestHooks.h"
#include "QVNCallback.h"
#include "QVNChatTestHooks.h"
#include "QVNChatroomTestHooks.h"
#include "QVNEnvironment.h"
#include "QVNEventLoop.h"
#include "QVNGroupTestHooks.h"
#include "QVNLiveCount.h"
#include "QVNMessageTestHooks.h"
#include "QVNResultTestHooks.h"

namespace quorvex {
namespace test {

namespace {

struct Event {
  enum Kind { SUCCESS, FAIL, PROGRESS } kind = SUCCESS;
  std::shared_ptr<QVError> error;  // empty: a failure without a record
  int progress = 0;
};

// What the hooks keep for one environment; threads still running are joined when the
// hooks object is finalised.
class HookState {
 public:
  ~HookState() { joinThreads(); }

  template <class Work>
  void startThread(Work work) {
    std::lock_guard<std::mutex> lock(mLock);
    mThreads.emplace_back([work = std::move(work)]() mutable {
      pthread_setname_np(pthread_self(), "qvTestCore");
      work();
    });
  }

  void joinThreads() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mLock);
      threads.swap(mThreads);
    }
    for (std::thread& thread : threads) thread.join();
  }

  int hold(std::shared_ptr<QVCallback> share) {
    std::lock_guard<std::mutex> lock(mLock);
    mHeld[++mLastId] = std::move(share);
    return mLastId;
  }

  std::shared_ptr<QVCallback> held(int id) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mHeld.find(id);
    return found == mHeld.end() ? nullptr : found->second;
  }

  std::shared_ptr<QVCallback> release(int id) {
    std::lock_guard<std::mutex> lock(mLock);
    std::shared_ptr<QVCallback> share;
    const auto found = mHeld.find(id);
    if (found != mHeld.end()) {
      share = std::move(found->second);
      mHeld.erase(found);
    }
    return share;
  }

 private:
  std::mutex mLock;
  std::vector<std::thread> mThreads;
  std::map<int, std::shared_ptr<QVCallback>> mHeld;
  int mLastId = 0;
};

HookState* stateOf(const Napi::CallbackInfo& info) { return static_cast<HookState*>(info.Data()); }

void fire(QVCallback& callback, const std::vector<Event>& events) {
  for (const Event& event : events) {
    switch (event.kind) {
      case Event::SUCCESS:
        callback.onSuccess();
        break;
      case Event::FAIL:
        callback.onFail(event.error);
        break;
      case Event::PROGRESS:
        callback.onProgress(event.progress);
        break;
    }
  }
}

bool readEvents(const Napi::Value& value, std::vector<Event>* events) {
  if (!value.IsArray()) return false;
  const Napi::Array list = value.As<Napi::Array>();
  for (uint32_t i = 0; i < list.Length(); ++i) {
    const Napi::Object item = list.Get(i).As<Napi::Object>();
    const std::string kind = item.Get("kind").ToString().Utf8Value();
    Event event;
    if (kind == "fail") {
      event.kind = Event::FAIL;
      if (item.Has("code")) {
        event.error = std::make_shared<QVError>(
            item.Get("code").ToNumber().Int32Value(),
            item.Has("description") ? item.Get("description").ToString().Utf8Value() : "");
      }
    } else if (kind == "progress") {
      event.kind = Event::PROGRESS;
      event.progress = item.Get("progress").ToNumber().Int32Value();
    }
    events->push_back(std::move(event));
  }
  return true;
}

std::shared_ptr<QVCallback> coreShareOf(const Napi::Value& value) {
  QVNCallback* callback = QVNCallback::Unwrap(value);
  return callback ? callback->part()->coreHolder() : nullptr;
}

void startProgressThreads(HookState* state, const std::shared_ptr<QVCallback>& share,
                          int threads, int perThread) {
  for (int t = 0; t < threads; ++t) {
    state->startThread([share, t, perThread] {
      for (int i = 0; i < perThread; ++i) share->onProgress(t * perThread + i);
    });
  }
}

Napi::Value fireCallback(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = coreShareOf(info[0]);
  std::vector<Event> events;
  if (!share || !readEvents(info[1], &events)) return info.Env().Undefined();
  std::thread([share, events] { fire(*share, events); }).join();
  return info.Env().Undefined();
}

Napi::Value fireProgress(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = coreShareOf(info[0]);
  if (!share) return info.Env().Undefined();
  HookState scoped;
  startProgressThreads(&scoped, share, info[1].ToNumber().Int32Value(),
                       info[2].ToNumber().Int32Value());
  scoped.joinThreads();
  return info.Env().Undefined();
}

Napi::Value startProgress(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = coreShareOf(info[0]);
  if (!share) return info.Env().Undefined();
  startProgressThreads(stateOf(info), share, info[1].ToNumber().Int32Value(),
                       info[2].ToNumber().Int32Value());
  return info.Env().Undefined();
}

Napi::Value joinThreads(const Napi::CallbackInfo& info) {
  stateOf(info)->joinThreads();
  return info.Env().Undefined();
}

Napi::Value holdCallback(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = coreShareOf(info[0]);
  if (!share) return info.Env().Undefined();
  return Napi::Number::New(info.Env(), stateOf(info)->hold(std::move(share)));
}

Napi::Value fireHeld(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = stateOf(info)->held(info[0].ToNumber().Int32Value());
  std::vector<Event> events;
  if (!share || !readEvents(info[1], &events)) return info.Env().Undefined();
  std::thread([share, events] { fire(*share, events); }).join();
  return info.Env().Undefined();
}

Napi::Value releaseCallback(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = stateOf(info)->release(info[0].ToNumber().Int32Value());
  std::thread([share = std::move(share)]() mutable { share.reset(); }).join();
  return info.Env().Undefined();
}

Napi::Value startBareThreadSafeFunction(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!info[0].IsFunction()) return env.Undefined();
  const int threads = info[1].ToNumber().Int32Value();
  const int perThread = info[2].ToNumber().Int32Value();
  Napi::ThreadSafeFunction bare = Napi::ThreadSafeFunction::New(
      env, info[0].As<Napi::Function>(), "quorvexBareThreadSafeFunction", 0, threads);
  for (int t = 0; t < threads; ++t) {
    stateOf(info)->startThread([bare, t, perThread] {
      for (int i = 0; i < perThread; ++i) {
        const int value = t * perThread + i;
        bare.NonBlockingCall([value](Napi::Env env, Napi::Function function) {
          function.Call({Napi::Number::New(env, value)});
        });
      }
      bare.Release();
    });
  }
  return env.Undefined();
}

Napi::Value liveCount(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(),
                           static_cast<double>(QVNLiveCount::count(info[0].ToString())));
}

Napi::Value pendingRecords(const Napi::CallbackInfo& info) {
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  if (!environment) return Napi::Value();
  return Napi::Number::New(info.Env(),
                           static_cast<double>(environment->handOff()->pendingRecords()));
}

Napi::Value flushLog(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), QVLog::getInstance(0)->flush(std::chrono::seconds(30)));
}

napi_status failingVersionQuery(node_api_basic_env, uint32_t*) { return napi_generic_failure; }

Napi::Value eventLoop(const Napi::CallbackInfo& info) {
  const bool failingHost = info[0].ToBoolean();
  uv_loop_s* loop = failingHost ? get_uv_event_loop(info.Env(), &failingVersionQuery,
                                                    &napi_get_uv_event_loop)
                                : get_uv_event_loop(info.Env());
  if (!loop) return Napi::Value();
  return Napi::Boolean::New(info.Env(), true);
}

}  // namespace

Napi::Object QVNTestHooks::create(Napi::Env env) {
  auto* state = new HookState;
  Napi::Object hooks = Napi::Object::New(env);
  hooks.AddFinalizer([](Napi::Env, HookState* finalized) { delete finalized; }, state);
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"fireCallback", fireCallback},
      {"fireProgress", fireProgress},
      {"startProgress", startProgress},
      {"joinThreads", joinThreads},
      {"holdCallback", holdCallback},
      {"fireHeld", fireHeld},
      {"releaseCallback", releaseCallback},
      {"startBareThreadSafeFunction", startBareThreadSafeFunction},
      {"liveCount", liveCount},
      {"pendingRecords", pendingRecords},
      {"flushLog", flushLog},
      {"eventLoop", eventLoop},
  };
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name, state));
  }
  QVNMessageTestHooks::addTo(env, hooks);
  QVNGroupTestHooks::addTo(env, hooks);
  QVNAdapterTestHooks::addTo(env, hooks);
  QVNClientTestHooks::addTo(env, hooks);
  QVNResultTestHooks::addTo(env, hooks);
  QVNChatTestHooks::addTo(env, hooks);
  QVNChatroomTestHooks::addTo(env, hooks);
  return hooks;
}

}  // namespace test
}  // namespace quorvex
