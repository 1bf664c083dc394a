#include "SilentPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvex {
namespace test {

SilentPort::SilentPort() {
  mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  mFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ready =
      mListener >= 0 && mFiller >= 0 &&
      ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(mListener, 0) == 0 &&
      ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      ::connect(mFiller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!ready) {
    if (mFiller >= 0) ::close(mFiller);
    if (mListener >= 0) ::close(mListener);
    throw std::runtime_error("SilentPort: cannot set up a full listener on 127.0.0.1");
  }
  mPort = ntohs(address.sin_port);
}

SilentPort::~SilentPort() {
  ::close(mFiller);
  ::close(mListener);
}

}  // namespace test
}  // namespace quorvex
