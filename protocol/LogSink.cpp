/*
 * Filters log lines by level and area and delivers them through a copy-on-write map of handlers. A
 * registration change copies the current map under the mutex, edits the copy and swaps it in.
 * Logging takes the current map through handlers() and walks it with the mutex released.
 */
#include "LogSink.h"

namespace quorvex {
namespace protocol {

LogSink::LogSink() : mHandlers(std::make_shared<const HandlerMap>()) {}

LogSink::~LogSink() = default;

void LogSink::registerLogHandler(LogLevel level, int area, LogHandler* handler) {
  std::lock_guard<std::mutex> guard(mMutex);
  auto changed = std::make_shared<HandlerMap>(*mHandlers);
  (*changed)[handler] = LogInfo{level, area};
  mHandlers = std::move(changed);
}

void LogSink::removeLogHandler(LogHandler* handler) {
  std::lock_guard<std::mutex> guard(mMutex);
  if (mHandlers->find(handler) == mHandlers->end()) return;
  auto changed = std::make_shared<HandlerMap>(*mHandlers);
  changed->erase(handler);
  mHandlers = std::move(changed);
}

std::shared_ptr<const LogSink::HandlerMap> LogSink::handlers() const {
  std::lock_guard<std::mutex> guard(mMutex);
  return mHandlers;
}

namespace {

// The mask test needs one shared bit: mask 6 takes area 2 (6 & 2 = 2) but not area 1 (6 & 1 = 0),
// and mask 0 takes nothing.
bool takes(LogHandler* handler, const LogSink::LogInfo& info, LogLevel level, LogArea area) {
  return handler != nullptr && info.level <= level && (info.area & area) != 0;
}

}  // namespace

bool LogSink::willLog(LogLevel level, LogArea area) const {
  const std::shared_ptr<const HandlerMap> current = handlers();
  for (const auto& entry : *current) {
    if (takes(entry.first, entry.second, level, area)) return true;
  }
  return false;
}

void LogSink::log(LogLevel level, LogArea area, std::string const& text) const {
  // The local shared pointer keeps this map and the loop's iterator valid even when handleLog
  // itself swaps in another map.
  const std::shared_ptr<const HandlerMap> current = handlers();
  for (const auto& entry : *current) {
    if (takes(entry.first, entry.second, level, area)) {
      entry.first->handleLog(level, area, text);
    }
  }
}

void LogSink::dbg(LogArea area, std::string const& text) const { log(LogLevelDebug, area, text); }

void LogSink::warn(LogArea area, std::string const& text) const {
  log(LogLevelWarning, area, text);
}

void LogSink::err(LogArea area, std::string const& text) const { log(LogLevelError, area, text); }

}  // namespace protocol
}  // namespace quorvex
