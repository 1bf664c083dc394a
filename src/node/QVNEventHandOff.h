// The event hand-off of one environment: the only way core threads reach script. A core
// thread copies an event into a QVNEventRecord and posts it; the loop thread of the
// environment runs the record's completion step, which makes the script values and calls
// the script function.
//
// - Posting never blocks and never touches the script engine: one lock, one push onto an
//   unbounded queue (a node-addon-api thread-safe function), one wake-up of the loop.
// - One queue per environment, so records complete in the order they were posted, across
//   every source and thread of that environment (a progress of 80 never after one of 100).
// - The loop is kept alive only while records are pending, so a process with nothing
//   pending can exit. A record posted while a script call runs is delivered even when the
//   script ends right after: QVNEnvironment asks holdLoopWhilePending() before the loop
//   gives up.
// - When the environment ends, close() drops every pending record without calling script;
//   later posts are refused (the record is destroyed by the poster) and releaseOnLoop
//   abandons what it is given.
//
// An event source (a callback part, a log bridge, a listener wrapper) follows one recipe:
// keep QVNEnvironment::of(env)->handOff() of the environment it is made in; in each core
// override, copy the event into a record of its own (numbers by value, texts and lists as
// copies, core objects as shared references) that also holds a share of the source, and
// post it; let the record's AsyncExecuteComplete take the script function assigned now, do
// nothing when there is none, and call it. Script references the source keeps go into a
// QVNScriptRefs released through releaseOnLoop.
//
// Ownership: shared by the environment's instance data and by every event source (callback
// parts, log bridges, listeners), which may outlive the environment on core threads. The
// thread-safe function holds it until the host has finalised that function.
//
// Thread safety: post(), releaseOnLoop(), isOpen(), onLoopThread() and pendingRecords() from
// any thread; create(), holdLoopWhilePending() and close() on the loop thread.
#ifndef QUORVEX_QVNEVENTHANDOFF_H
#define QUORVEX_QVNEVENTHANDOFF_H

#include <napi.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "QVNEventRecord.h"
#include "QVNScriptRefs.h"

namespace quorvex {

class QVNEventHandOff {
 public:
  // Empty, with the host's error pending, when the host refuses the thread-safe function.
  static std::shared_ptr<QVNEventHandOff> create(Napi::Env env);
  ~QVNEventHandOff();
  QVNEventHandOff(const QVNEventHandOff&) = delete;
  QVNEventHandOff& operator=(const QVNEventHandOff&) = delete;

  // Hands the record to the loop. False when the environment has ended (or the host refused
  // it): the record is then destroyed here, uncompleted.
  bool post(std::unique_ptr<QVNEventRecord> record);

  // Releases script references on the loop thread: at once when called there, otherwise
  // through a record; abandoned when the environment has ended.
  void releaseOnLoop(std::unique_ptr<QVNScriptRefs> refs);

  bool isOpen() const;
  bool onLoopThread() const { return std::this_thread::get_id() == mLoopThread; }
  // Records posted and not yet completed or dropped.
  size_t pendingRecords() const { return mPending.load(); }

  // Refs the loop while records are pending, unrefs it when none are.
  void holdLoopWhilePending();
  // The environment is ending: refuse posts from now on and drop what is pending.
  void close();

 private:
  explicit QVNEventHandOff(Napi::Env env);

  // The queue's step on the loop thread; env is empty when the queue is being torn down.
  static void complete(Napi::Env env, Napi::Function, QVNEventHandOff* self,
                       QVNEventRecord* record);
  using Queue = Napi::TypedThreadSafeFunction<QVNEventHandOff, QVNEventRecord,
                                              &QVNEventHandOff::complete>;
  void onQueueFinalized();

  const std::thread::id mLoopThread;
  napi_env mEnv;
  // Guards mOpen against the queue's end: no push can reach a queue the host has freed.
  mutable std::mutex mLock;
  bool mOpen = false;
  napi_threadsafe_function mQueue = nullptr;
  std::atomic<size_t> mPending{0};
  // Loop thread only.
  bool mHoldsLoop = false;
  // Keeps this object alive for the queue's callbacks until the host finalises the queue.
  std::shared_ptr<QVNEventHandOff> mSelfForQueue;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNEVENTHANDOFF_H
