// Keyed waits: a thread that has sent a request blocks on the request's key until the
// receive thread notifies that key (optionally with a result code), the owner cancels it
// (connection loss, logout, shutdown), or the time runs out. QVSemaphore, the waiting point
// underneath, also serves the timer.
//
// Ownership: the tracker and each waiter share the key's semaphore. The owner keeps the
// tracker alive until every wait on it has returned; the destructor cancels the waits
// still registered.
//
// Thread safety: every operation may be called from any thread. Lock order: the registry's
// lock before a semaphore's mutex; no lock of the tracker is held while a thread waits.
//
// Register before sending: wait() registers its key only when it starts, so an answer
// that comes back before that finds nobody and is lost. Callers whose answer can be fast
// call prepare(key) before they send and wait(key, ...) afterwards; a signal that comes in
// between is kept for the wait. A key prepared for a request that is never sent is given up
// with discard(key).
#ifndef QUORVEX_QVSEMAPHORETRACKER_H
#define QUORVEX_QVSEMAPHORETRACKER_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "qvstl.h"

namespace quorvex {

class QVSemaphoreTracker {
 public:
  // How a wait ended; also the state of a semaphore (IDLE is never returned by a wait).
  enum Result {
    IDLE = -1,
    NOTIFIED = 0,
    TIMEOUT = 1,
    CANCELLED = 2,
  };

  // One waiting point. A signal that comes while nobody waits and the semaphore was not
  // prepared is dropped; prepare() makes the coming wait keep it. Any number of threads
  // may wait at once; every signal wakes all of them.
  class QVSemaphore {
   public:
    QVSemaphore() = default;
    virtual ~QVSemaphore();
    QVSemaphore(const QVSemaphore&) = delete;
    QVSemaphore& operator=(const QVSemaphore&) = delete;

    // Blocks until a signal or until ms milliseconds have passed (no limit when ms <= 0),
    // measured on a monotonic clock. Returns NOTIFIED, TIMEOUT or CANCELLED; the second
    // form also gives the code of the last coded signal.
    int wait(long ms);
    int wait(int& result, long ms);

    // Marks the semaphore as waited for, so that a signal before the coming wait decides
    // that wait's outcome.
    void prepare();

    // End the wait as notified or cancelled; with a code, also stores it. Nothing happens
    // while the semaphore is idle (never prepared nor waited on). The last signal before
    // the waiter resumes decides the outcome.
    void notify();
    void notify(int code);
    void cancel();
    void cancel(int code);

   private:
    friend class QVSemaphoreTracker;

    void signal(int state, const int* code);
    // resetState false: the wait keeps whatever a signal has set since preparation.
    int waitFor(int& result, long ms, bool resetState);

    std::mutex mMutex;
    std::condition_variable mWakeUp;
    int mState = IDLE;
    bool mPrepared = false;
    int mResult = 0;
  };

  QVSemaphoreTracker() = default;
  virtual ~QVSemaphoreTracker();
  QVSemaphoreTracker(const QVSemaphoreTracker&) = delete;
  QVSemaphoreTracker& operator=(const QVSemaphoreTracker&) = delete;

  // Registers the key (unless prepare() did already), waits, unregisters. A second wait on
  // a key that is still registered joins the first: both end with the same signal.
  Result wait(const std::string& key, long ms);
  Result wait(const std::string& key, int& result, long ms);

  // Registers the key ahead of its wait. False when the key was already registered.
  bool prepare(const std::string& key);
  // Gives up a registration: a wait under way on the key ends as CANCELLED and the key is
  // removed at once. False when the key was not registered.
  bool discard(const std::string& key);

  // Signal the key's wait; false, and nothing is remembered, when the key is not registered.
  bool notify(const std::string& key);
  bool notify(const std::string& key, int code);
  bool cancel(const std::string& key);
  bool cancel(const std::string& key, int code);

  bool isWaiting(const std::string& key) const;
  size_t count() const;

  // Notifies, without a code, every registered key that occurs in text (an empty key
  // occurs in every text). True when at least one key matched.
  bool filter(const std::string& text);

  // Cancels every registered wait. Entries are removed by their waiters as they return;
  // waits registered afterwards are not affected.
  void removeAll();
  void removeAll(int code);
  // The same for every registered wait whose key `keep` does not accept. `keep` runs under
  // the registry's lock: it must not call back into the tracker.
  void removeAllExcept(int code, const std::function<bool(const std::string& key)>& keep);

 private:
  using SemaphorePtr = std::shared_ptr<QVSemaphore>;

  // Runs signalOne on the key's semaphore under the registry's lock.
  template <class Signal>
  bool signalKey(const std::string& key, Signal signalOne);
  template <class Signal>
  void signalAll(Signal signalOne);

  QVMap<std::string, SemaphorePtr> mRegistry;
};

}  // namespace quorvex

#endif  // QUORVEX_QVSEMAPHORETRACKER_H
