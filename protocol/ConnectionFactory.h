// Makes the connection the chat client talks to the message server over. The connection
// has no data handler and no log sink yet, and points at kDefaultHost and kDefaultPort; the
// chat client registers itself, hands over its log sink and sets the real server (from the
// server list) before every connect. Stateless; callable from any thread.
#ifndef QUORVEX_PROTOCOL_CONNECTIONFACTORY_H
#define QUORVEX_PROTOCOL_CONNECTIONFACTORY_H

#include <memory>

#include "ConnectionBase.h"

namespace quorvex {
namespace protocol {

enum ConnectionType : int {
  ConnectionTypeTCPClient = 0
};

class ConnectionFactory {
 public:
  // Where a connection points before it is given a server. Never used for a real connect:
  // the chat client always sets the host it got from the server list first.
  static constexpr const char* kDefaultHost = "localhost";
  static constexpr int kDefaultPort = 5222;

  // A new connection of the type, owned by the caller; null for an unknown type.
  static std::unique_ptr<ConnectionBase> getConnection(ConnectionType type);
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONNECTIONFACTORY_H
