// Connection events of the protocol chat client, implemented by the session manager.
//
// Registered by raw pointer: the chat client never owns or deletes a listener, and calls the
// listeners in registration order. A listener removes itself before it is destroyed.
// Threads: onConnect, onPong, onRedirect and onDisconnect for reasons found in received data
// run on the thread that drives the chat client's receive step; onDisconnect also runs on the
// thread whose connect or send failed. Each call runs under the chat client's listener lock:
// do not register or remove a connection listener from inside one (sending is fine).
#ifndef QUORVEX_PROTOCOL_CONNECTIONLISTENER_H
#define QUORVEX_PROTOCOL_CONNECTIONLISTENER_H

#include <string>

#include "CertInfo.h"
#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class ConnectionListener {
 public:
  virtual ~ConnectionListener() {}

  // The first successful provision answer since the connection was opened; at most once
  // between two disconnections.
  virtual void onConnect() = 0;
  // The chat client closed the connection for any reason but ConnClosedByClient, after the
  // connection and the compressor were cleaned up. Reconnecting is the listener's decision.
  virtual void onDisconnect(ConnectionError error) = 0;
  // Never called: the connection has no TLS. Implementers give it an empty body.
  virtual void onTLSConnect(CertInfo const& info) = 0;
  // An unread answer arrived after onConnect (the answer to a keep-alive among them).
  virtual void onPong() = 0;
  // The server sent this client elsewhere; the chat client has already asked its connection
  // to stop and does not connect by itself.
  virtual void onRedirect(std::string const& host, int port) = 0;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONNECTIONLISTENER_H
