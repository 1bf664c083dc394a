// Receiver of the protocol layer's log lines, registered with a LogSink together with the
// lowest level and the area mask it wants. Implemented by the session manager.
// handleLog runs on whichever thread wrote the line, possibly on several threads at once.
#ifndef QUORVEX_PROTOCOL_LOGHANDLER_H
#define QUORVEX_PROTOCOL_LOGHANDLER_H

#include <string>

#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class LogHandler {
 public:
  virtual ~LogHandler() {}

  // The line's own level and area; the text may hold several lines (frame dumps).
  virtual void handleLog(LogLevel level, LogArea area, std::string const& text) = 0;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_LOGHANDLER_H
