/*
 * Exercises the TCP client against a local peer: connecting, sending, reading, stopping and
 * cleaning up. Each case drives the client from one side and the peer from the other, then
 * compares the returned codes with what the recording handler and the log collected. The cases
 * separate disconnect, which ends reading but leaves sending possible, from cleanup, which closes
 * the socket and zeroes the counters. A close by the peer leaves the state connected until
 * cleanup, while a read or write error cleans up by itself. The last cases cover copies of a
 * client and the factory.
 */
#include "ConnectionTCPClient.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionFactory.h"
#include "FakeTcpPeer.h"
#include "FrameBytes.h"
#include "LogSink.h"
#include "RecordingLogHandler.h"
#include "RefusingPort.h"
#include "SilentPort.h"
#include "Waiting.h"

namespace quorvex {
namespace protocol {
namespace {

using test::FakeTcpPeer;
using Clock = std::chrono::steady_clock;

// Connect takes its timeout in seconds, while the reads below take microseconds.
constexpr int kConnectTimeoutSeconds = 5;
constexpr int kWaitMicros = 5000000;

// Records the callbacks for later checks. Reads and sends also run on other threads in these
// tests, so each access takes the mutex and the getters return copies made under it.
class RecordingDataHandler : public ConnectionDataHandler {
 public:
  void handleReceivedData(const ConnectionBase* connection, const std::string& data) override {
    std::lock_guard<std::mutex> guard(mMutex);
    mLastConnection = connection;
    mReceived.push_back(data);
  }
  void handleConnect(const ConnectionBase* connection) override {
    std::lock_guard<std::mutex> guard(mMutex);
    mLastConnection = connection;
    ++mConnects;
  }
  void handleDisconnect(const ConnectionBase* connection, ConnectionError reason) override {
    std::lock_guard<std::mutex> guard(mMutex);
    mLastConnection = connection;
    mDisconnects.push_back(reason);
  }

  std::vector<std::string> received() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mReceived;
  }
  int connects() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mConnects;
  }
  std::vector<ConnectionError> disconnects() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mDisconnects;
  }
  // The pointer serves for comparing addresses; the handler does not own the connection.
  const ConnectionBase* lastConnection() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLastConnection;
  }

 private:
  mutable std::mutex mMutex;
  std::vector<std::string> mReceived;
  int mConnects = 0;
  std::vector<ConnectionError> mDisconnects;
  const ConnectionBase* mLastConnection = nullptr;
};

// The connection is declared last and so destroyed first, while the peer, handler and log it was
// given still exist. Moving it up would also break the constructor, which needs the peer's port.
class ConnectionTCPClientTest : public ::testing::Test {
 protected:
  ConnectionTCPClientTest() : connection(&handler, "127.0.0.1", peer.port()) {
    log.registerLogHandler(LogLevelDebug, 0xffffff, &lines);
    connection.setLogInstance(&log);
  }

  // Connects to the peer and takes the connection on the peer's side.
  void connectToPeer() {
    ASSERT_EQ(connection.connect(kConnectTimeoutSeconds, false), ConnOk);
    ASSERT_TRUE(peer.accept());
  }

  // getStatistics fills both counters at once, so this helper and the next each keep one and drop
  // the other.
  long sent() {
    long received = 0, sent = 0;
    connection.getStatistics(received, sent);
    return sent;
  }
  long received() {
    long received = 0, sent = 0;
    connection.getStatistics(received, sent);
    return received;
  }

  // The descriptor the connection logged when it made its socket.
  int loggedSocket() const {
    // The searched text is 13 characters long, so the number starts at index 13, and stoi stops at
    // the first character that is not a digit. Without such a line the result is -1, which no open
    // descriptor can have.
    RecordingLogHandler::Line line;
    if (!lines.find("getSocket(): ", line)) return -1;
    return std::stoi(line.text.substr(13));
  }

  FakeTcpPeer peer;
  RecordingDataHandler handler;
  LogSink log;
  RecordingLogHandler lines;
  ConnectionTCPClient connection;
};

TEST_F(ConnectionTCPClientTest, ConnectTellsTheHandlerAndSendsGoOutWithOrWithoutALength) {
  connectToPeer();
  EXPECT_EQ(connection.state(), ConnectionBase::StateConnected);
  EXPECT_EQ(handler.connects(), 1);
  EXPECT_EQ(handler.lastConnection(), &connection);

  ASSERT_TRUE(connection.send("hello", true));
  // The prefix is 00 00 00 05, the body size in big-endian order. The length 9 is given because
  // the literal starts with zero bytes.
  EXPECT_EQ(peer.read(9), std::string("\x00\x00\x00\x05hello", 9));
  EXPECT_EQ(sent(), 5);

  ASSERT_TRUE(connection.send("abc", false));
  EXPECT_EQ(peer.read(3), "abc");
  // 5 + 3: the counter adds up body bytes, and the prefix of the first send is not among them.
  EXPECT_EQ(sent(), 8);
}

TEST_F(ConnectionTCPClientTest, AnEmptySendReturnsFalseAndWritesNothing) {
  connectToPeer();
  EXPECT_FALSE(connection.send("", true));
  EXPECT_FALSE(connection.send("", false));
  // TCP keeps the order, so a header written by one of the empty sends would reach the peer before
  // this byte.
  ASSERT_TRUE(connection.send("A", false));
  EXPECT_EQ(peer.read(1), "A");  // nothing came before it
  EXPECT_EQ(sent(), 1);
  EXPECT_TRUE(handler.disconnects().empty());
}

TEST_F(ConnectionTCPClientTest, SendingWithoutAConnectionReturnsFalse) {
  EXPECT_FALSE(connection.send("data", true));
  EXPECT_EQ(sent(), 0);
  EXPECT_TRUE(handler.disconnects().empty());
}

TEST_F(ConnectionTCPClientTest, ConnectWhileConnectedReturnsOkAndTellsNobody) {
  connectToPeer();
  EXPECT_EQ(connection.connect(kConnectTimeoutSeconds, false), ConnOk);
  EXPECT_EQ(handler.connects(), 1);
  EXPECT_TRUE(handler.disconnects().empty());
  // The short wait is spent in full when the client behaves, since no connection is expected.
  EXPECT_FALSE(peer.accept(100)) << "no second connection was opened";
}

TEST_F(ConnectionTCPClientTest, ASuccessfulConnectLogsBothEnds) {
  connectToPeer();
  RecordingLogHandler::Line line;
  ASSERT_TRUE(lines.find("connectSocket() OK: fd: ", line));
  // The level is error although the line reports a success.
  EXPECT_EQ(line.level, LogLevelError);
  EXPECT_NE(line.text.find(" Server: 127.0.0.1:" + std::to_string(peer.port())), std::string::npos)
      << line.text;
  EXPECT_NE(line.text.find(" Client:127.0.0.1:"), std::string::npos) << line.text;
  for (const auto& each : lines.lines()) EXPECT_EQ(each.area, LogAreaConnection) << each.text;
}

TEST_F(ConnectionTCPClientTest, AHostNameIsResolved) {
  // Replaces the numeric address from the fixture with a name, so connecting has to go through
  // name lookup.
  connection.setServer("localhost", peer.port());
  connectToPeer();
}

// One connect that must fail, with the code to return and the text to log.
struct FailedConnect {
  const char* name;
  std::string host;
  bool refusingPort;  // else no port at all (-1)
  ConnectionError expected;
  const char* logLine;
};

TEST_F(ConnectionTCPClientTest, AFailedConnectReturnsTheReasonAndTellsTheHandlerOnce) {
  test::RefusingPort closed;
  // The last two rows differ only in the port. Both expect ConnHostNotFound, so a missing host
  // decides the result even when the port is missing too.
  const FailedConnect cases[] = {
      {"closed port", "127.0.0.1", true, ConnRefused, "connect(): connection refused"},
      {"unresolvable host", "no-such-host.invalid", true, ConnHostNotFound,
       "connect(): host not found"},
      {"empty host", "", true, ConnHostNotFound, "connect(): host not found"},
      {"empty host, no port", "", false, ConnHostNotFound, "connect(): host not found"},
  };
  for (const FailedConnect& c : cases) {
    // Handler and log are new for each row, so the counts below belong to one attempt. They are
    // declared before the client and therefore outlive it.
    RecordingDataHandler told;
    RecordingLogHandler logged;
    LogSink sink;
    sink.registerLogHandler(LogLevelDebug, 0xffffff, &logged);
    ConnectionTCPClient client(&told, c.host, c.refusingPort ? closed.port() : -1);
    client.setLogInstance(&sink);

    EXPECT_EQ(client.connect(kConnectTimeoutSeconds, false), c.expected) << c.name;
    EXPECT_EQ(told.connects(), 0) << c.name;
    // Comparing with a vector of one element checks the reason and also that the handler was told
    // exactly once.
    EXPECT_EQ(told.disconnects(), std::vector<ConnectionError>{c.expected}) << c.name;
    RecordingLogHandler::Line line;
    ASSERT_TRUE(logged.find(c.logLine, line)) << c.name;
    EXPECT_EQ(line.level, LogLevelError) << c.name;
    // A failed attempt stays "connecting" until cleanup.
    EXPECT_EQ(client.state(), ConnectionBase::StateConnecting) << c.name;
    client.cleanup();
    EXPECT_EQ(client.state(), ConnectionBase::StateDisconnected) << c.name;
  }
}

TEST_F(ConnectionTCPClientTest, AConnectThatIsNeverAnsweredTimesOut) {
  test::SilentPort silent;
  connection.setServer("127.0.0.1", silent.port());
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(connection.connect(1, false), ConnTimeout);
  // The timeout is one second; the three extra seconds allow for a slow machine and still catch a
  // connect that ignores its timeout.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(handler.disconnects(), std::vector<ConnectionError>{ConnTimeout});
  RecordingLogHandler::Line line;
  EXPECT_TRUE(lines.find("connect(): connect timeout", line));
}

TEST_F(ConnectionTCPClientTest, OnlyAQuietConnectMayDoWithoutAHandler) {
  ConnectionTCPClient bare("127.0.0.1", peer.port());
  // Without a handler a connect that is not quiet is refused before it starts: the state stays
  // disconnected instead of moving to connecting.
  EXPECT_EQ(bare.connect(kConnectTimeoutSeconds, false), ConnNoConnection);
  EXPECT_EQ(bare.state(), ConnectionBase::StateDisconnected);
  EXPECT_EQ(bare.connect(kConnectTimeoutSeconds, true), ConnOk);
  EXPECT_TRUE(peer.accept());

  test::RefusingPort closed;
  // Needed before the next attempt: a connect on a client that is still connected returns ConnOk
  // at once and would hide the refusal.
  bare.cleanup();
  bare.setServer("127.0.0.1", closed.port());
  EXPECT_EQ(bare.connect(kConnectTimeoutSeconds, true), ConnRefused);
}

TEST_F(ConnectionTCPClientTest, RecvWithNoDataReturnsWithoutCallingTheHandler) {
  connectToPeer();
  // A wait that runs out with nothing to read counts as ConnOk, so the return code alone does not
  // say that data came.
  EXPECT_EQ(connection.recv(20000), ConnOk);
  EXPECT_TRUE(handler.received().empty());
  EXPECT_TRUE(handler.disconnects().empty());
}

TEST_F(ConnectionTCPClientTest, RecvHandsWhatArrivedToTheHandler) {
  connectToPeer();
  // A zero byte and 0xff show that the data is handled as raw bytes, neither cut at the zero nor
  // changed.
  const std::string bytes("a\0b\xff", 4);
  ASSERT_TRUE(peer.write(bytes));
  EXPECT_EQ(connection.recv(kWaitMicros), ConnOk);
  EXPECT_EQ(handler.received(), std::vector<std::string>{bytes});
  EXPECT_EQ(handler.lastConnection(), &connection);
  EXPECT_EQ(received(), 4);
}

TEST_F(ConnectionTCPClientTest, OneRecvReadsAtMostTheBufferSize) {
  connectToPeer();
  ASSERT_TRUE(peer.write(std::string(3 * ConnectionTCPBase::kBufferSize, 'z')));
  // Let everything arrive first, so the size of a read is the client's own limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(connection.recv(kWaitMicros), ConnOk);
  // One call to recv gives one call to the handler, with one buffer of the three that were sent.
  ASSERT_EQ(handler.received().size(), 1u);
  EXPECT_EQ(handler.received()[0].size(), static_cast<size_t>(ConnectionTCPBase::kBufferSize));
}

TEST_F(ConnectionTCPClientTest, ThePeerClosingGivesStreamClosedAndKeepsTheSocketUntilCleanup) {
  connectToPeer();
  peer.close();
  EXPECT_EQ(connection.recv(kWaitMicros), ConnStreamClosed);
  EXPECT_EQ(handler.disconnects(), std::vector<ConnectionError>{ConnStreamClosed});
  // The handler has been told, but the client still counts as connected. The owner has to call
  // cleanup to release the socket.
  EXPECT_EQ(connection.state(), ConnectionBase::StateConnected);
  connection.cleanup();
  EXPECT_EQ(connection.state(), ConnectionBase::StateDisconnected);
  EXPECT_EQ(connection.recv(0), ConnNoConnection);
}

TEST_F(ConnectionTCPClientTest, AReadErrorCleansUpAndReportsANetworkIssue) {
  connectToPeer();
  // A reset makes the read fail with an error, where a normal close would end the stream.
  peer.reset();
  EXPECT_EQ(connection.recv(kWaitMicros), ConnNetworkIssue);
  EXPECT_EQ(handler.disconnects(), std::vector<ConnectionError>{ConnNetworkIssue});
  // No cleanup call was needed here, in contrast to a normal close by the peer.
  EXPECT_EQ(connection.state(), ConnectionBase::StateDisconnected);
  RecordingLogHandler::Line line;
  EXPECT_TRUE(lines.find("recv(): recv() failed. errno: ", line));
}

TEST_F(ConnectionTCPClientTest, AfterDisconnectRecvReturnsAtOnceButSendStillWorks) {
  connectToPeer();
  connection.disconnect();
  const Clock::time_point start = Clock::now();
  // The wait allowed is five seconds, so finishing both calls within one second shows that neither
  // of them waited.
  EXPECT_EQ(connection.recv(kWaitMicros), ConnNoConnection);
  EXPECT_EQ(connection.receive(), ConnNoConnection);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(handler.disconnects().empty());

  // disconnect stops the reading side only; the socket stays open for sending until cleanup.
  ASSERT_TRUE(connection.send("still", false));
  EXPECT_EQ(peer.read(5), "still");
}

// A stop from another thread ends a read that is waiting at once, not when its wait (a
// second for each step of the receive loop) runs out. Each reader first takes what the peer
// sent with one call of its own kind, so that the next call is the one waiting when the stop
// comes.
TEST_F(ConnectionTCPClientTest, DisconnectOrCleanupFromAnotherThreadEndsAWaitingReadAtOnce) {
  // Far below the receive loop's one-second step, and generous for a loaded machine.
  constexpr auto kPromptly = std::chrono::milliseconds(300);
  using Read = std::function<int(ConnectionTCPClient&)>;
  const Read recvOnce = [](ConnectionTCPClient& c) { return c.recv(kWaitMicros); };
  // The reply is dropped because only the result code matters to this test.
  const Read syncRecvOnce = [](ConnectionTCPClient& c) {
    std::string reply;
    return c.sync_recv(reply, kWaitMicros);
  };
  // takeEarly must return after one read, so the loop row uses a single recv for it: receive()
  // goes on until the connection ends. The sync_recv row needs a length prefix, because that call
  // takes whole replies.
  const struct {
    const char* name;
    std::string early;  // what the peer sends before the stop
    Read takeEarly;
    Read wait;
  } readers[] = {
      {"the receive loop", "early", recvOnce,
       [](ConnectionTCPClient& c) { return c.receive(); }},
      {"recv", "early", recvOnce, recvOnce},
      {"sync_recv", test::lengthPrefix(5) + "early", syncRecvOnce, syncRecvOnce},
  };
  // Pointers to the two stopping methods, so that every reader is tried with each: 3 * 2 = 6
  // rounds on the same connection object.
  const struct {
    const char* name;
    void (ConnectionTCPClient::*stop)();
  } stoppers[] = {{"disconnect", &ConnectionTCPClient::disconnect},
                  {"cleanup", &ConnectionTCPClient::cleanup}};
  for (const auto& reader : readers) {
    for (const auto& stopper : stoppers) {
      SCOPED_TRACE(std::string(reader.name) + ", " + stopper.name);
      connectToPeer();
      ASSERT_TRUE(peer.write(reader.early));
      // -1 means that the call has not returned yet.
      std::atomic<int> early{-1};
      std::atomic<int> result{-1};
      std::thread thread([&] {
        early = reader.takeEarly(connection);
        result = reader.wait(connection);
      });
      // The outcome is kept and asserted after the join. A failing ASSERT returns from the test at
      // once, and destroying a thread that was not joined would end the whole process.
      const bool tookTheEarlyBytes = test::eventually([&] { return early != -1; });
      // The clock starts once the early bytes are taken, so it measures the stop and the end of
      // the reader, not the setup.
      const Clock::time_point start = Clock::now();
      (connection.*stopper.stop)();
      thread.join();
      const auto tookMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      ASSERT_TRUE(tookTheEarlyBytes);
      EXPECT_LT(tookMs, kPromptly.count()) << "milliseconds";
      EXPECT_EQ(early, ConnOk);
      EXPECT_EQ(result, ConnNoConnection);
      // disconnect leaves the socket open, so this closes it and the next round can connect anew.
      connection.cleanup();
    }
  }
}

TEST_F(ConnectionTCPClientTest, AfterAStopANewConnectionReadsAndWaitsAsBefore) {
  connectToPeer();
  connection.disconnect();
  // Without the cleanup the client would still hold its old socket, and the next connect would not
  // open a new one.
  connection.cleanup();
  connectToPeer();
  // The earlier stop is gone: a short wait with nothing to read runs out, then data comes.
  EXPECT_EQ(connection.recv(20000), ConnOk);
  EXPECT_TRUE(handler.received().empty());
  ASSERT_TRUE(peer.write("again"));
  EXPECT_EQ(connection.recv(kWaitMicros), ConnOk);
  EXPECT_EQ(handler.received(), std::vector<std::string>{"again"});
}

TEST_F(ConnectionTCPClientTest, TheReceiveLoopEndsWithThePeersClose) {
  connectToPeer();
  peer.close();
  // The loop passes on the code of the read that ended it.
  EXPECT_EQ(connection.receive(), ConnStreamClosed);
}

TEST_F(ConnectionTCPClientTest, ASendAfterThePeerResetFailsWithoutKillingTheProcess) {
  connectToPeer();
  peer.reset();
  // Gives the reset time to reach the client, so that the send meets a connection already broken.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(connection.send("after reset", true));
  // A failed send tells the handler once and cleans up by itself, which is why the later send
  // merely returns false.
  EXPECT_EQ(handler.disconnects(), std::vector<ConnectionError>{ConnNetworkIssue});
  EXPECT_EQ(connection.state(), ConnectionBase::StateDisconnected);
  RecordingLogHandler::Line line;
  EXPECT_TRUE(lines.find("ConnectionTCPBase::send m_socket: ", line));
  EXPECT_TRUE(lines.find("send(): send() failed. errno: ", line));
  EXPECT_FALSE(connection.send("again", false));
}

TEST_F(ConnectionTCPClientTest, AWriteIntoABrokenPipeRaisesNoSignal) {
  connectToPeer();
  // The descriptor comes from the log, because the test has to query the client's own socket.
  const int socket = loggedSocket();
  ASSERT_GE(socket, 0);
  peer.reset();
  // Someone else (a reader on another thread, say) already collected the reset, so the next
  // write meets a closed pipe: the case that would raise SIGPIPE.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  int pending = 0;
  while (pending == 0 && Clock::now() < deadline) {
    socklen_t length = sizeof pending;
    // Reading SO_ERROR also clears it. That is the point of the loop: with the reset collected,
    // the next write fails as a broken pipe and not with the stored error.
    ASSERT_EQ(getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length), 0);
    if (pending == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Tells a reset that never came within the five seconds from a failure of the send itself.
  ASSERT_NE(pending, 0);
  EXPECT_FALSE(connection.send("into the void", true));
  EXPECT_EQ(handler.disconnects(), std::vector<ConnectionError>{ConnNetworkIssue});
}

TEST_F(ConnectionTCPClientTest, CleanupZeroesTheCounters) {
  connectToPeer();
  ASSERT_TRUE(connection.send("12345", true));
  ASSERT_TRUE(peer.write("xyz"));
  ASSERT_EQ(connection.recv(kWaitMicros), ConnOk);
  // 5 leaves out the length prefix of the send, and 3 is what recv read.
  EXPECT_EQ(sent(), 5);
  EXPECT_EQ(received(), 3);
  connection.cleanup();
  EXPECT_EQ(sent(), 0);
  EXPECT_EQ(received(), 0);
  EXPECT_TRUE(peer.clientClosed());
}

TEST_F(ConnectionTCPClientTest, SendsFromManyThreadsNeverInterleave) {
  connectToPeer();
  // 6 * 40 = 240 frames of 3004 bytes each, prefix included, so the threads have many chances to
  // cut into each other's writes.
  constexpr int kThreads = 6;
  constexpr int kFramesEach = 40;
  constexpr size_t kBody = 3000;
  std::vector<std::string> bodies;
  // The peer has to read while the senders run; otherwise full socket buffers could block them for
  // good. Only this reader fills the list of bodies, and the test looks at it after the join, so
  // it needs no lock.
  peer.serve([&](FakeTcpPeer& far) {
    for (int i = 0; i < kThreads * kFramesEach; ++i) {
      const std::string header = far.read(4);
      // A short header means the stream ended. The missing bodies then show up in the count below.
      if (header.size() != 4) return;
      // The casts prevent sign extension. 3000 arrives as 00 00 0b b8, which gives 11 * 256 + 184;
      // as a signed char 0xb8 would be -72 and spoil the sum.
      const size_t size = (static_cast<unsigned char>(header[0]) << 24) |
                          (static_cast<unsigned char>(header[1]) << 16) |
                          (static_cast<unsigned char>(header[2]) << 8) |
                          static_cast<unsigned char>(header[3]);
      bodies.push_back(far.read(size));
    }
  });
  std::vector<std::thread> senders;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      // Each thread repeats a letter of its own, so a body that mixes two letters reveals an
      // interleaved write.
      const std::string body(kBody, static_cast<char>('a' + t));
      for (int i = 0; i < kFramesEach; ++i) {
        if (!connection.send(body, true)) ++failures;
      }
    });
  }
  // All sends are finished before the peer is joined, and both joins come before the results are
  // read.
  for (auto& sender : senders) sender.join();
  peer.join();
  EXPECT_EQ(failures, 0);
  ASSERT_EQ(bodies.size(), static_cast<size_t>(kThreads * kFramesEach));
  for (const std::string& body : bodies) {
    ASSERT_EQ(body.size(), kBody);
    EXPECT_EQ(body, std::string(kBody, body[0]));
  }
}

TEST_F(ConnectionTCPClientTest, NewInstanceKeepsHandlerHostAndPortButNotTheLog) {
  std::unique_ptr<ConnectionBase> copy = connection.newInstance();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->state(), ConnectionBase::StateDisconnected);
  // Taken before the copy connects. A connect with this log attached would add lines, so an
  // unchanged count shows that the copy has no log.
  const size_t linesBefore = lines.lines().size();
  EXPECT_EQ(copy->connect(kConnectTimeoutSeconds, false), ConnOk);
  EXPECT_TRUE(peer.accept());
  // The original never connected, so this one call comes from the copy and shows that it kept the
  // handler.
  EXPECT_EQ(handler.connects(), 1);
  EXPECT_EQ(handler.lastConnection(), copy.get());
  EXPECT_EQ(lines.lines().size(), linesBefore);
}

TEST(ConnectionFactoryTest, MakesAnUnconnectedTcpClientWithoutHandlerOrLog) {
  std::unique_ptr<ConnectionBase> made = ConnectionFactory::getConnection(ConnectionTypeTCPClient);
  ASSERT_TRUE(made);
  EXPECT_NE(dynamic_cast<ConnectionTCPClient*>(made.get()), nullptr);
  EXPECT_EQ(made->state(), ConnectionBase::StateDisconnected);
  // The refusal shows that no handler is set, since a connect that is not quiet requires one.
  EXPECT_EQ(made->connect(kConnectTimeoutSeconds, false), ConnNoConnection);

  // A type the factory does not know gives a null pointer, so callers must check the result.
  EXPECT_EQ(ConnectionFactory::getConnection(static_cast<ConnectionType>(1)), nullptr);
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
