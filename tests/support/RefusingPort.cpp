#include "RefusingPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvex {
namespace test {

RefusingPort::RefusingPort() {
  mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (mSocket < 0) throw std::runtime_error("RefusingPort: socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(mSocket);
    throw std::runtime_error("RefusingPort: cannot bind on 127.0.0.1");
  }
  mPort = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { ::close(mSocket); }

}  // namespace test
}  // namespace quorvex
