/*
 * Binds a loopback socket without calling listen on it and closes it on destruction.
 */
#include "RefusingPort.h"

#include <unistd.h>

#include "LoopbackSocket.h"

namespace quorvex {
namespace test {

RefusingPort::RefusingPort() : mSocket(LoopbackSocket::bind("RefusingPort", mPort)) {}

RefusingPort::~RefusingPort() { ::close(mSocket); }

}  // namespace test
}  // namespace quorvex
