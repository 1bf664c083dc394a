/*
 * Turns a type number into a concrete TCP connection behind the base pointer, keeping
 * ConnectionTCPClient out of callers' includes.
 */
#include "ConnectionFactory.h"

#include "ConnectionTCPClient.h"

namespace quorvex {
namespace protocol {

std::unique_ptr<ConnectionBase> ConnectionFactory::getConnection(ConnectionType type) {
  if (type != ConnectionTypeTCPClient) return nullptr;
  return std::make_unique<ConnectionTCPClient>(kDefaultHost, kDefaultPort);
}

}  // namespace protocol
}  // namespace quorvex
