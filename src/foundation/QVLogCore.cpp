#include "QVLogCore.h"

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <utility>

#include "Logstream.h"
#include "QVFileCompressor.h"
#include "QVPathUtil.h"
#include "QVTaskQueue.h"

namespace quorvex {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Whole lines gathered before a write: a burst of lines leaves in few writes.
constexpr size_t kWriteBytes = 64 * 1024;
// "[" and the calendar part, ":mmm]: " and the terminator fit in this.
constexpr size_t kPrefixCapacity = 64;

std::shared_ptr<QVTaskQueue> makeQueue(const char* name) {
  return std::shared_ptr<QVTaskQueue>(new QVTaskQueue(1, name),
                                      [](QVTaskQueue* queue) { queue->destroy(); });
}

// Writes "[YYYY/MM/DD HH:MM:SS:mmm]: " for an instant in local time and returns its length.
// The calendar part is converted once per second and thread: the conversion costs more
// than all the rest of a line.
size_t formatPrefix(TimePoint time, char (&out)[kPrefixCapacity]) {
  struct SecondText {
    long long second = LLONG_MIN;
    int length = 0;
    char text[kPrefixCapacity];
  };
  thread_local SecondText cache;

  const auto sinceEpoch = time.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count());
  if (cache.second != seconds.count()) {
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&whole, &local);
    const int length = std::snprintf(
        cache.text, sizeof cache.text, "[%d/%02d/%02d %02d:%02d:%02d:", local.tm_year + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (length <= 0 || static_cast<size_t>(length) + 7 > sizeof cache.text) {
      out[0] = '\0';
      return 0;
    }
    cache.length = length;
    cache.second = seconds.count();
  }
  size_t at = static_cast<size_t>(cache.length);
  std::memcpy(out, cache.text, at);
  out[at++] = static_cast<char>('0' + millis / 100);
  out[at++] = static_cast<char>('0' + millis / 10 % 10);
  out[at++] = static_cast<char>('0' + millis % 10);
  out[at++] = ']';
  out[at++] = ':';
  out[at++] = ' ';
  out[at] = '\0';
  return at;
}

}  // namespace

QVLogCore::QVLogCore(int type, Receivers& receivers)
    : mType(type),
      mFiles(type == 1 ? "qv_msg" : "quorvex"),
      mReceivers(receivers),
      mWriterQueue(makeQueue("LogingTaskQueue")),
      mCallbackQueue(makeQueue("LogCallbackQueue")) {}

QVLogCore::~QVLogCore() {
  // Lines already queued are written out; deliveries still queued are dropped, since the
  // receivers may be going away with the client.
  drain(false, kDestroyWait);
  {
    std::lock_guard<std::mutex> lock(mPendingLock);
    mStopping = true;
  }
  mWriterQueue.reset();
  mFile.reset();
  mCallbackQueue.reset();
}

// --- Lines ---

TimePoint QVLogCore::now() const {
  const QVLog::Clock clock = mClock.load();
  return clock ? clock() : std::chrono::system_clock::now();
}

void QVLogCore::stampAndSave(std::string line) {
  char prefix[kPrefixCapacity];
  const size_t length = formatPrefix(now(), prefix);
  if (length == Logstream::kPrefixRoom && line.size() >= length) {
    std::memcpy(&line[0], prefix, length);
  } else {
    line.replace(0, std::min(line.size(), Logstream::kPrefixRoom), prefix, length);
  }
  addTaskToSave(std::move(line));
}

void QVLogCore::addTaskToSave(std::string line) {
  if (mOutputToConsole.load()) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    std::fprintf(stdout, "[%d]", mType);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  post(Entry{std::move(line), nullptr});
}

void QVLogCore::post(Entry entry) {
  std::lock_guard<std::mutex> lock(mPendingLock);
  if (mStopping) return;
  mPending.push_back(std::move(entry));
  if (mDrainScheduled) return;
  mDrainScheduled = true;
  // Under the lock: the destructor sets mStopping under it before it stops the writer, so it
  // never meets a task being added.
  mWriterQueue->addTask([this] { drainPending(); });
}

// --- Settings ---

void QVLogCore::setLogPath(const std::string& folder) {
  post(Entry{std::string(), [this, folder] {
               openLogFile(folder + "/" + mFiles.currentName());
               std::lock_guard<std::recursive_mutex> lock(mLock);
               mLogFolder = folder;
             }});
}

std::string QVLogCore::logPath() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mLogFolder;
}

bool QVLogCore::hasReceivers() {
  bool any = false;
  synchronize(mReceivers, [&] { any = !mReceivers.empty(); });
  return any;
}

bool QVLogCore::drain(bool throughReceivers, std::chrono::milliseconds timeout) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> reached = done->get_future();
  post(Entry{std::string(), [this, done, throughReceivers] {
               if (throughReceivers) {
                 mCallbackQueue->addTask([done] { done->set_value(); });
               } else {
                 done->set_value();
               }
             }});
  if (reached.wait_for(timeout) != std::future_status::ready) return false;
  try {
    reached.get();  // a marker dropped by a life being torn down counts as not reached
    return true;
  } catch (...) {
    return false;
  }
}

// --- Writer thread ---

void QVLogCore::drainPending() {
  std::vector<Entry> batch;
  while (true) {
    {
      std::lock_guard<std::mutex> lock(mPendingLock);
      if (mStopping) return;
      if (mPending.empty()) {
        mDrainScheduled = false;
        return;
      }
      batch.swap(mPending);  // hands the emptied list, and its capacity, back to the callers
    }
    writeBatch(batch);
    batch.clear();
  }
}

void QVLogCore::writeBatch(std::vector<Entry>& batch) {
  std::vector<std::string> delivered;
  bool anyReceiver = hasReceivers();
  bool fileChecked = false;
  for (Entry& entry : batch) {
    if (entry.step) {
      endSegment(delivered);
      entry.step();
      anyReceiver = hasReceivers();
      fileChecked = false;
      continue;
    }
    // Once per batch: a current file that was removed or moved away is begun again.
    if (!fileChecked) {
      ensureCurrentFile();
      fileChecked = true;
    }
    saveLog(entry.line);
    if (anyReceiver) delivered.push_back(std::move(entry.line));
  }
  endSegment(delivered);
}

void QVLogCore::ensureCurrentFile() {
  const std::string path = logPath() + "/" + mFiles.currentName();
  if (!mFile || !QVPathUtil::isFileExist(path)) openLogFile(path);
}

void QVLogCore::saveLog(const std::string& line) {
  if (!mFile) return;  // no folder yet: the line is lost, the next batch retries
  mOut.append(line);
  mOut += '\n';
  mFileBytes += static_cast<int64_t>(line.size());
  if (mFileBytes >= QVLog::kRotationBytes) {
    switchLogFile();
  } else if (mOut.size() >= kWriteBytes) {
    writeOut();
  }
}

void QVLogCore::writeOut() {
  // A failed write (disk full) closes the file; the next batch opens it again.
  if (mFile && !mFile->writeAll(mOut)) mFile.reset();
  mOut.clear();
}

void QVLogCore::endSegment(std::vector<std::string>& delivered) {
  writeOut();
  if (delivered.empty()) return;
  mCallbackQueue->addTask([this, lines = std::move(delivered)] { deliver(lines); });
  delivered.clear();
}

void QVLogCore::openLogFile(const std::string& path) {
  writeOut();
  mFile.reset();
  auto file = std::make_unique<QVFileDescriptor>(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file->valid()) mFile = std::move(file);
  // Appending to a file that is already there continues its count.
  mFileBytes = QVPathUtil::fileSize(path);
}

void QVLogCore::switchLogFile() {
  writeOut();
  mFile.reset();
  const std::string folder = logPath();
  const std::string current = folder + "/" + mFiles.currentName();
  QVPathUtil::renameFile(current, mFiles.nextRotatedPath(folder, now()));
  mFiles.removeOldRotated(folder, QVLog::kKeptRotatedFiles);
  openLogFile(current);
  // Also when the rename failed and the old file is appended to again.
  mFileBytes = 0;
}

void QVLogCore::deliver(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    synchronize(mReceivers, [&] {
      for (QVLogCallbackInterface* receiver : mReceivers) {
        // A receiver that throws loses this line and keeps getting the next ones; reporting
        // it through the log would only feed it more lines to throw on.
        try {
          receiver->onLogCallback(line);
        } catch (...) {
        }
      }
    });
  }
}

// --- Files and bundles ---

std::vector<std::string> QVLogCore::getLogFiles() { return mFiles.list(logPath()); }

std::string QVLogCore::compress2GZfile(const std::string& name) {
  const std::string folder = logPath();
  const std::string bundle = folder + "/" + name;
  QVFileCompressor compressor;
  compressor.createGZFile(bundle);
  for (const std::string& file : mFiles.list(folder)) compressor.addFileToGZ(folder + "/" + file);
  compressor.closeGZFile();
  return bundle;
}

}  // namespace quorvex
