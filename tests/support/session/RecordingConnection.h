// The connection maker that session tests hand to the chat client (Settings::connectionMaker):
// every connection it makes wraps the protocol layer's real TCP connection and writes what
// the chat client asks of it into a shared ConnectionJournal, which also lets a test fail a
// connect with a chosen reason, hold connects at a gate, or pause one receive step.
//
//   auto journal = std::make_shared<test::ConnectionJournal>();
//   settings.connectionMaker = journal->maker();
//   ... log in ...
//   EXPECT_EQ(journal->connectTimeouts(), std::vector<int>{10});
//
// Threads: the journal is safe from any thread; its waits are bounded (test::kLongEnough).
// The connection itself is used as the chat client uses any connection.
#ifndef QUORVEX_TESTS_SESSION_RECORDINGCONNECTION_H
#define QUORVEX_TESTS_SESSION_RECORDINGCONNECTION_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChatClient.h"
#include "ConnectionBase.h"
#include "ConnectionDataHandler.h"
#include "ProtocolEnums.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

class ConnectionJournal : public std::enable_shared_from_this<ConnectionJournal> {
 public:
  // Connections that write into this journal.
  protocol::ChatClient::ConnectionMaker maker();

  // --- What a test makes the connections do ---
  // Every later connect fails with the reason (reported to the chat client as a real
  // failure is); ConnOk lets connects through again.
  void failConnectsWith(protocol::ConnectionError reason);
  // Every later send fails as a socket that refuses the write does: the connection closes
  // and the chat client hears the reason; ConnOk lets sends through again.
  void failSendsWith(protocol::ConnectionError reason);
  // Later connects wait at the gate before they connect (null: no more waiting).
  void holdConnectsAt(std::shared_ptr<Gate> gate);
  // The next send (one only) waits at the gate before it writes, on the thread that sends.
  void holdNextSendAt(std::shared_ptr<Gate> gate);
  // The next receive step waits until resumeReceiving(), before it reads.
  void pauseNextReceive();
  void resumeReceiving();
  // From now on (or no longer) each send returns only once received data has been handed to
  // the chat client after it (bounded): the server's answer to a frame is dispatched before
  // its sender goes on.
  void holdSendsUntilAnswered(bool hold);

  // --- What the connections were asked ---
  std::vector<int> connectTimeouts() const;
  std::size_t connectCount() const;
  std::size_t receiveCount() const;
  std::size_t disconnectCount() const;
  // Bounded waits; true when the condition held in time.
  bool waitForConnects(std::size_t count,
                       std::chrono::milliseconds timeout = kLongEnough) const;
  // A connect has arrived and waits at the gate of holdConnectsAt.
  bool waitForHeldConnect() const;
  // A receive step paused by pauseNextReceive has begun.
  bool waitForPausedReceive() const;
  // A send waits at the gate of holdNextSendAt.
  bool waitForHeldSend() const;
  bool waitForDisconnects(std::size_t count) const;

  // --- For the connections ---
  // Records the connect; the reason it must fail with (ConnOk: connect), after any hold.
  protocol::ConnectionError enterConnect(int timeout);
  // The reason a send must fail with (ConnOk: send).
  protocol::ConnectionError sendFailure() const;
  // Before a send: the wait at the gate of holdNextSendAt.
  void enterSend();
  void enterReceive();
  void recordDisconnect();
  // Around a send: the deliveries so far, and the hold after the send.
  std::size_t deliveriesBeforeSend() const;
  void holdAfterSend(std::size_t deliveriesBefore);
  void recordDelivery();

 private:
  template <class Predicate>
  bool waitUntil(Predicate predicate,
                 std::chrono::milliseconds timeout = kLongEnough) const;

  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  protocol::ConnectionError mFailure = protocol::ConnOk;
  protocol::ConnectionError mSendFailure = protocol::ConnOk;
  std::shared_ptr<Gate> mConnectGate;
  bool mConnectHeld = false;
  std::shared_ptr<Gate> mSendGate;
  bool mSendHeld = false;
  bool mPauseArmed = false;
  bool mPaused = false;
  std::vector<int> mConnectTimeouts;
  std::size_t mReceives = 0;
  std::size_t mDisconnects = 0;
  bool mHoldSends = false;
  std::size_t mDeliveries = 0;
};

// One wrapped connection; its inner connection reports to it, and it reports on to the chat
// client as if it were the connection itself.
class RecordingConnection : public protocol::ConnectionBase,
                            public protocol::ConnectionDataHandler {
 public:
  explicit RecordingConnection(std::shared_ptr<ConnectionJournal> journal);
  ~RecordingConnection() override;

  protocol::ConnectionError connect(int timeout, bool quiet) override;
  protocol::ConnectionError recv(int timeout) override;
  bool send(const std::string& data, bool withLength) override;
  protocol::ConnectionError receive() override;
  void disconnect() override;
  void cleanup() override;
  void getStatistics(long& received, long& sent) override;
  std::unique_ptr<protocol::ConnectionBase> newInstance() const override;

  void handleReceivedData(const protocol::ConnectionBase* connection,
                          const std::string& data) override;
  void handleConnect(const protocol::ConnectionBase* connection) override;
  void handleDisconnect(const protocol::ConnectionBase* connection,
                        protocol::ConnectionError reason) override;

 private:
  // The chat client reads the wrapper's state: it follows the inner connection's. The read
  // and the copy are one step, so a receive step that read "connected" just before another
  // thread closed the connection cannot write that over the closed state.
  void mirrorState();

  std::shared_ptr<ConnectionJournal> mJournal;
  std::unique_ptr<protocol::ConnectionBase> mInner;
  std::mutex mMirrorLock;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_RECORDINGCONNECTION_H
