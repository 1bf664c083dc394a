/*
 * Blocking socket helpers built on poll, recv and sendmsg that retry when a signal interrupts
 * them. A Deadline fixes a point in time once, and readFully passes the same one to every wait, so
 * it bounds the whole read and not each piece. writeAll takes no deadline and relies on the
 * socket's own blocking behaviour.
 */
#include "SocketIO.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <limits>

namespace quorvex {
namespace protocol {

namespace {

// strerror_r comes in two flavours; whichever this C library has, the text ends up here.
[[maybe_unused]] std::string describe(int result, const char* buffer) {
  return result == 0 ? std::string(buffer) : std::string("Unknown error");
}
// Overload resolution on strerror_r's return type picks the variant: int for the POSIX form, char*
// for the GNU form, whose text need not lie in the buffer. The other overload stays unused, hence
// maybe_unused.
[[maybe_unused]] std::string describe(const char* text, const char*) { return std::string(text); }

int pollMillis(const SocketIO::Deadline& deadline) {
  if (deadline.unlimited()) return -1;
  // Rounded up: a wait of a few microseconds still gives the socket one look.
  const long long millis = (deadline.remainingMicros() + 999) / 1000;
  return static_cast<int>(std::min<long long>(millis, std::numeric_limits<int>::max()));
}

}  // namespace

// A negative timeout means no limit. The steady clock keeps changes of the system time from
// stretching or shortening a wait.
SocketIO::Deadline::Deadline(long long timeoutMicros)
    : mUnlimited(timeoutMicros < 0),
      mAt(std::chrono::steady_clock::now() +
          std::chrono::microseconds(std::max(0LL, timeoutMicros))) {}

long long SocketIO::Deadline::remainingMicros() const {
  if (mUnlimited) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                        mAt - std::chrono::steady_clock::now())
                        .count();
  return std::max<long long>(0, left);
}

SocketIO::WaitResult SocketIO::waitFor(int socket, short events, const Deadline& deadline,
                                      int wakeDescriptor) {
  for (;;) {
    // Rebuilt on each pass, with the time left computed again, so repeated signals do not prolong
    // the wait.
    pollfd entries[2] = {{socket, events, 0}, {wakeDescriptor, POLLIN, 0}};
    const nfds_t count = wakeDescriptor >= 0 ? 2 : 1;
    const int ready = ::poll(entries, count, pollMillis(deadline));
    // A wake-up wins over a socket that is ready at the same moment. WaitReady also covers an
    // error or hang-up on the socket, which the next recv then reports.
    if (ready > 0) return count == 2 && entries[1].revents != 0 ? WaitWoken : WaitReady;
    if (ready == 0) return WaitTimedOut;
    if (errno != EINTR) return WaitFailed;
  }
}

long SocketIO::readOnce(int socket, char* into, std::size_t maxBytes) {
  for (;;) {
    const ssize_t count = ::recv(socket, into, maxBytes, 0);
    if (count >= 0 || errno != EINTR) return static_cast<long>(count);
  }
}

// A result below `want` means timeout, wake-up, error or end of stream; only the last sets
// `closed`. The bytes already read remain in `into`.
std::size_t SocketIO::readFully(int socket, char* into, std::size_t want,
                                const Deadline& deadline, bool& closed, int wakeDescriptor) {
  closed = false;
  std::size_t got = 0;
  while (got < want) {
    if (waitFor(socket, POLLIN, deadline, wakeDescriptor) != WaitReady) break;
    const long count = readOnce(socket, into + got, want - got);
    if (count < 0) break;
    if (count == 0) {
      closed = true;
      break;
    }
    got += static_cast<std::size_t>(count);
  }
  return got;
}

bool SocketIO::writeAll(int socket, iovec* pieces, int count, int& error) {
  while (count > 0) {
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<std::size_t>(count);
    // MSG_NOSIGNAL makes a broken connection return EPIPE instead of raising SIGPIPE, which by
    // default ends the process.
    const ssize_t written = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : 0;
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    // Steps past what was sent, changing the caller's array. With pieces of 4 and 10 bytes and 7
    // written, the first is dropped, leaving 3; the second then starts 3 bytes further on with 7
    // to go.
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

std::string SocketIO::errorText(int error) {
  char buffer[256] = {0};
  return describe(strerror_r(error, buffer, sizeof buffer), buffer);
}

}  // namespace protocol
}  // namespace quorvex
