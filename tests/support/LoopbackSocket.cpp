/*
 * Opens IPv4 stream sockets on the loopback interface, one kind bound to a free port and the other
 * connected to a given port. Both calls hand the descriptor to the caller, who must close it;
 * bind() does not listen yet.
 */
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace quorvex {
namespace test {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

}  // namespace

int LoopbackSocket::bind(const char* who, int& port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 asks the system to choose; getsockname() then overwrites address with the port it
  // picked.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  // The checks run in order and stop at the first failure, so bind() is not tried on a descriptor
  // of -1.
  if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket >= 0) ::close(socket);
    throw std::runtime_error(std::string(who) + ": cannot bind a socket on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return socket;
}

int LoopbackSocket::connectTo(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  const sockaddr_in address = loopback(port);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

}  // namespace test
}  // namespace quorvex
