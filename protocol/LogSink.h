// Fan-out of the protocol layer's log lines. The chat client owns one sink and hands it to
// its connection and its frame parser; each writes its lines here, and the sink passes every
// line to each registered LogHandler whose lowest level and area mask let it through.
//
// Handlers are not owned and are not told when the sink goes away. A handler is called
// synchronously on the thread that logs, with no lock of the sink held, so it may log again
// or change the registrations from inside handleLog.
//
// Threads: every member is safe from any thread. Registration and removal may run while
// other threads log: a line being written at that moment goes out under the registrations it
// started with. A handler that is removed may therefore still receive a line that was
// already on its way; destroy it only once no thread can be logging through the sink.
#ifndef QUORVEX_PROTOCOL_LOGSINK_H
#define QUORVEX_PROTOCOL_LOGSINK_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "LogHandler.h"
#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class LogSink {
 public:
  // The registration of one handler.
  struct LogInfo {
    LogLevel level;  // the lowest level the handler receives
    int area;        // the LogArea bits the handler receives
  };

  LogSink();
  virtual ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // Adds the handler, or replaces the level and mask of one already registered: a handler
  // is held at most once. A null handler is kept but never called.
  void registerLogHandler(LogLevel level, int area, LogHandler* handler);
  // A handler without a registration changes nothing.
  void removeLogHandler(LogHandler* handler);

  // Calls, in the order of their pointer values, every handler whose level is at most the
  // line's and whose mask shares a bit with the line's area. The text goes out unchanged.
  void log(LogLevel level, LogArea area, std::string const& text) const;
  // True when log() of this level and area would reach at least one handler. Lines that
  // are costly to build (frame dumps) are built only then, so a handler should register
  // with the lowest level it will really write, not take everything and drop lines itself.
  bool willLog(LogLevel level, LogArea area) const;
  void dbg(LogArea area, std::string const& text) const;
  void warn(LogArea area, std::string const& text) const;
  void err(LogArea area, std::string const& text) const;

 private:
  using HandlerMap = std::map<LogHandler*, LogInfo>;

  // Each change installs a new map, so a line being written keeps the one it took.
  std::shared_ptr<const HandlerMap> handlers() const;

  mutable std::mutex mMutex;
  std::shared_ptr<const HandlerMap> mHandlers;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_LOGSINK_H
