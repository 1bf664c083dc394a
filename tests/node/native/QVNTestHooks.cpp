/*
 * Builds the hooks object and keeps the threads and callback shares that outlive a single hook
 * call. create() allocates one HookState, ties its deletion to the hooks object's finalizer and
 * passes it as data to the functions registered here, which reach it through stateOf. Hooks that
 * fire callbacks take a native share from the script wrapper and report through it from a
 * std::thread, either joined within the call or kept in HookState until joinThreads or the
 * destructor. holdCallback has to come first, as it gives the id that fireHeld and releaseCallback
 * take.
 */
#include "QVNTestHooks.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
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
#include "QVNClient.h"
#include "QVNEnvironment.h"
#include "QVNEventLoop.h"
#include "QVNGroupTestHooks.h"
#include "QVNLiveCount.h"
#include "QVNMessageTestHooks.h"
#include "QVNResultTestHooks.h"

namespace quorvex {
namespace test {

namespace {

// One report to make to a callback. The error matters just for FAIL and the progress just for
// PROGRESS.
struct Event {
  enum Kind { SUCCESS, FAIL, PROGRESS } kind = SUCCESS;
  std::shared_ptr<QVError> error;  // empty: a failure without a record
  int progress = 0;
};

// What the hooks keep for one environment; threads still running are joined when the
// hooks object is finalised.
class HookState {
 public:
  // The hooks object is finalised after the environment's cleanup has closed its hand-off.
  ~HookState() {
    // Joining comes first because destroying a std::thread that is still joinable ends the
    // process.
    joinThreads();
    for (const std::shared_ptr<QVCallback>& callback : mReportAtEnd) {
      // Both reports are made whatever the first one answers, so the printed line shows how the
      // callback treats a second outcome too.
      const bool success = callback->onSuccess();
      const bool fail = callback->onFail(std::make_shared<QVError>(QVError::GENERAL_ERROR, ""));
      std::printf("onSuccess %s, onFail %s\n", success ? "true" : "false", fail ? "true" : "false");
      // Output to a pipe is buffered, so the flush hands the line on now rather than at process
      // exit.
      std::fflush(stdout);
    }
  }

  // Takes no lock: the list is touched here, on the script thread, and in the destructor, but not
  // by the started threads.
  void reportAtEnd(std::shared_ptr<QVCallback> callback) {
    mReportAtEnd.push_back(std::move(callback));
  }

  // Runs work on a new thread that stays in mThreads until joined. The lambda is mutable so that
  // work can change what it captured, as holdLoginRunning does when it resets its core share.
  template <class Work>
  void startThread(Work work) {
    std::lock_guard<std::mutex> lock(mLock);
    mThreads.emplace_back([work = std::move(work)]() mutable {
      // Linux limits a thread name to 15 characters; a longer one would be refused and the name
      // left as it was.
      pthread_setname_np(pthread_self(), "qvTestCore");
      work();
    });
  }

  void joinThreads() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mLock);
      // The list is swapped out under the lock and joined outside it, so a long-running thread
      // does not block other users of the lock. A thread started after the swap waits for the next
      // join.
      threads.swap(mThreads);
    }
    for (std::thread& thread : threads) thread.join();
  }

  // Ids count up from 1 and are not reused after a release, so a stale id cannot reach a later
  // share.
  int hold(std::shared_ptr<QVCallback> share) {
    std::lock_guard<std::mutex> lock(mLock);
    mHeld[++mLastId] = std::move(share);
    return mLastId;
  }

  // Returns a copy of the share, which keeps the callback alive for the caller even if the id is
  // released meanwhile; an unknown id gives null.
  std::shared_ptr<QVCallback> held(int id) {
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mHeld.find(id);
    return found == mHeld.end() ? nullptr : found->second;
  }

  // The share is moved out rather than destroyed here, so the caller decides on which thread it is
  // dropped, and that happens outside the lock.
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
  // Guards mThreads, mHeld and mLastId.
  std::mutex mLock;
  std::vector<std::thread> mThreads;
  std::map<int, std::shared_ptr<QVCallback>> mHeld;
  int mLastId = 0;
  std::vector<std::shared_ptr<QVCallback>> mReportAtEnd;
};

// The data pointer is the state create() registered with the function; the hooks object's
// finalizer owns it, not the caller.
HookState* stateOf(const Napi::CallbackInfo& info) { return static_cast<HookState*>(info.Data()); }

// What onSuccess and onFail answered, in order (progress answers nothing).
std::vector<bool> fire(QVCallback& callback, const std::vector<Event>& events) {
  // Holds one entry per success or failure: success, progress, fail gives two answers, not three.
  std::vector<bool> answers;
  for (const Event& event : events) {
    switch (event.kind) {
      case Event::SUCCESS:
        answers.push_back(callback.onSuccess());
        break;
      case Event::FAIL:
        answers.push_back(callback.onFail(event.error));
        break;
      case Event::PROGRESS:
        callback.onProgress(event.progress);
        break;
    }
  }
  return answers;
}

Napi::Value answersOf(Napi::Env env, const std::vector<bool>& answers) {
  Napi::Array array = Napi::Array::New(env, answers.size());
  for (uint32_t i = 0; i < answers.size(); ++i) array.Set(i, Napi::Boolean::New(env, answers[i]));
  return array;
}

// Appends the script's events in order. False means the value was no array; the elements
// themselves have to be objects.
bool readEvents(const Napi::Value& value, std::vector<Event>* events) {
  if (!value.IsArray()) return false;
  const Napi::Array list = value.As<Napi::Array>();
  for (uint32_t i = 0; i < list.Length(); ++i) {
    const Napi::Object item = list.Get(i).As<Napi::Object>();
    const std::string kind = item.Get("kind").ToString().Utf8Value();
    // SUCCESS is the default, so a kind other than "fail" or "progress" counts as a success.
    Event event;
    if (kind == "fail") {
      event.kind = Event::FAIL;
      // Without a code the error stays null, even if a description is given; with a code, a
      // missing description becomes empty text.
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

// A plain holder's share, as a message given the callback holds it.
std::shared_ptr<QVCallback> coreShareOf(const Napi::Value& value) {
  QVNCallback* callback = QVNCallback::Unwrap(value);
  return callback ? callback->part()->coreHolder() : nullptr;
}

// The share of an operation that will report through the callback.
std::shared_ptr<QVCallback> operationShareOf(const Napi::Value& value) {
  QVNCallback* callback = QVNCallback::Unwrap(value);
  return callback ? callback->part()->operationHolder() : nullptr;
}

// The value ranges do not overlap: with perThread 100, thread 2 posts 200 to 299. Each thread
// copies the share, so the callback outlives the hook call that started them.
void startProgressThreads(HookState* state, const std::shared_ptr<QVCallback>& share,
                          int threads, int perThread) {
  for (int t = 0; t < threads; ++t) {
    state->startThread([share, t, perThread] {
      for (int i = 0; i < perThread; ++i) share->onProgress(t * perThread + i);
    });
  }
}

// Fires the events of argument 1 at the share from a thread of their own; answers what
// onSuccess and onFail answered.
Napi::Value fireOnThread(const Napi::CallbackInfo& info, const std::shared_ptr<QVCallback>& share) {
  std::vector<Event> events;
  if (!share || !readEvents(info[1], &events)) return info.Env().Undefined();
  std::vector<bool> answers;
  // The script thread blocks in join, which keeps the reference captures valid and means answers
  // is complete when it is read.
  std::thread([&share, &events, &answers] { answers = fire(*share, events); }).join();
  return answersOf(info.Env(), answers);
}

Napi::Value fireCallback(const Napi::CallbackInfo& info) {
  return fireOnThread(info, coreShareOf(info[0]));
}

Napi::Value fireProgress(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = coreShareOf(info[0]);
  if (!share) return info.Env().Undefined();
  // A local state keeps these threads apart from those of the environment, so joining here does
  // not wait for an earlier startProgress.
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
  // Waits for every thread in the shared list, including those of holdLoginRunning and
  // startBareThreadSafeFunction.
  stateOf(info)->joinThreads();
  return info.Env().Undefined();
}

// The share of an operation under way, held until releaseCallback.
Napi::Value holdCallback(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = operationShareOf(info[0]);
  if (!share) return info.Env().Undefined();
  return Napi::Number::New(info.Env(), stateOf(info)->hold(std::move(share)));
}

Napi::Value fireHeld(const Napi::CallbackInfo& info) {
  // An unknown or released id gives a null share, which fireOnThread answers with undefined.
  return fireOnThread(info, stateOf(info)->held(info[0].ToNumber().Int32Value()));
}

// (callback): when the environment ends, after its hand-off has closed, a success and a
// failure are reported to the callback, and what they answered is written to standard output
// as "onSuccess <answer>, onFail <answer>".
Napi::Value reportAtTeardown(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = operationShareOf(info[0]);
  if (!share) return info.Env().Undefined();
  stateOf(info)->reportAtEnd(std::move(share));
  return info.Env().Undefined();
}

Napi::Value releaseCallback(const Napi::CallbackInfo& info) {
  std::shared_ptr<QVCallback> share = stateOf(info)->release(info[0].ToNumber().Int32Value());
  // The share is moved into the thread and reset there, so if it is the last one the callback is
  // destroyed off the script thread. An unknown id just resets a null share.
  std::thread([share = std::move(share)]() mutable { share.reset(); }).join();
  return info.Env().Undefined();
}

// (client, milliseconds): a login of the client's core under way for that long on a thread
// of the hooks, counted and holding a share of the core as one on the host's pool does.
Napi::Value holdLoginRunning(const Napi::CallbackInfo& info) {
  const QVNClient* client = QVNClient::Unwrap(info[0]);
  if (!client || !client->clientCore() || !client->core()) return Napi::Value();
  std::shared_ptr<QVNClientCore> core = client->clientCore();
  const std::chrono::milliseconds running(info[1].ToNumber().Int64Value());
  // Counted before the thread starts, so the login is already under way when the hook returns.
  core->loginQueued();
  stateOf(info)->startThread([core = std::move(core), running]() mutable {
    std::this_thread::sleep_for(running);
    core->loginEnded();
    // The share is dropped after loginEnded, which still needs the core, and explicitly on this
    // thread.
    core.reset();
  });
  return info.Env().Undefined();
}

Napi::Value startBareThreadSafeFunction(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!info[0].IsFunction()) return env.Undefined();
  const int threads = info[1].ToNumber().Int32Value();
  const int perThread = info[2].ToNumber().Int32Value();
  // Queue size 0 means no limit, so NonBlockingCall does not fail on a full queue. The initial
  // count equals the number of threads, each of which releases once; Node-API requires at least
  // one.
  Napi::ThreadSafeFunction bare = Napi::ThreadSafeFunction::New(
      env, info[0].As<Napi::Function>(), "quorvexBareThreadSafeFunction", 0, threads);
  for (int t = 0; t < threads; ++t) {
    stateOf(info)->startThread([bare, t, perThread] {
      for (int i = 0; i < perThread; ++i) {
        const int value = t * perThread + i;
        // The value is captured by copy because the call runs later on the script thread, when the
        // loop has moved on.
        bare.NonBlockingCall([value](Napi::Env env, Napi::Function function) {
          function.Call({Napi::Number::New(env, value)});
        });
      }
      // Gives back this thread's part of the initial count; the function can be finalised once the
      // last thread has done so.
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
  // Waits at most 30 seconds and passes on what flush answers.
  return Napi::Boolean::New(info.Env(), QVLog::getInstance(0)->flush(std::chrono::seconds(30)));
}

// Fails without writing to its output pointer, as a host that cannot tell its version would.
napi_status failingVersionQuery(node_api_basic_env, uint32_t*) { return napi_generic_failure; }

Napi::Value eventLoop(const Napi::CallbackInfo& info) {
  const bool failingHost = info[0].ToBoolean();
  // A true argument swaps in the failing version query but keeps the real loop query; otherwise
  // the lookup uses its defaults.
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
  // From here the finalizer owns the state, and deleting it joins leftover threads and makes the
  // reports due at the end.
  hooks.AddFinalizer([](Napi::Env, HookState* finalized) { delete finalized; }, state);
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"fireCallback", fireCallback},
      {"fireProgress", fireProgress},
      {"startProgress", startProgress},
      {"joinThreads", joinThreads},
      {"holdCallback", holdCallback},
      {"fireHeld", fireHeld},
      {"releaseCallback", releaseCallback},
      {"reportAtTeardown", reportAtTeardown},
      {"holdLoginRunning", holdLoginRunning},
      {"startBareThreadSafeFunction", startBareThreadSafeFunction},
      {"liveCount", liveCount},
      {"pendingRecords", pendingRecords},
      {"flushLog", flushLog},
      {"eventLoop", eventLoop},
  };
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name, state));
  }
  // These classes add to the same object but are not given the HookState.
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
