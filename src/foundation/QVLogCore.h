// One life of a log instance, from its first use to QVLog::destroy(): its settings, the
// lines waiting for the writer, and the writer's file. QVLog hands out a handle that
// outlives every life and reaches the current one; see QVLog.h for what the log does.
//
// Lines and the steps that must fall between lines (a folder switch, a drain marker) wait
// in one list in the order they were queued. The writer ("LogingTaskQueue") takes the whole
// list at a time, writes its lines, and checks the file and flushes once per list rather
// than once per line; a caller starts a writer task only when none is under way, so a burst
// of lines costs the caller a lock and a move each. Lines reach the file in writes of
// whole lines only, so another writer appending to the same file (the next life, while
// this one finishes) never cuts into a line. They reach the receivers on the callback
// thread ("LogCallbackQueue") in the same order.
//
// Ownership: QVLog holds the life through a shared pointer; the receivers belong to the
// handle, which outlives the life. Destruction writes out what is queued (waiting a
// bounded time), then stops the writer and drops deliveries still queued.
//
// Thread safety: every public member may be called from any thread; the writer thread
// itself may queue lines (a file helper that logs), but drain() and the destructor must not
// run there, nor drain(true) on the callback thread. Receivers may log.
#ifndef QUORVEX_QVLOGCORE_H
#define QUORVEX_QVLOGCORE_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVFileDescriptor.h"
#include "QVLog.h"
#include "QVLogCallbackInterface.h"
#include "QVLogFiles.h"
#include "qvstl.h"

namespace quorvex {

class QVTaskQueue;

class QVLogCore {
 public:
  // How long destruction waits for the writer to work off the lines already queued.
  static constexpr std::chrono::seconds kDestroyWait{10};

  using Receivers = QVSet<QVLogCallbackInterface*>;

  QVLogCore(int type, Receivers& receivers);
  ~QVLogCore();
  QVLogCore(const QVLogCore&) = delete;
  QVLogCore& operator=(const QVLogCore&) = delete;

  void setOutputToConsole(bool enabled) { mOutputToConsole.store(enabled); }
  void setClock(QVLog::Clock clock) { mClock.store(clock); }

  // Fills the room at the front of `line` with the prefix of the current time, echoes the
  // line when console output is on, and queues it for the writer.
  void stampAndSave(std::string line);
  // Echoes and queues a finished line.
  void addTaskToSave(std::string line);

  void setLogPath(const std::string& folder);
  std::string logPath();

  // Waits until the writer has reached everything queued before the call and, when asked,
  // until the receivers have been given it too. False when the time ran out.
  bool drain(bool throughReceivers, std::chrono::milliseconds timeout);

  std::vector<std::string> getLogFiles();
  std::string compress2GZfile(const std::string& name);

 private:
  // What the writer takes in order: a line, or a step to run between lines.
  struct Entry {
    std::string line;
    std::function<void()> step;
  };

  std::chrono::system_clock::time_point now() const;
  void post(Entry entry);

  // Writer-thread steps.
  void drainPending();
  void writeBatch(std::vector<Entry>& batch);
  void saveLog(const std::string& line);
  void ensureCurrentFile();
  void openLogFile(const std::string& path);
  void switchLogFile();
  // Hands the buffered whole lines to the file.
  void writeOut();
  // Flushes what was written and hands the lines written since the last step to the
  // receivers.
  void endSegment(std::vector<std::string>& delivered);
  void deliver(const std::vector<std::string>& lines);
  bool hasReceivers();

  const int mType;
  const QVLogFiles mFiles;

  // Guards mLogFolder and keeps echoed lines from interleaving.
  std::recursive_mutex mLock;
  std::string mLogFolder = ".";
  std::atomic<bool> mOutputToConsole{false};
  std::atomic<QVLog::Clock> mClock{nullptr};
  Receivers& mReceivers;

  std::mutex mPendingLock;
  std::vector<Entry> mPending;
  bool mDrainScheduled = false;  // a writer task will take mPending
  bool mStopping = false;        // set by the destructor: the writer takes nothing more

  // Touched only on the writer thread (and by the destructor once the writer is stopped).
  std::unique_ptr<QVFileDescriptor> mFile;  // null while no file is open
  std::string mOut;                         // whole lines not yet written
  int64_t mFileBytes = 0;

  std::shared_ptr<QVTaskQueue> mWriterQueue;
  std::shared_ptr<QVTaskQueue> mCallbackQueue;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOGCORE_H
