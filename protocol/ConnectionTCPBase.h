// The socket half of a TCP connection: sending, the receive loop, stopping, cleaning up and
// the byte counters. ConnectionTCPClient adds connecting and reading.
//
// Threads: any thread may send while another sits in recv. Sends are serialised by the send
// lock, reads by the receive lock, so frames from different senders never interleave on the
// wire. connect and cleanup take the receive lock, then the send lock; connect holds both for
// the whole attempt. recv and sync_recv hold the receive lock while they wait, so
// disconnect() and cleanup() from another thread wait for them to return; both raise the
// stop flag and a wake-up descriptor that every read wait polls beside the socket first, so
// a waiting read, and with it a receive loop, ends at once (ConnNoConnection) instead of at
// the end of its wait. The data handler is always called with no lock held. getStatistics
// and state may be read from any thread.
//
// A write never raises SIGPIPE (every send passes MSG_NOSIGNAL) and the host process's
// signal handling is left alone. A write that fails, makes no progress, or stalls for
// kSendTimeoutSeconds counts as a broken connection: the connection is cleaned up and the
// data handler hears ConnNetworkIssue.
#ifndef QUORVEX_PROTOCOL_CONNECTIONTCPBASE_H
#define QUORVEX_PROTOCOL_CONNECTIONTCPBASE_H

#include <atomic>
#include <string>
#include <vector>

#include "ConnectionBase.h"
#include "Mutex.h"
#include "SocketIO.h"
#include "WakeSignal.h"

namespace quorvex {
namespace protocol {

class ConnectionTCPBase : public ConnectionBase {
 public:
  // Bytes read by one recv at most, and the largest reply sync_recv accepts.
  static constexpr int kBufferSize = 8192;
  // A send that cannot hand a single byte to the system for this long gives up.
  static constexpr int kSendTimeoutSeconds = 5;

  ConnectionTCPBase(ConnectionDataHandler* handler, const std::string& host, int port);
  // Runs cleanup().
  ~ConnectionTCPBase() override;

  // False, writing nothing, for empty data or when not connected. A failed write cleans the
  // connection up and tells the data handler ConnNetworkIssue before returning false.
  // Works after disconnect() until cleanup().
  bool send(const std::string& data, bool withLength) override;
  ConnectionError receive() override;
  void disconnect() override;
  void cleanup() override;
  // Counters since the last cleanup; bytes sent count the data, not the length prefix.
  void getStatistics(long& received, long& sent) override;

  // True when the socket becomes readable within timeout microseconds (-1: no limit);
  // false at once when stopped.
  bool dataAvailable(int timeout);

 protected:
  // Waits for the socket to become readable; WaitWoken when the connection is stopped
  // before or during the wait. Under the receive lock.
  SocketIO::WaitResult waitReadable(const SocketIO::Deadline& deadline);
  // Lowers the stop flag for a new connection, with any wake-up an earlier stop left.
  // Under both locks.
  void clearStop();

  // A stream socket for one resolved address, or -4.
  int createSocket(int family, int type, int protocol);
  void closeSocket(int socket);

  util::Mutex mSendLock;
  util::Mutex mReceiveLock;
  // kBufferSize bytes and one more for the zero byte after what was read.
  std::vector<char> mBuffer;
  // A descriptor, -1 when there is none, or the failure value (-4, -5, -6) of the last
  // connect until the next one. Written under both locks, read under either.
  int mSocket = -1;
  std::atomic<long> mBytesReceived{0};
  std::atomic<long> mBytesSent{0};
  // Set at construction, by disconnect() and cleanup(); cleared by a successful connect.
  std::atomic<bool> mStop{true};
  // Raised after mStop by every stop, so that a read wait on another thread sees both.
  WakeSignal mWake;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONNECTIONTCPBASE_H
