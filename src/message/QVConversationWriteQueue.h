// The one queue through which conversations write to the database: every write runs on the
// one thread of "ConversationTaskQueue", in the order queued, and the writes that have
// queued up while that thread was busy run together in one transaction of the store when
// it comes to them, at most kMostWritesPerTransaction to a transaction. A burst of inserts
// or read marks costs a commit per batch, not one per write.
//
//   auto writes = QVConversationWriteQueue::create();
//   writes->add(database,
//               [id](QVDatabase& db) { return db.markMessageAsRead(id, true); },
//               [](QVConversationWriteQueue::Outcome outcome) { ... });
//   writes->waitForQueuedWrites(std::chrono::seconds(10));   // before the database closes
//
// A write comes in two steps. `write` runs inside the transaction, under the store's lock:
// it calls the store's operations and must take no conversation's lock (that lock comes
// before the store's). `done` runs once the transaction is over, without the store's lock,
// and learns whether the write reached the file (WRITTEN), did not (FAILED: it failed, or
// there was no store or no open file), or was dropped before it ran (DROPPED). When a
// batch cannot be committed, its writes are run again one to a transaction, so that a
// write that breaks the commit costs only itself.
//
// Ownership: shared (std::shared_ptr, made by create() or std::make_shared) by the
// conversation manager and every conversation it hands out; it shares its task queue. A
// queued write keeps the queue alive until it has run; what `write` and `done` capture
// lives until then too.
//
// Thread safety: every member may be called from any thread, add() also from a write's
// `done`. waitForQueuedWrites and dropQueuedWrites do not wait from the queue's own thread.
#ifndef QUORVEX_QVCONVERSATIONWRITEQUEUE_H
#define QUORVEX_QVCONVERSATIONWRITEQUEUE_H

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvex {

class QVDatabase;
class QVTaskQueue;

class QVConversationWriteQueue : public std::enable_shared_from_this<QVConversationWriteQueue> {
 public:
  enum Outcome { WRITTEN, FAILED, DROPPED };
  // True when the write reached the store (the transaction then decides the rest).
  using Write = std::function<bool(QVDatabase&)>;
  using Done = std::function<void(Outcome)>;

  // The longest batch: the store's lock is held for a whole batch, and the connection
  // thread's writes wait for it.
  static constexpr size_t kMostWritesPerTransaction = 256;

  // A queue with its own one-thread "ConversationTaskQueue".
  static std::shared_ptr<QVConversationWriteQueue> create();
  // A queue that runs on the given task queue (which should have one thread: two threads
  // would run two batches at once, out of order).
  explicit QVConversationWriteQueue(std::shared_ptr<QVTaskQueue> taskQueue);
  virtual ~QVConversationWriteQueue();
  QVConversationWriteQueue(const QVConversationWriteQueue&) = delete;
  QVConversationWriteQueue& operator=(const QVConversationWriteQueue&) = delete;

  // Queues the write on `database` (null: it does not run and is FAILED); returns at once.
  void add(std::shared_ptr<QVDatabase> database, Write write, Done done);
  // Waits, at most `bound`, until every write queued before the call has run (the writes
  // queued meanwhile may have run too). False when the bound passes first, and at once on
  // the queue's own thread.
  bool waitForQueuedWrites(std::chrono::milliseconds bound);
  // Drops every write that has not started: each learns DROPPED, on this thread, at once.
  // Then a batch under way is waited for, except on the queue's own thread.
  void dropQueuedWrites();

  const std::shared_ptr<QVTaskQueue>& taskQueue() const { return mTaskQueue; }

 private:
  struct Entry {
    std::shared_ptr<QVDatabase> database;
    Write write;
    Done done;
  };
  using Entries = std::vector<Entry>;

  // Under mMutex: hands a drain to the task queue.
  void scheduleDrain();
  // On the queue's thread: batch after batch until nothing is queued.
  void drain();
  // The entries of one database in one transaction (again one by one when that cannot be
  // committed); the outcomes in the entries' order.
  static std::vector<Outcome> runBatch(QVDatabase* database, const Entries& entries, size_t begin,
                                       size_t end);
  static void finish(const Entries& entries, const std::vector<Outcome>& outcomes);

  const std::shared_ptr<QVTaskQueue> mTaskQueue;
  std::mutex mMutex;
  std::deque<Entry> mPending;
  // A drain is queued or running: it takes every entry added before it finds none.
  bool mDrainScheduled = false;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONVERSATIONWRITEQUEUE_H
