// The far end of one TCP connection for tests: listens on 127.0.0.1 on a port of the
// system's choice, accepts one client at a time, reads and writes exact bytes, and ends the
// stream politely (close) or abruptly (reset). It knows no protocol: a test builds the bytes
// it expects and answers with by hand.
//
// Every wait is bounded (kDefaultWaitMs unless given). The calls are meant for one thread
// at a time: either the test's own thread, or the script handed to serve(), which runs on a
// thread of its own while the test drives the client (for a client call that blocks until
// the peer answers). The destructor waits for that script, then closes everything.
#ifndef QUORVEX_TESTS_FAKETCPPEER_H
#define QUORVEX_TESTS_FAKETCPPEER_H

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace quorvex {
namespace test {

class FakeTcpPeer {
 public:
  static constexpr int kDefaultWaitMs = 5000;

  // Throws std::runtime_error when no listening socket can be made.
  FakeTcpPeer();
  ~FakeTcpPeer();
  FakeTcpPeer(const FakeTcpPeer&) = delete;
  FakeTcpPeer& operator=(const FakeTcpPeer&) = delete;

  int port() const { return mPort; }

  // Takes the next client waiting (closing the one held before); false when none came.
  bool accept(int timeoutMs = kDefaultWaitMs);
  // Exactly count bytes, or fewer when the client closed or the time ran out.
  std::string read(std::size_t count, int timeoutMs = kDefaultWaitMs);
  // Whatever arrives within the time, up to maxBytes; empty when nothing came.
  std::string readAvailable(int timeoutMs, std::size_t maxBytes = 65536);
  // True when the client ended its stream (or reset it) within the time; data still
  // unread is skipped.
  bool clientClosed(int timeoutMs = kDefaultWaitMs);
  // All of the bytes; false when the connection broke first.
  bool write(const std::string& bytes);
  // Ends the stream with a FIN; the client reads the end after any bytes written.
  void close();
  // Ends the stream with a RST: the client's next read or write fails.
  void reset();
  // Stops accepting: later clients are refused.
  void stopListening();

  // Runs script(*this) on a thread of its own; join() or the destructor waits for it.
  void serve(std::function<void(FakeTcpPeer&)> script);
  void join();

 private:
  int mPort = 0;  // before the socket: the socket's initialiser fills it
  int mListener = -1;
  int mClient = -1;
  std::thread mScript;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKETCPPEER_H
