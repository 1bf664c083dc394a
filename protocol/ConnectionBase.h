// A connection to one server that moves raw bytes: frames handed to send() already carry
// their length prefix when the caller's protocol wants one, and received bytes reach the
// data handler in whatever pieces the socket returns them.
//
// Ownership: the data handler and the log sink are borrowed and must outlive the
// connection (or be unset first). Whoever made the connection owns it.
// Threads: set the server, the handler and the log sink before connecting, from the owning
// thread. state() may be read from any thread; the operations say their own rules.
#ifndef QUORVEX_PROTOCOL_CONNECTIONBASE_H
#define QUORVEX_PROTOCOL_CONNECTIONBASE_H

#include <atomic>
#include <memory>
#include <string>

#include "ConnectionDataHandler.h"
#include "LogSink.h"
#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class ConnectionBase {
 public:
  enum State : int {
    StateDisconnected = 0,
    StateConnecting = 1,
    StateConnected = 2
  };

  ConnectionBase(ConnectionDataHandler* handler, const std::string& host, int port);
  virtual ~ConnectionBase();
  ConnectionBase(const ConnectionBase&) = delete;
  ConnectionBase& operator=(const ConnectionBase&) = delete;

  // timeout in seconds (-1: 40, 0: no limit). quiet: no data handler needed or told.
  virtual ConnectionError connect(int timeout, bool quiet) = 0;
  // Waits up to timeout microseconds (-1: no limit) and reads once into the data handler.
  virtual ConnectionError recv(int timeout) = 0;
  // withLength: a 4-byte big-endian length of data goes first. True when all was written.
  virtual bool send(const std::string& data, bool withLength) = 0;
  // recv in a loop until something other than ConnOk happens or the connection is stopped.
  virtual ConnectionError receive() = 0;
  // Asks recv and receive to stop; the socket stays open until cleanup().
  virtual void disconnect() = 0;
  // Closes and resets; this version has nothing to close.
  virtual void cleanup() {}
  virtual void getStatistics(long& received, long& sent) = 0;
  // A new unconnected connection of the same kind, handler, host and port; no log sink.
  virtual std::unique_ptr<ConnectionBase> newInstance() const = 0;

  void setServer(const std::string& host, int port);
  void registerConnectionDataHandler(ConnectionDataHandler* handler);
  void setLogInstance(LogSink* log);
  int state() const { return mState; }

 protected:
  const std::string& host() const { return mHost; }
  int port() const { return mPort; }
  ConnectionDataHandler* dataHandler() const { return mDataHandler; }
  void setState(State state) { mState = state; }

  // Lines of a connection always go to the connection area, and only when a sink is set.
  void logDebug(const std::string& text) const;
  void logWarning(const std::string& text) const;
  void logError(const std::string& text) const;

 private:
  ConnectionDataHandler* mDataHandler = nullptr;
  LogSink* mLog = nullptr;
  std::atomic<int> mState{StateDisconnected};
  std::string mHost;
  int mPort = -1;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONNECTIONBASE_H
