/*
 * Listens, then occupies the queue with its own connection, held until destruction.
 */
#include "SilentPort.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "LoopbackSocket.h"

namespace quorvex {
namespace test {

SilentPort::SilentPort() : mListener(LoopbackSocket::bind("SilentPort", mPort)) {
  if (::listen(mListener, 0) == 0) mFiller = LoopbackSocket::connectTo(mPort);
  // Also true when listen failed, as mFiller is then still -1.
  if (mFiller < 0) {
    ::close(mListener);
    throw std::runtime_error("SilentPort: cannot fill a listener on 127.0.0.1");
  }
}

SilentPort::~SilentPort() {
  ::close(mFiller);
  ::close(mListener);
}

}  // namespace test
}  // namespace quorvex
