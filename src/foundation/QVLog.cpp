#include "QVLog.h"

#include <utility>

#include "QVLogCore.h"
#include "QVLogFiles.h"

namespace quorvex {

namespace {

// Lines still queued when the process ends are written out, as when the client ends the
// logs itself.
struct DestroyAtExit {
  ~DestroyAtExit() { QVLog::destroy(); }
};
DestroyAtExit gDestroyAtExit;

}  // namespace

// --- Handles and instances ---

QVLog::QVLog(int type) : mType(type) {}

QVLog& QVLog::handle(int type) {
  // Never freed: a pointer handed out stays valid for the life of the process, also for a
  // thread that logs while another destroys the log, or after static destruction began.
  static QVLog* const mainLog = new QVLog(0);
  static QVLog* const messageLog = new QVLog(1);
  return type == 1 ? *messageLog : *mainLog;
}

QVLog* QVLog::getInstance(int type) { return &handle(type); }

QVLogCore& QVLog::coreLocked() {
  if (!mCore) mCore = std::make_shared<QVLogCore>(mType, mReceivers);
  return *mCore;
}

std::shared_ptr<QVLogCore> QVLog::core() {
  std::lock_guard<std::mutex> lock(mCoreLock);
  coreLocked();
  return mCore;
}

template <class Step>
auto QVLog::withCore(Step step) {
  std::lock_guard<std::mutex> lock(mCoreLock);
  return step(coreLocked());
}

void QVLog::destroy() {
  std::shared_ptr<QVLogCore> instances[2];
  for (int type : {0, 1}) {
    QVLog& log = handle(type);
    // First, and with no lock of ours held: the clear waits for a delivery under way, whose
    // receiver may be logging. The fresh instance starts without receivers; the ending one
    // delivers nothing more.
    log.mReceivers.clear();
    std::lock_guard<std::mutex> lock(log.mCoreLock);
    instances[type].swap(log.mCore);
    log.mLevel.store(LOG_DEBUG);
  }
  // Outside the locks: a line finished meanwhile (by a queue thread, say) begins a fresh
  // instance rather than waiting for this one. The explicit drain covers a caller that
  // still holds an instance for a moment and so becomes the one that ends it.
  for (std::shared_ptr<QVLogCore>& instance : instances) {
    if (instance) instance->drain(false, QVLogCore::kDestroyWait);
    instance.reset();
  }
}

// --- Streams and lines ---

Logstream QVLog::getLogStream() { return Logstream(0, true); }

Logstream QVLog::getErrorLogStream() { return Logstream(0, true); }

Logstream QVLog::getWarningLogStream() { return Logstream(0, mLevel.load() <= LOG_WARNING); }

Logstream QVLog::getDebugLogStream() { return Logstream(0, mLevel.load() <= LOG_DEBUG); }

Logstream QVLog::getMsgLogStream() { return Logstream(1, true); }

void QVLog::finishLine(int type, std::string text) {
  handle(type).withCore([&text](QVLogCore& core) { core.stampAndSave(std::move(text)); });
}

void QVLog::addTaskToSave(std::string line) {
  withCore([&line](QVLogCore& core) { core.addTaskToSave(std::move(line)); });
}

// --- Settings ---

void QVLog::setLogPath(const std::string& folder) {
  withCore([&folder](QVLogCore& core) { core.setLogPath(folder); });
}

std::string QVLog::logPath() { return core()->logPath(); }

void QVLog::setLogLevel(QVLogLevel level) { mLevel.store(level); }

QVLog::QVLogLevel QVLog::getLogLevel() const { return static_cast<QVLogLevel>(mLevel.load()); }

void QVLog::setOutputToConsole(bool enabled) {
  withCore([enabled](QVLogCore& core) { core.setOutputToConsole(enabled); });
}

void QVLog::setClock(Clock clock) {
  withCore([clock](QVLogCore& core) { core.setClock(clock); });
}

void QVLog::addLogCallback(QVLogCallbackInterface* receiver) {
  if (receiver) mReceivers.insert(receiver);
}

void QVLog::removeLogCallback(QVLogCallbackInterface* receiver) { mReceivers.erase(receiver); }

bool QVLog::flush(std::chrono::milliseconds timeout) { return core()->drain(true, timeout); }

// --- Files and bundles ---

bool QVLog::less_fileCreateTime(const std::string& a, const std::string& b) {
  return QVLogFiles::createdBefore(a, b);
}

std::vector<std::string> QVLog::getLogFiles() { return core()->getLogFiles(); }

std::string QVLog::compress2GZfile(const std::string& name) {
  return core()->compress2GZfile(name);
}

}  // namespace quorvex
