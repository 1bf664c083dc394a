#include "ConnectionTCPBase.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "MutexGuard.h"

namespace quorvex {
namespace protocol {

ConnectionTCPBase::ConnectionTCPBase(ConnectionDataHandler* handler, const std::string& host,
                                     int port)
    : ConnectionBase(handler, host, port), mBuffer(kBufferSize + 1, '\0') {}

ConnectionTCPBase::~ConnectionTCPBase() { ConnectionTCPBase::cleanup(); }

bool ConnectionTCPBase::send(const std::string& data, bool withLength) {
  int socketInUse = -1;
  int error = 0;
  {
    util::MutexGuard guard(mSendLock);
    if (data.empty() || mSocket < 0 || state() != StateConnected) return false;
    // The prefix cannot describe a longer frame.
    if (withLength && data.size() > std::numeric_limits<uint32_t>::max()) return false;

    const auto size = static_cast<uint32_t>(data.size());
    unsigned char prefix[4] = {static_cast<unsigned char>(size >> 24),
                               static_cast<unsigned char>(size >> 16),
                               static_cast<unsigned char>(size >> 8),
                               static_cast<unsigned char>(size)};
    iovec pieces[2];
    int count = 0;
    if (withLength) pieces[count++] = iovec{prefix, sizeof prefix};
    pieces[count++] = iovec{const_cast<char*>(data.data()), data.size()};
    // Prefix and data leave in one system call where they fit: no small segment waits alone.
    const bool written = SocketIO::writeAll(mSocket, pieces, count, error);
    mBytesSent += static_cast<long>(data.size());
    if (written) return true;
    socketInUse = mSocket;
  }
  logWarning("ConnectionTCPBase::send m_socket: " + std::to_string(socketInUse));
  cleanup();
  logError("send(): send() failed. errno: " + std::to_string(error) + ": " +
           SocketIO::errorText(error));
  if (dataHandler()) dataHandler()->handleDisconnect(this, ConnNetworkIssue);
  return false;
}

ConnectionError ConnectionTCPBase::receive() {
  {
    util::MutexGuard guard(mReceiveLock);
    if (mSocket < 0) return ConnNoConnection;
  }
  ConnectionError result = ConnOk;
  while (!mStop && result == ConnOk) result = recv(1000000);
  return result == ConnOk ? ConnNoConnection : result;
}

// The flag and the wake-up go up before the lock is asked for: the lock is held by a read
// that may be waiting, and the wake-up ends that wait now. A receive loop that takes the
// lock again right after each wait would otherwise also keep it from a thread queued behind
// it (the lock is not fair), while with the flag up its next step ends the loop.
void ConnectionTCPBase::disconnect() {
  mStop = true;
  mWake.raise();
  util::MutexGuard guard(mReceiveLock);
}

void ConnectionTCPBase::cleanup() {
  mStop = true;
  mWake.raise();
  util::MutexGuard receiveGuard(mReceiveLock);
  util::MutexGuard sendGuard(mSendLock);
  logWarning("cleanup() " + std::to_string(mSocket));
  if (mSocket >= 0) {
    closeSocket(mSocket);
    mSocket = -1;
  }
  setState(StateDisconnected);
  mStop = true;
  mBytesReceived = 0;
  mBytesSent = 0;
}

void ConnectionTCPBase::getStatistics(long& received, long& sent) {
  received = mBytesReceived;
  sent = mBytesSent;
}

bool ConnectionTCPBase::dataAvailable(int timeout) {
  util::MutexGuard guard(mReceiveLock);
  if (mSocket < 0) return false;
  return waitReadable(SocketIO::Deadline(timeout)) == SocketIO::WaitReady;
}

SocketIO::WaitResult ConnectionTCPBase::waitReadable(const SocketIO::Deadline& deadline) {
  for (;;) {
    if (mStop) return SocketIO::WaitWoken;
    const SocketIO::WaitResult result =
        SocketIO::waitFor(mSocket, POLLIN, deadline, mWake.descriptor());
    if (result != SocketIO::WaitWoken) return result;
    // Woken without the flag: a stop that a connect overtook before this wait began left
    // its wake-up behind. A stop that comes now finds the flag checked again first.
    if (!mStop) mWake.clear();
  }
}

void ConnectionTCPBase::clearStop() {
  mWake.clear();
  mStop = false;
}

int ConnectionTCPBase::createSocket(int family, int type, int protocol) {
  // Close-on-exec: child processes of the host must not inherit the server connection.
  const int socket = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (socket < 0) {
    const int error = errno;
    logError("getSocket(): getSocket( " + std::to_string(family) + ", " + std::to_string(type) +
             ", " + std::to_string(protocol) + " ) failed. errno: " + std::to_string(error) +
             ": " + SocketIO::errorText(error));
    return -4;
  }
  timeval sendTimeout{kSendTimeoutSeconds, 0};
  (void)::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
  logDebug("getSocket(): " + std::to_string(socket));
  return socket;
}

void ConnectionTCPBase::closeSocket(int socket) {
  logWarning("closeSocket() " + std::to_string(socket));
  // Not retried on EINTR: the descriptor is gone either way.
  if (::close(socket) != 0) {
    const int error = errno;
    logError("closeSocket() failed. errno: " + std::to_string(error) + ": " +
             SocketIO::errorText(error));
  }
}

}  // namespace protocol
}  // namespace quorvex
