// The two process-wide logs: the main log (type 0), which every component writes to, and the
// message log (type 1), a separate record of message traffic, logins and connection changes.
//
//   QVLog::getInstance(0)->getErrorLogStream() << "QVDatabase::open failed " << code;
//   QVLog::getInstance(0)->getDebugLogStream() << "setServer: " << host;
//   QVLog::getInstance(1)->getMsgLogStream() << "send message: " << messageId;
//
// Each finished line is "[YYYY/MM/DD HH:MM:SS:mmm]: " (local time) followed by the text. An
// instance writes its lines in order, on its own writer thread ("LogingTaskQueue"), to
// "quorvex.log" or "qv_msg.log" in its log folder; when 2,097,152 bytes of line text
// (newlines not counted) have gone into that file it is renamed to
// "<base>_YYYY-MM-DD_hh-mm-ss.log" and a new one is begun, and only the three newest of
// those rotated files are kept. Every line also reaches the registered receivers on the
// instance's callback thread ("LogCallbackQueue"), and standard output when console output
// is on.
//
// Levels: 0 writes everything, 1 drops debug lines, 2 drops debug and warning lines (a level
// above 2 acts as 2). Error lines, getLogStream() lines and message-log lines are always
// written. The level is tested once, when the stream is taken.
//
// Ownership: getInstance() hands out a handle that lives as long as the process, so a
// pointer taken once stays valid whatever destroy() does meanwhile, on any thread. Behind
// the handle, the instance itself (files, threads, settings, receivers) is begun on first
// use and ended by destroy(), which writes out the lines already queued and then stops both
// threads; the next use begins a fresh instance. Receivers are not owned.
//
// Thread safety: every member may be called from any thread, also while another thread
// destroys the log. The caller only formats its line (and echoes it to the console); file
// writes, flushing, rotation and delivery to receivers run on the instance's two threads,
// which take whatever lines have queued up at a time. No operation reports an error or
// throws: lines that cannot be written (the folder is missing) are lost, and writing
// resumes by itself once the file can be opened.
#ifndef QUORVEX_QVLOG_H
#define QUORVEX_QVLOG_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Logstream.h"
#include "QVLogCallbackInterface.h"
#include "qvstl.h"

namespace quorvex {

class QVLogCore;

class QVLog {
 public:
  // Int-sized, so a level above 2 taken from the configuration is a valid value (it acts as 2).
  enum QVLogLevel : int {
    LOG_DEBUG = 0,
    LOG_WARNING = 1,
    LOG_ERROR = 2,
  };

  // A file is rotated by the line that brings its line text to this many bytes.
  static constexpr int64_t kRotationBytes = 2097152;
  // Rotated files of one log that survive a rotation.
  static constexpr size_t kKeptRotatedFiles = 3;

  // Where the time of line prefixes and rotated names comes from; a seam for tests.
  using Clock = std::chrono::system_clock::time_point (*)();

  // 1 gives the message log, every other value the main log. The handle is created on first
  // use, exactly once even when several threads ask at the same time, and never freed.
  static QVLog* getInstance(int type);
  // Writes out what both instances have queued, stops their threads and forgets them. The
  // handles stay valid; their next use begins fresh instances with the initial settings.
  static void destroy();
  // The order of getLogFiles(): a comes first when it is not a current log file and b is
  // one, or when both are rotated files and a's status-change time (whole seconds) is
  // earlier. A current file is one whose name contains "quorvex.log" or "qv_msg.log".
  static bool less_fileCreateTime(const std::string& a, const std::string& b);

  QVLog(const QVLog&) = delete;
  QVLog& operator=(const QVLog&) = delete;

  // Streams of the main log: these two whatever the level, warning at levels 0 and 1,
  // debug at level 0 only.
  Logstream getLogStream();
  Logstream getErrorLogStream();
  Logstream getWarningLogStream();
  Logstream getDebugLogStream();
  // A stream of the message log whatever the level (and whichever instance is asked).
  Logstream getMsgLogStream();

  // Queues the switch to "<folder>/<base>.log": lines finished before the call still go to
  // the old file. The folder is not created here. Returns at once.
  void setLogPath(const std::string& folder);
  // The folder the writer uses now ("." until a setLogPath has taken effect).
  std::string logPath();
  void setLogLevel(QVLogLevel level);
  QVLogLevel getLogLevel() const;
  // Echo each line to standard output as "[<type>]" followed by the line.
  void setOutputToConsole(bool enabled);

  // Adding a receiver twice keeps one entry. Either call waits while a line is being
  // delivered; neither may be called from onLogCallback.
  void addLogCallback(QVLogCallbackInterface* receiver);
  void removeLogCallback(QVLogCallbackInterface* receiver);

  // Packs the log files of this instance, the oldest rotated one first and the current one
  // last, into the gzip file "<log folder>/<name>" and returns that path. Runs on the
  // calling thread; files may grow or rotate meanwhile. The path is returned even when the
  // bundle could not be made.
  std::string compress2GZfile(const std::string& name);

  // Waits, up to `timeout`, until every line finished before the call is in its file and
  // has been delivered to the receivers. False when the time ran out. Not to be called from
  // a receiver.
  bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Replaces the clock (nullptr restores the system clock). Lines already finished keep
  // their time.
  void setClock(Clock clock);

  // Queues a finished line for the writer, after the console echo. Normally reached only
  // through Logstream.
  void addTaskToSave(std::string line);
  // The names (without folder) of this instance's own files, in less_fileCreateTime order:
  // its current file and its rotated files, regular files only.
  std::vector<std::string> getLogFiles();

 private:
  friend class Logstream;

  explicit QVLog(int type);

  // The handle of a type: created once, never freed.
  static QVLog& handle(int type);
  // Stamps and queues one line, the handle's lock held: destroy() waits for the hand-off
  // rather than ending the instance under it.
  static void finishLine(int type, std::string text);

  // The current instance, begun when there is none; only with mCoreLock held.
  QVLogCore& coreLocked();
  // For the calls that may wait (on the writer, a receiver or the disk): the instance is
  // held, not the lock, and lives on until the call returns even when destroyed meanwhile.
  std::shared_ptr<QVLogCore> core();
  // Runs `step` on the current instance under the handle's lock; for short steps only.
  template <class Step>
  auto withCore(Step step);

  const int mType;
  std::mutex mCoreLock;
  std::shared_ptr<QVLogCore> mCore;
  // Held here rather than by an instance, so that a receiver removed while destroy() ends
  // an instance is never called by that instance afterwards.
  QVSet<QVLogCallbackInterface*> mReceivers;
  // Here too, so that taking a disabled stream costs no lock; destroy() restores level 0.
  std::atomic<int> mLevel{LOG_DEBUG};
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOG_H
