#include "QVLog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <future>
#include <tuple>

#include "QVFileCompressor.h"
#include "QVPathUtil.h"
#include "QVTaskQueue.h"

namespace quorvex {

std::mutex QVLog::mInstanceLock;
std::shared_ptr<QVLog> QVLog::mLogInstance;
std::shared_ptr<QVLog> QVLog::mMsgInstance;

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// How long destruction waits for the writer to work off the lines already queued.
constexpr std::chrono::seconds kDestroyWait(10);

std::shared_ptr<QVTaskQueue> makeQueue(const char* name) {
  return std::shared_ptr<QVTaskQueue>(new QVTaskQueue(1, name),
                                      [](QVTaskQueue* queue) { queue->destroy(); });
}

// Local calendar time of an instant, and the milliseconds elapsed in its second.
std::tm localCalendar(TimePoint time, int& millis) {
  const auto sinceEpoch = time.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count());
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  return local;
}

bool isCurrentLogName(const std::string& name) {
  return name.find("quorvex.log") != std::string::npos ||
         name.find("qv_msg.log") != std::string::npos;
}

// The order of less_fileCreateTime as a key: rotated files by status-change time, every
// current file after them.
std::pair<bool, long long> creationKey(const std::string& path) {
  if (isCurrentLogName(QVPathUtil::lastPathComponent(path))) return {true, 0};
  struct stat info;
  const long long changed = stat(path.c_str(), &info) == 0 ? info.st_ctime : 0;
  return {false, changed};
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Names of the regular files directly in a folder; empty when it cannot be read.
std::vector<std::string> regularFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return names;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat info;
    if (name == "." || name == "..") continue;
    if (lstat(joinPath(folder, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace

// --- Instances ---

QVLog::QVLog(int type)
    : mType(type),
      mBaseWord(type == 1 ? "qv_msg" : "quorvex"),
      mWriterQueue(makeQueue("LogingTaskQueue")),
      mCallbackQueue(makeQueue("LogCallbackQueue")) {}

QVLog::~QVLog() {
  // Lines already queued are written out; deliveries still queued are dropped, since the
  // receivers may be going away with the client.
  drain(false, kDestroyWait);
  mWriterQueue.reset();
  mFile.close();
  mCallbackQueue.reset();
}

std::shared_ptr<QVLog> QVLog::sharedInstance(int type) {
  std::lock_guard<std::mutex> lock(mInstanceLock);
  std::shared_ptr<QVLog>& slot = type == 1 ? mMsgInstance : mLogInstance;
  if (!slot) slot.reset(new QVLog(type == 1 ? 1 : 0), [](QVLog* log) { delete log; });
  return slot;
}

QVLog* QVLog::getInstance(int type) { return sharedInstance(type).get(); }

void QVLog::destroy() {
  std::shared_ptr<QVLog> instances[2];
  {
    std::lock_guard<std::mutex> lock(mInstanceLock);
    instances[0].swap(mLogInstance);
    instances[1].swap(mMsgInstance);
  }
  // Outside the lock: a line finished meanwhile (by a queue thread, say) starts a fresh
  // instance rather than waiting for this one. The explicit drain covers a thread that
  // still holds an instance for a moment and so becomes the one that frees it.
  for (std::shared_ptr<QVLog>& instance : instances) {
    if (instance) instance->drain(false, kDestroyWait);
    instance.reset();
  }
}

// --- Streams and lines ---

Logstream QVLog::getLogStream() { return Logstream(0, true); }

Logstream QVLog::getErrorLogStream() { return Logstream(0, true); }

Logstream QVLog::getWarningLogStream() { return Logstream(0, mLevel.load() <= LOG_WARNING); }

Logstream QVLog::getDebugLogStream() { return Logstream(0, mLevel.load() <= LOG_DEBUG); }

Logstream QVLog::getMsgLogStream() { return Logstream(1, true); }

void QVLog::finishLine(int type, const std::string& text) {
  const std::shared_ptr<QVLog> log = sharedInstance(type);
  log->addTaskToSave(log->linePrefix(log->now()) + text);
}

TimePoint QVLog::now() const {
  const Clock clock = mClock.load();
  return clock ? clock() : std::chrono::system_clock::now();
}

std::string QVLog::linePrefix(TimePoint time) const {
  int millis = 0;
  const std::tm local = localCalendar(time, millis);
  char text[80];
  std::snprintf(text, sizeof text, "[%d/%02d/%02d %02d:%02d:%02d:%03d]: ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                millis);
  return text;
}

void QVLog::addTaskToSave(std::string line) {
  if (mOutputToConsole.load()) {
    const std::string echoed = "[" + std::to_string(mType) + "]" + line + "\n";
    std::lock_guard<std::recursive_mutex> lock(mLock);
    std::fwrite(echoed.data(), 1, echoed.size(), stdout);
    std::fflush(stdout);
  }
  mWriterQueue->addTask([this, line = std::move(line)] { saveLog(line); });
}

// --- Settings ---

void QVLog::setLogPath(const std::string& folder) {
  mWriterQueue->addTask([this, folder] {
    openLogFile(currentFilePath(folder));
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mLogFolder = folder;
  });
}

std::string QVLog::logPath() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mLogFolder;
}

void QVLog::setLogLevel(QVLogLevel level) { mLevel.store(level); }

QVLog::QVLogLevel QVLog::getLogLevel() const { return static_cast<QVLogLevel>(mLevel.load()); }

void QVLog::setOutputToConsole(bool enabled) { mOutputToConsole.store(enabled); }

void QVLog::setClock(Clock clock) { mClock.store(clock); }

void QVLog::addLogCallback(QVLogCallbackInterface* receiver) {
  if (receiver) mReceivers.insert(receiver);
}

void QVLog::removeLogCallback(QVLogCallbackInterface* receiver) { mReceivers.erase(receiver); }

bool QVLog::flush(std::chrono::milliseconds timeout) { return drain(true, timeout); }

bool QVLog::drain(bool throughReceivers, std::chrono::milliseconds timeout) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> reached = done->get_future();
  mWriterQueue->addTask([this, done, throughReceivers] {
    if (throughReceivers) {
      mCallbackQueue->addTask([done] { done->set_value(); });
    } else {
      done->set_value();
    }
  });
  if (reached.wait_for(timeout) != std::future_status::ready) return false;
  try {
    reached.get();  // a marker dropped by a queue being torn down counts as not reached
    return true;
  } catch (...) {
    return false;
  }
}

// --- Writer thread ---

std::string QVLog::currentFilePath(const std::string& folder) const {
  return folder + "/" + mBaseWord + ".log";
}

void QVLog::saveLog(const std::string& line) {
  bool anyReceiver = false;
  synchronize(mReceivers, [&] { anyReceiver = !mReceivers.empty(); });
  if (anyReceiver) mCallbackQueue->addTask([this, line] { deliver(line); });

  // A current file that was removed or moved away is begun again, its count from zero.
  const std::string path = currentFilePath(logPath());
  if (!mFile.is_open() || !QVPathUtil::isFileExist(path)) openLogFile(path);
  if (!mFile.is_open()) return;  // no folder yet: the line is lost, the next one retries
  mFile << line << '\n';
  mFile.flush();
  if (!mFile) {
    mFile.close();  // a failed write (disk full): reopen with the next line
    return;
  }
  mFileBytes += static_cast<int64_t>(line.size());
  if (mFileBytes >= kRotationBytes) switchLogFile();
}

void QVLog::openLogFile(const std::string& path) {
  if (mFile.is_open()) mFile.close();
  mFile.clear();
  mFile.open(path, std::ios::out | std::ios::app | std::ios::binary);
  // Appending to a file that is already there continues its count.
  mFileBytes = QVPathUtil::fileSize(path);
}

void QVLog::switchLogFile() {
  mFile.close();
  const std::string folder = logPath();
  const std::string current = currentFilePath(folder);
  QVPathUtil::renameFile(current, freeRotatedPath(folder));
  removeOldRotatedFiles(folder);
  openLogFile(current);
  // Also when the rename failed and the old file is appended to again.
  mFileBytes = 0;
}

std::string QVLog::rotatedName(TimePoint time) const {
  int millis = 0;
  const std::tm local = localCalendar(time, millis);
  char name[128];
  std::snprintf(name, sizeof name, "%s_%04d-%02d-%02d_%02d-%02d-%02d.log", mBaseWord.c_str(),
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
  return name;
}

std::string QVLog::freeRotatedPath(const std::string& folder) const {
  // Two rotations within one second would share a name, and the second rename would replace
  // the first file. Taking the next free second keeps both, in their order, under the one
  // name pattern that the cleanup and the readers of the folder know.
  auto time = std::chrono::floor<std::chrono::seconds>(now());
  for (;; time += std::chrono::seconds(1)) {
    std::string path = folder + "/" + rotatedName(time);
    if (!QVPathUtil::isFileExist(path)) return path;
  }
}

bool QVLog::isRotatedName(const std::string& name) const {
  static const std::string kShape = "_0000-00-00_00-00-00.log";  // 0 stands for a digit
  if (name.size() != mBaseWord.size() + kShape.size()) return false;
  if (name.compare(0, mBaseWord.size(), mBaseWord) != 0) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const char got = name[mBaseWord.size() + i];
    const bool fits = kShape[i] == '0' ? std::isdigit(static_cast<unsigned char>(got)) != 0
                                       : got == kShape[i];
    if (!fits) return false;
  }
  return true;
}

void QVLog::removeOldRotatedFiles(const std::string& folder) {
  // Only this log's own rotated files: the log folder may be the work folder, where the
  // database and temporary folders carry the same base word.
  std::vector<std::string> rotated;
  for (std::string& name : regularFilesIn(folder)) {
    if (isRotatedName(name)) rotated.push_back(std::move(name));
  }
  if (rotated.size() <= kKeptRotatedFiles) return;
  // Byte order of these names is the order of their dates.
  std::sort(rotated.begin(), rotated.end());
  for (size_t i = 0; i + kKeptRotatedFiles < rotated.size(); ++i) {
    QVPathUtil::removeFile(folder + "/" + rotated[i]);
  }
}

void QVLog::deliver(const std::string& line) {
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

// --- Files and bundles ---

bool QVLog::less_fileCreateTime(const std::string& a, const std::string& b) {
  return creationKey(a) < creationKey(b);
}

std::vector<std::string> QVLog::getLogFiles() { return logFilesIn(logPath()); }

std::vector<std::string> QVLog::logFilesIn(const std::string& folder) const {
  struct Entry {
    std::pair<bool, long long> key;
    std::string name;
  };
  std::vector<Entry> entries;
  for (std::string& name : regularFilesIn(folder)) {
    if (name != mBaseWord + ".log" && !isRotatedName(name)) continue;
    entries.push_back({creationKey(joinPath(folder, name)), std::move(name)});
  }
  // Keys are read once, so a file that changes during the sort cannot upset it; equal
  // times fall back to the names, which for rotated files is their date order.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return std::tie(x.key, x.name) < std::tie(y.key, y.name);
  });
  std::vector<std::string> names;
  for (Entry& entry : entries) names.push_back(std::move(entry.name));
  return names;
}

std::string QVLog::compress2GZfile(const std::string& name) {
  const std::string folder = logPath();
  const std::string bundle = folder + "/" + name;
  QVFileCompressor compressor;
  compressor.createGZFile(bundle);
  for (const std::string& file : logFilesIn(folder)) compressor.addFileToGZ(folder + "/" + file);
  compressor.closeGZFile();
  return bundle;
}

}  // namespace quorvex
