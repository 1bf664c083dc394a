/*
 * Keeps the server address and the borrowed handler and log sink that concrete connections read
 * through the protected accessors and log helpers.
 */
#include "ConnectionBase.h"

namespace quorvex {
namespace protocol {

ConnectionBase::ConnectionBase(ConnectionDataHandler* handler, const std::string& host, int port)
    : mDataHandler(handler), mHost(host), mPort(port) {}

ConnectionBase::~ConnectionBase() = default;

// Only stores the target: an open socket is neither closed nor moved.
void ConnectionBase::setServer(const std::string& host, int port) {
  mHost = host;
  mPort = port;
}

void ConnectionBase::registerConnectionDataHandler(ConnectionDataHandler* handler) {
  mDataHandler = handler;
}

void ConnectionBase::setLogInstance(LogSink* log) { mLog = log; }

// Callers build the text before the sink is checked, so it costs something even when nothing is
// logged.
void ConnectionBase::logDebug(const std::string& text) const {
  if (mLog) mLog->dbg(LogAreaConnection, text);
}

void ConnectionBase::logWarning(const std::string& text) const {
  if (mLog) mLog->warn(LogAreaConnection, text);
}

void ConnectionBase::logError(const std::string& text) const {
  if (mLog) mLog->err(LogAreaConnection, text);
}

}  // namespace protocol
}  // namespace quorvex
