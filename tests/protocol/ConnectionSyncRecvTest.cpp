// The one-shot request and reply of a server-list resolver: a quiet connect, a send with a
// length prefix and sync_recv of one length-prefixed reply.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ConnectionTCPClient.h"
#include "FakeTcpPeer.h"
#include "FrameBytes.h"

namespace quorvex {
namespace protocol {
namespace {

using test::FakeTcpPeer;
using test::lengthPrefix;

// Five seconds, an upper bound for reads that are expected to succeed; they return as soon as the
// reply is there.
constexpr int kWaitMicros = 5000000;

// The peer is declared before the connection because the constructor needs its port, and members
// are initialized in declaration order.
class ConnectionSyncRecvTest : public ::testing::Test {
 protected:
  ConnectionSyncRecvTest() : connection("127.0.0.1", peer.port()) {}

  void connectToPeer() {
    ASSERT_EQ(connection.connect(5, true), ConnOk);
    ASSERT_TRUE(peer.accept());
  }

  FakeTcpPeer peer;
  ConnectionTCPClient connection;
};

TEST_F(ConnectionSyncRecvTest, AReplyInTwoPiecesArrivesWhole) {
  connectToPeer();
  ASSERT_TRUE(connection.send("{\"query\":1}", true));
  // 15 bytes are the 4 of the prefix and the 11 of the body.
  EXPECT_EQ(peer.read(15), lengthPrefix(11) + "{\"query\":1}");

  const std::string body = "{\"hosts\":[\"one\",\"two\"]}";
  peer.serve([&](FakeTcpPeer& far) {
    // The first piece holds the prefix and five bytes of the body, so the receiver knows the full
    // length but has to read again.
    far.write(lengthPrefix(static_cast<uint32_t>(body.size())) + body.substr(0, 5));
    // Long enough that the first piece is read on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    far.write(body.substr(5));
  });
  std::string reply;
  EXPECT_EQ(connection.sync_recv(reply, kWaitMicros), ConnOk);
  EXPECT_EQ(reply, body);
  long received = 0, sent = 0;
  connection.getStatistics(received, sent);
  EXPECT_EQ(received, static_cast<long>(body.size()));
  // The counters leave out the four prefix bytes: 11 for the request, though 15 went over the
  // wire.
  EXPECT_EQ(sent, 11);
}

TEST_F(ConnectionSyncRecvTest, ZeroBytesInsideTheReplyAreKept) {
  connectToPeer();
  // The explicit length keeps the zeros; without it the string would end after the first letter.
  const std::string body("a\0b\0", 4);
  ASSERT_TRUE(peer.write(lengthPrefix(4) + body));
  std::string reply;
  EXPECT_EQ(connection.sync_recv(reply, kWaitMicros), ConnOk);
  EXPECT_EQ(reply, body);
}

TEST_F(ConnectionSyncRecvTest, AReplyOfExactlyTheBufferSizeIsAccepted) {
  connectToPeer();
  // The limit is inclusive; one byte more is refused in the table below.
  const std::string body(ConnectionTCPBase::kBufferSize, 'k');
  ASSERT_TRUE(peer.write(lengthPrefix(static_cast<uint32_t>(body.size())) + body));
  std::string reply;
  EXPECT_EQ(connection.sync_recv(reply, kWaitMicros), ConnOk);
  EXPECT_EQ(reply, body);
}

// One reply the client must refuse. With thenClose the peer hangs up after writing, so the missing
// bytes can never arrive.
struct Refused {
  const char* name;
  std::string bytes;
  bool thenClose;
  ConnectionError expected;
};

TEST_F(ConnectionSyncRecvTest, RepliesThatCannotBeTakenAreRefusedAndTheReplyIsLeftAlone) {
  // A length of 0xffffffff would be -1 as a signed 32-bit number and so pass a plain upper-limit
  // check. The zero-length row expects the close to be reported, not ConnNoConnection.
  const Refused cases[] = {
      {"longer than the buffer",
       lengthPrefix(ConnectionTCPBase::kBufferSize + 1) +
           std::string(ConnectionTCPBase::kBufferSize + 1, 'x'),
       false, ConnNoConnection},
      {"absurd length", lengthPrefix(0xffffffffu) + "tiny", false, ConnNoConnection},
      {"short header", std::string("\x00\x00", 2), true, ConnNoConnection},
      {"body cut short", lengthPrefix(10) + "12345", true, ConnNoConnection},
      {"empty reply, then closed", lengthPrefix(0), true, ConnStreamClosed},
  };
  for (const Refused& c : cases) {
    // Each row gets a new client, so no state left by a refused reply reaches the next one.
    ConnectionTCPClient client("127.0.0.1", peer.port());
    ASSERT_EQ(client.connect(5, true), ConnOk) << c.name;
    ASSERT_TRUE(peer.accept()) << c.name;
    ASSERT_TRUE(peer.write(c.bytes)) << c.name;
    if (c.thenClose) peer.close();
    std::string reply = "untouched";
    EXPECT_EQ(client.sync_recv(reply, kWaitMicros), c.expected) << c.name;
    EXPECT_EQ(reply, "untouched") << c.name;
  }
}

TEST_F(ConnectionSyncRecvTest, NothingInTimeReturnsOkWithTheReplyUntouched) {
  connectToPeer();
  std::string reply = "untouched";
  // Silence is no error here: the result is ConnOk, and only the unchanged reply shows that
  // nothing came.
  EXPECT_EQ(connection.sync_recv(reply, 20000), ConnOk);
  EXPECT_EQ(reply, "untouched");
}

TEST_F(ConnectionSyncRecvTest, AHeaderWithoutItsBodyInTimeIsRefused) {
  connectToPeer();
  ASSERT_TRUE(peer.write(lengthPrefix(100) + "partial"));
  std::string reply = "untouched";
  // Once a header has arrived, running out of time is an error: 100 bytes were announced and 7
  // came.
  EXPECT_EQ(connection.sync_recv(reply, 100000), ConnNoConnection);
  EXPECT_EQ(reply, "untouched");
}

TEST_F(ConnectionSyncRecvTest, WithoutAnOpenConnectionNothingIsRead) {
  std::string reply = "untouched";
  EXPECT_EQ(connection.sync_recv(reply, 1000), ConnNoConnection);
  connectToPeer();
  // The reply is sent before the disconnect, so the refusal holds even with a whole reply on its
  // way.
  ASSERT_TRUE(peer.write(lengthPrefix(2) + "ok"));
  connection.disconnect();
  EXPECT_EQ(connection.sync_recv(reply, 1000), ConnNoConnection);
  EXPECT_EQ(reply, "untouched");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
