// Calls a function once after a delay, or again and again with that delay between the
// calls, on a thread of its own, until it is cancelled or destroyed. The callback learns
// whether the delay elapsed (TIMEOUT) or the timer was cancelled while it waited
// (CANCELLED). A repeating timer's next period starts when its callback has returned.
//
// Ownership: the timer owns its one thread for its whole life; start() reuses it. The
// destructor cancels (a waiting timer's callback gets CANCELLED before it returns) and
// joins the thread. A timer may also be destroyed from its own callback.
//
// Thread safety: the callback always runs on the timer's thread, never twice at once.
// start() and cancel() may be called from the owner's thread and from the callback; when
// cancel() returns on another thread than the timer's, the callback is not running and
// will not be called again until the next start(). Calling start() or cancel() from two
// threads at the same time is not supported.
#ifndef QUORVEX_QVTIMER_H
#define QUORVEX_QVTIMER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "QVSemaphoreTracker.h"
#include "QVTaskQueueThread.h"

namespace quorvex {

class QVTimer {
 public:
  enum Result {
    TIMEOUT = 0,    // the delay elapsed
    CANCELLED = 1,  // the timer was cancelled while it waited
  };
  using Callback = std::function<void(Result)>;

  // Starts at once, as start(ms, callback, repeat) does.
  QVTimer(int ms, Callback callback, bool repeat);
  virtual ~QVTimer();
  QVTimer(const QVTimer&) = delete;
  QVTimer& operator=(const QVTimer&) = delete;

  // Stops a running timer first (its callback gets CANCELLED when it was waiting), then,
  // when ms is above 0, waits ms milliseconds before calling the new callback. With ms of
  // 0 or less the timer stays stopped. From within the callback, the new period begins
  // once that callback has returned.
  void start(int ms, Callback callback, bool repeat);
  // Stops the timer; does nothing when it is stopped. A wait under way ends at once with a
  // CANCELLED callback; a cancel during a TIMEOUT callback only stops the repetition.
  void cancel();

  // True from start() with a positive delay until the timer stops.
  bool isRunning() const;
  // True while the timer waits for its delay to elapse: a cancel now gives a CANCELLED
  // callback.
  bool isWaiting() const;

 private:
  // What the waiting loop uses; the loop holds it too, so a timer destroyed from its own
  // callback leaves the loop something to finish on.
  struct Shared {
    QVSemaphoreTracker::QVSemaphore semaphore;
    std::atomic<bool> running{false};
    std::atomic<bool> waiting{false};
    // Numbers the starts, so that a loop replaced by a start from its own callback ends
    // instead of going on with the new period.
    std::atomic<uint64_t> generation{0};
  };

  static void runLoop(const std::shared_ptr<Shared>& shared, uint64_t generation, int ms,
                      const Callback& callback, bool repeat);

  std::shared_ptr<Shared> mShared;
  QVTaskQueue::QVTaskQueueThread mThread;  // unnamed: the thread keeps its default name
};

}  // namespace quorvex

#endif  // QUORVEX_QVTIMER_H
