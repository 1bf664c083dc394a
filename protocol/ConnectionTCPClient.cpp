/*
 * Opens an outgoing TCP stream and reads from it, either in chunks handed to the data handler or
 * as one length-prefixed reply returned to the caller. connect() has connectSocket walk the
 * resolved addresses, each tried by connectWithTimeout, and keeps the resulting descriptor in
 * mSocket. recv and sync_recv read only with that descriptor and StateConnected, holding
 * mReceiveLock throughout. connect() takes mReceiveLock before mSendLock, so it cannot replace the
 * socket during a read.
 */
#include "ConnectionTCPClient.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>

#include <cstdint>

#include "MutexGuard.h"
#include "SocketIO.h"

namespace quorvex {
namespace protocol {

namespace {

// Descriptors are never negative, so one int carries either an open socket or one of these
// reasons, and connect() tells them apart with outcome >= 0.
constexpr int kRefused = -4;
constexpr int kHostNotFound = -5;
constexpr int kTimedOut = -6;

struct AddressListDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// Dotted (or colon) address and host-order port of a socket address.
std::string describeAddress(const sockaddr_storage& address) {
  // Zeroed so that a family other than the two below leaves an empty text: an all-zero storage
  // gives ":0".
  char text[INET6_ADDRSTRLEN] = {0};
  int port = 0;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  return std::string(text) + ":" + std::to_string(port);
}

// kRefused has no case here or in textForFailure and falls to default; a new code needs a case in
// both switches.
ConnectionError errorForFailure(int failure) {
  switch (failure) {
    case kTimedOut: return ConnTimeout;
    case kHostNotFound: return ConnHostNotFound;
    default: return ConnRefused;
  }
}

const char* textForFailure(int failure) {
  switch (failure) {
    case kTimedOut: return "connect(): connect timeout";
    case kHostNotFound: return "connect(): host not found";
    default: return "connect(): connection refused";
  }
}

// Each byte is widened to 32 unsigned bits before its shift, since 0x80 << 24 does not fit a
// signed int. The bytes 00 00 01 02 give 256 + 2 = 258.
uint32_t bigEndian32(const unsigned char* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

}  // namespace

ConnectionTCPClient::ConnectionTCPClient(const std::string& host, int port)
    : ConnectionTCPBase(nullptr, host, port) {}

ConnectionTCPClient::ConnectionTCPClient(ConnectionDataHandler* handler, const std::string& host,
                                         int port)
    : ConnectionTCPBase(handler, host, port) {}

std::unique_ptr<ConnectionBase> ConnectionTCPClient::newInstance() const {
  return std::make_unique<ConnectionTCPClient>(dataHandler(), host(), port());
}

ConnectionError ConnectionTCPClient::connect(int timeout, bool quiet) {
  int outcome = 0;
  {
    util::MutexGuard receiveGuard(mReceiveLock);
    util::MutexGuard sendGuard(mSendLock);
    // Turned away before any state changes, because the calls to the handler further down do not
    // test it for null again.
    if (!dataHandler() && !quiet) return ConnNoConnection;
    if (mSocket >= 0 && state() > StateDisconnected) return ConnOk;
    if (mSocket >= 0) {
      closeSocket(mSocket);
      mSocket = -1;
    }
    setState(StateConnecting);
    if (timeout == -1) timeout = kDefaultConnectTimeoutSeconds;

    if (port() == -1) {
      logDebug("connectSocket() ");
      outcome = connectSocket(host(), kFallbackPort, timeout);
      // Without a port of its own the attempt only tells found from not found.
      if (outcome == kTimedOut) outcome = kRefused;
    } else {
      outcome = connectSocket(host(), port(), timeout);
    }
    // A failure code is stored too: after a timeout mSocket holds -6, which the receive methods
    // read as having no socket.
    mSocket = outcome;
    if (outcome >= 0) {
      setState(StateConnected);
      clearStop();
    }
  }

  // Both guards have ended here, so a handler can call back into this connection without this
  // thread still holding their locks.
  if (outcome >= 0) {
    if (!quiet) dataHandler()->handleConnect(this);
    return ConnOk;
  }
  logError(textForFailure(outcome));
  const ConnectionError error = errorForFailure(outcome);
  if (!quiet) dataHandler()->handleDisconnect(this, error);
  return error;
}

int ConnectionTCPClient::connectSocket(const std::string& host, int port, int timeoutSeconds) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    return kHostNotFound;
  }
  AddressList addresses(found);

  int connected = -1;
  // The last address tried decides the result: a timeout on the first and a refusal on the second
  // give kRefused. If no socket could be created, this stays 0, which also means kRefused.
  int lastError = 0;
  for (addrinfo* address = addresses.get(); address; address = address->ai_next) {
    const int socket = createSocket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (socket < 0) continue;
    if (address->ai_family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(address->ai_addr);
      if (v6->sin6_port == 0) v6->sin6_port = htons(static_cast<uint16_t>(port));
    }
    logWarning("connectSocket(): start to connecting...");
    if (connectWithTimeout(socket, address->ai_addr, address->ai_addrlen, timeoutSeconds,
                           lastError)) {
      connected = socket;
      break;
    }
    logError("connectSocket(): " + host + " error: " + SocketIO::errorText(lastError));
    closeSocket(socket);
  }
  logWarning("connectSocket(): connect finished");

  if (connected < 0) return lastError == ETIMEDOUT ? kTimedOut : kRefused;
  logConnected(connected);
  return connected;
}

bool ConnectionTCPClient::connectWithTimeout(int socket, const sockaddr* address,
                                             socklen_t length, int timeoutSeconds, int& error) {
  // Kept so that a connected socket gets its original mode back. A false return can leave it
  // non-blocking; connectSocket then closes it.
  const int flags = fcntl(socket, F_GETFL, 0);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
    error = errno;
    return false;
  }
  if (::connect(socket, address, length) != 0) {
    // An interrupted non-blocking connect goes on in the background like one in progress.
    if (errno != EINPROGRESS && errno != EINTR) {
      error = errno;
      return false;
    }
    // The deadline is in microseconds, so 40 seconds become 40000000. The LL factor multiplies in
    // 64 bits, as a 32-bit int would overflow above 2147 seconds.
    const SocketIO::Deadline deadline(timeoutSeconds == 0 ? -1
                                                          : timeoutSeconds * 1000000LL);
    const SocketIO::WaitResult ready = SocketIO::waitFor(socket, POLLOUT, deadline);
    if (ready == SocketIO::WaitFailed) {
      error = errno;
      return false;
    }
    if (ready == SocketIO::WaitTimedOut) {
      error = ETIMEDOUT;
      return false;
    }
    // Writable means only that the attempt has ended. SO_ERROR tells how: 0 for a connection,
    // otherwise an error number such as ECONNREFUSED.
    int pending = 0;
    socklen_t pendingLength = sizeof pending;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &pendingLength) != 0) {
      error = errno;
      return false;
    }
    if (pending != 0) {
      error = pending;
      return false;
    }
  }
  if (fcntl(socket, F_SETFL, flags) < 0) {
    error = errno;
    return false;
  }
  return true;
}

void ConnectionTCPClient::logConnected(int socket) {
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t localLength = sizeof local;
  socklen_t peerLength = sizeof peer;
  getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength);
  getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength);
  logError("connectSocket() OK: fd: " + std::to_string(socket) +
           " Client:" + describeAddress(local) + " Server: " + describeAddress(peer));
}

ConnectionError ConnectionTCPClient::recv(int timeout) {
  std::string received;
  long count = 0;
  int error = 0;
  {
    util::MutexGuard guard(mReceiveLock);
    if (mStop || mSocket < 0 || state() != StateConnected) return ConnNoConnection;
    const SocketIO::WaitResult ready = waitReadable(SocketIO::Deadline(timeout));
    if (ready == SocketIO::WaitWoken) return ConnNoConnection;
    if (ready != SocketIO::WaitReady) return ConnOk;
    count = SocketIO::readOnce(mSocket, mBuffer.data(), kBufferSize);
    if (count > 0) {
      mBytesReceived += count;
      // count can equal kBufferSize, so mBuffer needs one byte beyond that for the terminator. The
      // string is built from count, which keeps zero bytes inside the data.
      mBuffer[static_cast<size_t>(count)] = '\0';
      received.assign(mBuffer.data(), static_cast<size_t>(count));
    } else if (count < 0) {
      error = errno;
    }
  }

  if (count > 0) {
    if (dataHandler()) dataHandler()->handleReceivedData(this, received);
    return ConnOk;
  }
  // A count of 0 means the peer ended the stream; only a negative count is a read error and leads
  // to cleanup().
  ConnectionError result = ConnStreamClosed;
  if (count < 0) {
    logError("recv(): recv() failed. errno: " + std::to_string(error) + ": " +
             SocketIO::errorText(error));
    cleanup();
    result = ConnNetworkIssue;
  }
  if (dataHandler()) dataHandler()->handleDisconnect(this, result);
  return result;
}

ConnectionError ConnectionTCPClient::sync_recv(std::string& reply, int timeout) {
  util::MutexGuard guard(mReceiveLock);
  if (mStop || mSocket < 0 || state() != StateConnected) return ConnNoConnection;
  // One deadline covers the wait, the header and the body: of 5000000 microseconds, 3 seconds
  // spent before the body leave it 2.
  const SocketIO::Deadline deadline(timeout);
  const SocketIO::WaitResult ready = waitReadable(deadline);
  if (ready == SocketIO::WaitWoken) return ConnNoConnection;
  if (ready != SocketIO::WaitReady) return ConnOk;

  // A stop from here on ends the reads as it ends the wait: with what came so far refused.
  const int wake = mWake.descriptor();
  bool closed = false;
  unsigned char header[4];
  if (SocketIO::readFully(mSocket, reinterpret_cast<char*>(header), sizeof header, deadline,
                          closed, wake) != sizeof header) {
    return ConnNoConnection;
  }
  const uint32_t length = bigEndian32(header);
  // Refused before anything is read for it: the length comes from the peer.
  if (length > static_cast<uint32_t>(kBufferSize)) return ConnNoConnection;
  if (length == 0) {
    // An empty reply has no body to read, so a one-byte read finds out whether the peer closes. If
    // a byte arrives or time runs out instead, the result is ConnNoConnection.
    char probe = 0;
    SocketIO::readFully(mSocket, &probe, 1, deadline, closed, wake);
    return closed ? ConnStreamClosed : ConnNoConnection;
  }

  const size_t got =
      SocketIO::readFully(mSocket, mBuffer.data(), length, deadline, closed, wake);
  // A partial body is counted, the four header bytes are not. reply is assigned only once the full
  // length has arrived.
  mBytesReceived += static_cast<long>(got);
  if (got != length) return ConnNoConnection;
  mBuffer[got] = '\0';
  reply.assign(mBuffer.data(), got);
  return ConnOk;
}

}  // namespace protocol
}  // namespace quorvex
