// How a connection reports to its owner (the protocol chat client): bytes read, connection
// up, connection failed or ended. A connection calls these with none of its own locks held,
// so a handler may call disconnect(), cleanup() or send() on the same connection.
// Calls come from the thread that called connect, recv or send on the connection.
#ifndef QUORVEX_PROTOCOL_CONNECTIONDATAHANDLER_H
#define QUORVEX_PROTOCOL_CONNECTIONDATAHANDLER_H

#include <string>

#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class ConnectionBase;

class ConnectionDataHandler {
 public:
  virtual ~ConnectionDataHandler() {}

  // Bytes in the pieces the socket gave them; frames are reassembled by the receiver.
  virtual void handleReceivedData(const ConnectionBase* connection, const std::string& data) = 0;
  virtual void handleConnect(const ConnectionBase* connection) = 0;
  virtual void handleDisconnect(const ConnectionBase* connection, ConnectionError reason) = 0;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONNECTIONDATAHANDLER_H
