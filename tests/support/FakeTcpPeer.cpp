/*
 * Gives a test direct control of the server end of a TCP connection on the loopback address. It
 * holds a listener and at most one client: accept() takes the client, then the read and write
 * calls work on it until it is closed, reset or replaced. serve() runs a script of such calls on a
 * thread of its own. No lock guards the sockets, so other threads should leave them alone from
 * serve() until join() returns.
 */
#include "FakeTcpPeer.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "LoopbackSocket.h"

namespace quorvex {
namespace test {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never negative.
int millisLeft(Clock::time_point deadline) {
  // The cast cuts off fractions: 1500 microseconds become 1 ms, and less than 1 ms becomes 0,
  // which makes poll() return at once.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Also true when the peer hung up or the socket failed, so the caller's next recv() reports which.
// A signal restarts the wait with only the time left.
bool waitReadable(int socket, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{socket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, millisLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Resetting the number to -1 keeps a second call from closing an unrelated descriptor that has
// since received the same number.
void closeQuietly(int& socket) {
  if (socket >= 0) ::close(socket);
  socket = -1;
}

}  // namespace

FakeTcpPeer::FakeTcpPeer() : mListener(LoopbackSocket::bind("FakeTcpPeer", mPort)) {
  if (::listen(mListener, 16) != 0) {
    // The destructor does not run when a constructor throws, so the listener is closed by hand.
    closeQuietly(mListener);
    throw std::runtime_error("FakeTcpPeer: cannot listen on 127.0.0.1");
  }
}

FakeTcpPeer::~FakeTcpPeer() {
  // The script may still be using the sockets, so its thread has to end before they are closed.
  join();
  closeQuietly(mClient);
  closeQuietly(mListener);
}

// The previous client is dropped first, even if no new one arrives in time.
bool FakeTcpPeer::accept(int timeoutMs) {
  closeQuietly(mClient);
  if (mListener < 0) return false;
  if (!waitReadable(mListener, Clock::now() + std::chrono::milliseconds(timeoutMs))) return false;
  mClient = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
  return mClient >= 0;
}

// One deadline covers all pieces. If 6 of 10 bytes arrive, the next recv() asks for at most 4, so
// nothing beyond `count` is consumed. A timeout, end of stream or error returns what came so far.
std::string FakeTcpPeer::read(std::size_t count, int timeoutMs) {
  std::string bytes;
  if (mClient < 0) return bytes;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<char> buffer(count);
  while (bytes.size() < count && waitReadable(mClient, deadline)) {
    const ssize_t got = ::recv(mClient, buffer.data(), count - bytes.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return bytes;
}

// Makes a single recv(), so an empty result can mean a timeout, a closed stream or an error.
std::string FakeTcpPeer::readAvailable(int timeoutMs, std::size_t maxBytes) {
  if (mClient < 0) return std::string();
  if (!waitReadable(mClient, Clock::now() + std::chrono::milliseconds(timeoutMs))) return {};
  std::vector<char> buffer(maxBytes);
  const ssize_t got = ::recv(mClient, buffer.data(), buffer.size(), MSG_DONTWAIT);
  return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
}

// Bytes that arrive while waiting are read and thrown away, so read what matters first. Having no
// client counts as closed.
bool FakeTcpPeer::clientClosed(int timeoutMs) {
  if (mClient < 0) return true;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  while (waitReadable(mClient, deadline)) {
    const ssize_t got = ::recv(mClient, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0) return true;
    // A reset also means the client is gone.
    if (got < 0 && errno != EINTR && errno != EAGAIN) return true;
  }
  return false;
}

// True means the system accepted all bytes, not that the client read them. MSG_NOSIGNAL turns a
// write to a closed connection into an error instead of a SIGPIPE that would end the process.
bool FakeTcpPeer::write(const std::string& bytes) {
  std::size_t sent = 0;
  while (mClient >= 0 && sent < bytes.size()) {
    const ssize_t count = ::send(mClient, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<std::size_t>(count);
  }
  return mClient >= 0;
}

void FakeTcpPeer::close() { closeQuietly(mClient); }

void FakeTcpPeer::reset() {
  if (mClient < 0) return;
  // A zero linger time makes close() abort the connection instead of ending it.
  linger abort{1, 0};
  ::setsockopt(mClient, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  closeQuietly(mClient);
}

// An accepted client stays connected; only later accept() calls fail.
void FakeTcpPeer::stopListening() { closeQuietly(mListener); }

void FakeTcpPeer::serve(std::function<void(FakeTcpPeer&)> script) {
  // Assigning to a std::thread that is still joinable would terminate the program.
  join();
  mScript = std::thread([this, script = std::move(script)] { script(*this); });
}

// May be called repeatedly, but not from the script itself, since a thread cannot join itself.
void FakeTcpPeer::join() {
  if (mScript.joinable()) mScript.join();
}

}  // namespace test
}  // namespace quorvex
