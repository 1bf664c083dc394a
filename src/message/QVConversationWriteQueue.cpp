/*
 * Collects writes under mMutex and runs them in batches on the task queue. add() appends an entry
 * and schedules a drain unless one is already marked; drain() takes batches off the front, passes
 * each to runBatch() and reports through finish(). The mutex guards mPending and mDrainScheduled
 * together and is released before a write or callback runs, so either may call add() without
 * deadlock.
 */
#include "QVConversationWriteQueue.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "QVDatabase.h"
#include "QVTaskQueue.h"

namespace quorvex {

std::shared_ptr<QVConversationWriteQueue> QVConversationWriteQueue::create() {
  return std::make_shared<QVConversationWriteQueue>(
      QVTaskQueue::create(1, "ConversationTaskQueue"));
}

QVConversationWriteQueue::QVConversationWriteQueue(std::shared_ptr<QVTaskQueue> taskQueue)
    : mTaskQueue(std::move(taskQueue)) {}

QVConversationWriteQueue::~QVConversationWriteQueue() = default;

void QVConversationWriteQueue::add(std::shared_ptr<QVDatabase> database, Write write, Done done) {
  std::lock_guard<std::mutex> lock(mMutex);
  mPending.push_back({std::move(database), std::move(write), std::move(done)});
  // Tested under the same lock as the push: a drain about to stop either sees this entry or has
  // already cleared the flag, so no entry is stranded.
  if (!mDrainScheduled) scheduleDrain();
}

void QVConversationWriteQueue::scheduleDrain() {
  mDrainScheduled = true;
  // The task holds a shared pointer to the queue, so a shared_ptr must already own this object
  // when a write is added.
  mTaskQueue->addTask([self = shared_from_this()] { self->drain(); });
}

bool QVConversationWriteQueue::waitForQueuedWrites(std::chrono::milliseconds bound) {
  // A drain runs until nothing is queued, so the tasks queued now cover every write.
  return mTaskQueue->waitForQueuedTasks(bound);
}

void QVConversationWriteQueue::dropQueuedWrites() {
  Entries dropped;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    dropped.assign(std::make_move_iterator(mPending.begin()),
                   std::make_move_iterator(mPending.end()));
    mPending.clear();
  }
  // Called without mMutex, since a callback may add again; such an entry can still be in mPending
  // at the check below.
  finish(dropped, std::vector<Outcome>(dropped.size(), DROPPED));
  // The queued drains go; a running one finds nothing left and ends.
  mTaskQueue->clearTask();
  std::lock_guard<std::mutex> lock(mMutex);
  // Writes added meanwhile lost their drain with the others.
  if (mPending.empty()) {
    mDrainScheduled = false;
  } else {
    scheduleDrain();
  }
}

void QVConversationWriteQueue::drain() {
  for (;;) {
    Entries batch;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (mPending.empty()) {
        mDrainScheduled = false;
        return;
      }
      // With 600 entries waiting, successive batches take 256, 256 and 88.
      const size_t count = std::min(mPending.size(), kMostWritesPerTransaction);
      batch.assign(std::make_move_iterator(mPending.begin()),
                   std::make_move_iterator(mPending.begin() + static_cast<std::ptrdiff_t>(count)));
      mPending.erase(mPending.begin(), mPending.begin() + static_cast<std::ptrdiff_t>(count));
    }
    std::vector<Outcome> outcomes;
    outcomes.reserve(batch.size());
    // One transaction for each run of writes on one database (there is one, in practice).
    for (size_t begin = 0; begin < batch.size();) {
      size_t end = begin + 1;
      while (end < batch.size() && batch[end].database == batch[begin].database) ++end;
      // Databases A, A, B give the runs [0, 2) and [2, 3); appending their outcomes in turn keeps
      // outcomes[i] matched to batch[i].
      const std::vector<Outcome> run = runBatch(batch[begin].database.get(), batch, begin, end);
      outcomes.insert(outcomes.end(), run.begin(), run.end());
      begin = end;
    }
    finish(batch, outcomes);
  }
}

std::vector<QVConversationWriteQueue::Outcome> QVConversationWriteQueue::runBatch(
    QVDatabase* database, const Entries& entries, size_t begin, size_t end) {
  std::vector<Outcome> outcomes(end - begin, FAILED);
  if (!database) return outcomes;
  const auto writeAll = [&] {
    for (size_t i = begin; i < end; ++i) {
      // A write that returns false neither stops the others nor undoes the transaction; its own
      // slot alone becomes FAILED.
      outcomes[i - begin] = entries[i].write(*database) ? WRITTEN : FAILED;
    }
  };
  if (database->writeInOneTransaction(writeAll)) return outcomes;
  // Nothing of the batch is in the file: every outcome is decided again.
  for (size_t i = begin; i < end; ++i) {
    // This can be the second call of the same `write`, so what it captures must still be usable
    // after the first.
    bool alone = false;
    const bool committed =
        database->writeInOneTransaction([&] { alone = entries[i].write(*database); });
    outcomes[i - begin] = committed && alone ? WRITTEN : FAILED;
  }
  return outcomes;
}

void QVConversationWriteQueue::finish(const Entries& entries,
                                      const std::vector<Outcome>& outcomes) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].done) entries[i].done(outcomes[i]);
  }
}

}  // namespace quorvex
