#include "QVTimer.h"

#include <utility>

namespace quorvex {

namespace {

// Marks the loop of one start as ended, however it leaves (a callback may throw), unless a
// later start has taken the timer over meanwhile.
class LoopEnd {
 public:
  LoopEnd(std::atomic<bool>& running, const std::atomic<uint64_t>& generation, uint64_t mine)
      : mRunning(running), mGeneration(generation), mMine(mine) {}
  ~LoopEnd() {
    if (mGeneration == mMine) mRunning = false;
  }
  LoopEnd(const LoopEnd&) = delete;
  LoopEnd& operator=(const LoopEnd&) = delete;

 private:
  std::atomic<bool>& mRunning;
  const std::atomic<uint64_t>& mGeneration;
  const uint64_t mMine;
};

}  // namespace

QVTimer::QVTimer(int ms, Callback callback, bool repeat)
    : mShared(std::make_shared<Shared>()), mThread("") {
  start(ms, std::move(callback), repeat);
}

QVTimer::~QVTimer() { cancel(); }

void QVTimer::start(int ms, Callback callback, bool repeat) {
  cancel();
  if (ms <= 0) return;
  const uint64_t generation = ++mShared->generation;
  mShared->running = true;
  // A cancel that comes before the loop has begun to wait is kept for that wait.
  mShared->semaphore.prepare();
  mThread.executeTask([shared = mShared, generation, ms, callback = std::move(callback),
                       repeat] { runLoop(shared, generation, ms, callback, repeat); });
}

void QVTimer::cancel() {
  if (!mShared->running) return;
  // The flag goes first: the loop prepares the semaphore for its next period before it
  // tests the flag, so a cancel between two periods is never lost.
  mShared->running = false;
  mShared->semaphore.cancel();
  // Waits for the loop to end, except on the timer's own thread (from the callback).
  mThread.clearTask();
}

bool QVTimer::isRunning() const { return mShared->running; }

bool QVTimer::isWaiting() const { return mShared->waiting; }

void QVTimer::runLoop(const std::shared_ptr<Shared>& shared, uint64_t generation, int ms,
                      const Callback& callback, bool repeat) {
  LoopEnd end(shared->running, shared->generation, generation);
  while (true) {
    shared->waiting = true;
    const int outcome = shared->semaphore.wait(ms);
    shared->waiting = false;
    if (outcome != QVSemaphoreTracker::TIMEOUT) {
      if (callback) callback(CANCELLED);
      return;
    }
    if (callback) callback(TIMEOUT);
    shared->semaphore.prepare();
    const bool stillMine = shared->running && shared->generation == generation;
    if (!repeat || !stillMine) return;
  }
}

}  // namespace quorvex
