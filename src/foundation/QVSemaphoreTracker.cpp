/*
 * Blocks threads until a signal for their key arrives. A wait finds or registers the key's
 * semaphore in mRegistry, blocks in waitFor() on that semaphore's own mutex, then erases the
 * entry. Signals reach a semaphore under the registry's lock, and signal() sets mState and wakes
 * its waiters. Signalling leaves entries in place; a returning waiter or discard() removes them.
 */
#include "QVSemaphoreTracker.h"

#include <algorithm>
#include <chrono>

namespace quorvex {

namespace {

// The state of a semaphore being waited on; it stays so when the time runs out.
constexpr int kWaiting = QVSemaphoreTracker::TIMEOUT;
// Longer waits count as a year, so that the deadline cannot overflow the clock.
constexpr long kLongestTimedWaitMs = 365L * 24 * 3600 * 1000;

}  // namespace

// ---- QVSemaphore ----

QVSemaphoreTracker::QVSemaphore::~QVSemaphore() { cancel(); }

int QVSemaphoreTracker::QVSemaphore::wait(long ms) {
  int ignored = 0;
  return wait(ignored, ms);
}

int QVSemaphoreTracker::QVSemaphore::wait(int& result, long ms) {
  return waitFor(result, ms, true);
}

int QVSemaphoreTracker::QVSemaphore::waitFor(int& result, long ms, bool resetState) {
  std::unique_lock<std::mutex> lock(mMutex);
  // Without the reset, the outcome of an earlier wait, say NOTIFIED, would satisfy the predicate
  // and this wait would return at once.
  if (resetState && !mPrepared) mState = kWaiting;
  mPrepared = false;
  // While the state stays "waiting", no signal has come: a spurious wake-up waits on.
  const auto signalled = [this] { return mState != kWaiting; };
  if (ms <= 0) {
    mWakeUp.wait(lock, signalled);
  } else {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::min(ms, kLongestTimedWaitMs));
    mWakeUp.wait_until(lock, deadline, signalled);
  }
  // A time-out or a signal without a code leaves mResult alone: after notify(5), a later wait
  // ended by a plain notify() gives 5 again.
  result = mResult;
  return mState;
}

void QVSemaphoreTracker::QVSemaphore::prepare() {
  std::lock_guard<std::mutex> lock(mMutex);
  mState = kWaiting;
  mPrepared = true;
}

void QVSemaphoreTracker::QVSemaphore::signal(int state, const int* code) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mState == IDLE) return;
  mState = state;
  if (code) mResult = *code;
  mWakeUp.notify_all();
}

void QVSemaphoreTracker::QVSemaphore::notify() { signal(NOTIFIED, nullptr); }
void QVSemaphoreTracker::QVSemaphore::notify(int code) { signal(NOTIFIED, &code); }
void QVSemaphoreTracker::QVSemaphore::cancel() { signal(CANCELLED, nullptr); }
void QVSemaphoreTracker::QVSemaphore::cancel(int code) { signal(CANCELLED, &code); }

// ---- QVSemaphoreTracker ----

QVSemaphoreTracker::~QVSemaphoreTracker() { removeAll(); }

QVSemaphoreTracker::Result QVSemaphoreTracker::wait(const std::string& key, long ms) {
  int ignored = 0;
  return wait(key, ignored, ms);
}

QVSemaphoreTracker::Result QVSemaphoreTracker::wait(const std::string& key, int& result,
                                                    long ms) {
  // This reference keeps the semaphore alive while the thread blocks, even if discard() erases the
  // entry meanwhile.
  SemaphorePtr semaphore;
  // Lookup and insertion share one lock, so two threads arriving together cannot register separate
  // semaphores for the key.
  synchronize(mRegistry, [&] {
    auto found = mRegistry.find(key);
    if (found != mRegistry.end()) {
      // The key was prepared or is being waited on; if it has already been signalled, waitFor()
      // returns that outcome at once.
      semaphore = found->second;
      return;
    }
    semaphore = std::make_shared<QVSemaphore>();
    semaphore->prepare();
    mRegistry.insert({key, semaphore});
  });

  // Registration prepared the semaphore, so the wait keeps a signal that came meanwhile.
  const int outcome = semaphore->waitFor(result, ms, false);

  synchronize(mRegistry, [&] {
    auto found = mRegistry.find(key);
    // Comparing pointers protects a newer registration: after a discard() the same key may already
    // belong to another semaphore.
    if (found != mRegistry.end() && found->second == semaphore) mRegistry.erase(found);
  });
  return static_cast<Result>(outcome);
}

bool QVSemaphoreTracker::prepare(const std::string& key) {
  auto semaphore = std::make_shared<QVSemaphore>();
  // Prepared before it enters the registry, so a signal that finds it there is not dropped as
  // idle.
  semaphore->prepare();
  return mRegistry.insert({key, semaphore}).second;
}

bool QVSemaphoreTracker::discard(const std::string& key) {
  bool found = false;
  synchronize(mRegistry, [&] {
    auto entry = mRegistry.find(key);
    if (entry == mRegistry.end()) return;
    // The waiter holds its own reference, so erasing the entry alone would not wake it.
    entry->second->cancel();
    mRegistry.erase(entry);
    found = true;
  });
  return found;
}

template <class Signal>
bool QVSemaphoreTracker::signalKey(const std::string& key, Signal signalOne) {
  bool found = false;
  synchronize(mRegistry, [&] {
    auto entry = mRegistry.find(key);
    if (entry == mRegistry.end()) return;
    signalOne(*entry->second);
    found = true;
  });
  return found;
}

template <class Signal>
void QVSemaphoreTracker::signalAll(Signal signalOne) {
  synchronize(mRegistry, [&] {
    // Woken waiters need the registry's lock to erase their entries, so they cannot change the map
    // under this loop.
    for (auto& entry : mRegistry) signalOne(*entry.second);
  });
}

bool QVSemaphoreTracker::notify(const std::string& key) {
  return signalKey(key, [](QVSemaphore& s) { s.notify(); });
}

bool QVSemaphoreTracker::notify(const std::string& key, int code) {
  return signalKey(key, [code](QVSemaphore& s) { s.notify(code); });
}

bool QVSemaphoreTracker::cancel(const std::string& key) {
  return signalKey(key, [](QVSemaphore& s) { s.cancel(); });
}

bool QVSemaphoreTracker::cancel(const std::string& key, int code) {
  return signalKey(key, [code](QVSemaphore& s) { s.cancel(code); });
}

// Tells whether the key is registered, which also holds for a key only prepared or one whose
// signalled waiter has not yet returned.
bool QVSemaphoreTracker::isWaiting(const std::string& key) const {
  return mRegistry.find(key) != mRegistry.end();
}

size_t QVSemaphoreTracker::count() const {
  size_t registered = 0;
  synchronize(mRegistry, [&] { registered = mRegistry.size(); });
  return registered;
}

bool QVSemaphoreTracker::filter(const std::string& text) {
  bool matched = false;
  synchronize(mRegistry, [&] {
    for (auto& entry : mRegistry) {
      // The key is sought inside the text, so "id=42" wakes the waits on both "id" and "42".
      if (text.find(entry.first) == std::string::npos) continue;
      entry.second->notify();
      matched = true;
    }
  });
  return matched;
}

// A key prepared but not yet waited on stays registered as cancelled, so its coming wait returns
// CANCELLED at once unless another signal comes first.
void QVSemaphoreTracker::removeAll() {
  signalAll([](QVSemaphore& s) { s.cancel(); });
}

void QVSemaphoreTracker::removeAll(int code) {
  signalAll([code](QVSemaphore& s) { s.cancel(code); });
}

void QVSemaphoreTracker::removeAllExcept(int code,
                                         const std::function<bool(const std::string&)>& keep) {
  synchronize(mRegistry, [&] {
    for (auto& entry : mRegistry) {
      if (!keep(entry.first)) entry.second->cancel(code);
    }
  });
}

}  // namespace quorvex
