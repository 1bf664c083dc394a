// A client TCP connection over POSIX sockets: to the message server for the chat client,
// and one-shot to a server-list resolver (connect quietly, send with a length prefix,
// sync_recv one reply, cleanup).
//
// Construct, set the handler and the log sink (the chat client), setServer, connect; then
// send and recv (or receive) from the owner's threads; disconnect and cleanup at the end.
// Locking and signal rules are those of ConnectionTCPBase.
#ifndef QUORVEX_PROTOCOL_CONNECTIONTCPCLIENT_H
#define QUORVEX_PROTOCOL_CONNECTIONTCPCLIENT_H

#include <sys/socket.h>

#include <memory>
#include <string>

#include "ConnectionTCPBase.h"

namespace quorvex {
namespace protocol {

class ConnectionTCPClient : public ConnectionTCPBase {
 public:
  // Connect time-out, in seconds, that a time-out of -1 stands for.
  static constexpr int kDefaultConnectTimeoutSeconds = 40;
  // Port used when none was set.
  static constexpr int kFallbackPort = 433;

  ConnectionTCPClient(const std::string& host, int port);
  ConnectionTCPClient(ConnectionDataHandler* handler, const std::string& host, int port);

  // Tries every address of the stored host in the resolver's order, each for at most
  // timeout seconds (-1: kDefaultConnectTimeoutSeconds, 0: as long as the system waits).
  // ConnOk when connected or already connecting or connected (nobody is told then);
  // otherwise ConnRefused, ConnHostNotFound or ConnTimeout, and ConnNoConnection without a
  // data handler unless quiet. Unless quiet, the data handler hears handleConnect or
  // handleDisconnect once. A failed attempt leaves the state at connecting until cleanup().
  ConnectionError connect(int timeout, bool quiet) override;

  // ConnOk with nothing read when no byte came in time; ConnOk after handing up to
  // kBufferSize bytes to the data handler; ConnStreamClosed when the peer closed (the socket
  // stays open until cleanup); ConnNetworkIssue after a read error (cleaned up). The last two
  // also reach handleDisconnect. ConnNoConnection at once when stopped or not connected,
  // and as soon as disconnect() or cleanup() on another thread stops a wait under way.
  ConnectionError recv(int timeout) override;

  // One reply framed by a 4-byte big-endian length, read without the data handler within
  // timeout microseconds (-1: no limit). ConnOk with reply untouched when nothing came in
  // time; ConnOk with the whole reply (zero bytes included) once all of it arrived, in as
  // many pieces as it takes. ConnNoConnection when stopped or not connected, for a reply
  // announced longer than kBufferSize, or when the header or the body did not arrive in
  // full in time, or as soon as another thread stops the connection while it waits.
  // ConnStreamClosed for an empty reply after which the peer closed.
  ConnectionError sync_recv(std::string& reply, int timeout);

  std::unique_ptr<ConnectionBase> newInstance() const override;

 private:
  // The address walk: a connected descriptor, or -4 (refused), -5 (not found), -6 (timeout).
  int connectSocket(const std::string& host, int port, int timeoutSeconds);
  // Non-blocking connect bounded by timeoutSeconds (0: no bound); false with error set.
  static bool connectWithTimeout(int socket, const sockaddr* address, socklen_t length,
                                 int timeoutSeconds, int& error);
  void logConnected(int socket);
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONNECTIONTCPCLIENT_H
