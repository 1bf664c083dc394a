// The blocking socket steps the TCP connection is built from, each safe against a signal
// arriving in the middle (an interrupted call is resumed, with the time left for waits).
// Stateless: every function may run on any thread at once.
#ifndef QUORVEX_PROTOCOL_SOCKETIO_H
#define QUORVEX_PROTOCOL_SOCKETIO_H

#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace quorvex {
namespace protocol {

class SocketIO {
 public:
  // A point in time to wait until, or none at all.
  class Deadline {
   public:
    // timeoutMicros from now; a negative time-out means no limit.
    explicit Deadline(long long timeoutMicros);
    bool unlimited() const { return mUnlimited; }
    // Microseconds left (0 once passed), -1 when unlimited.
    long long remainingMicros() const;

   private:
    bool mUnlimited;
    std::chrono::steady_clock::time_point mAt;
  };

  // How a wait ended.
  enum WaitResult : int {
    WaitFailed = -1,
    WaitTimedOut = 0,  // the deadline passed
    WaitReady = 1,     // the socket has one of the events (or an error or hang-up)
    WaitWoken = 2,     // the wake descriptor became readable first
  };

  // Waits for the poll events on the socket, and for the wake descriptor to become readable
  // when one is given (-1: none). A raised wake descriptor wins over a ready socket.
  static WaitResult waitFor(int socket, short events, const Deadline& deadline,
                            int wakeDescriptor = -1);

  // One read: the count, 0 at the end of the stream, -1 on failure (errno tells why).
  static long readOnce(int socket, char* into, std::size_t maxBytes);

  // Reads until want bytes are in, the deadline passes, the wake descriptor (-1: none) is
  // raised, the peer closes (closed is set) or a read fails; returns how many bytes arrived.
  static std::size_t readFully(int socket, char* into, std::size_t want,
                               const Deadline& deadline, bool& closed,
                               int wakeDescriptor = -1);

  // Writes every byte of the pieces (the array is consumed), never raising SIGPIPE. False
  // when a write fails or makes no progress; error is then errno, or 0 for no progress.
  static bool writeAll(int socket, iovec* pieces, int count, int& error);

  // The system's text for an error number.
  static std::string errorText(int error);
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_SOCKETIO_H
