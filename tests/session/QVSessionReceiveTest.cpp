// The receive loop and the keep-alive: a ping waits for its pong, however often the session
// reconnects only one chain of receive steps reads, and a connection that closes while its
// first login message is written leaves no chain behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

class QVSessionReceiveTest : public SessionFixture {
 protected:
  std::size_t unreadFrames() const {
    std::size_t count = 0;
    for (const ReceivedFrame& frame : server.frames()) count += frame.unread ? 1 : 0;
    return count;
  }
};

TEST_F(QVSessionReceiveTest, APingWaitsForItsPong) {
  logIn();
  const int pongsBefore = listener.pongs();
  EXPECT_TRUE(session->sendPing(true, 3000));
  EXPECT_TRUE(listener.waitForPongs(pongsBefore + 1));
  // Without waiting, a written ping is enough.
  EXPECT_TRUE(session->sendPing(false, 0));
}

TEST_F(QVSessionReceiveTest, APingThatIsNotAnsweredFailsWithItsLine) {
  logIn();
  server.setScript(0, ConnectionScript().afterUnreadAnswers(answer::silence()));
  const std::size_t before = unreadFrames();
  EXPECT_FALSE(session->sendPing(true, 300));
  EXPECT_TRUE(log.contains("pong is not received after timeout : 300"));
  EXPECT_TRUE(server.waitUntil([&](const std::vector<ReceivedFrame>&) {
    return unreadFrames() == before + 1;
  }));
}

TEST_F(QVSessionReceiveTest, APingWaitWithoutALimitOfItsOwnEndsAtTheBound) {
  QVSessionManager::Settings settings = testSettings();
  settings.unlimitedConnectWait = std::chrono::milliseconds(300);
  restartSession(settings);
  logIn();
  server.setScript(0, ConnectionScript().afterUnreadAnswers(answer::silence()));
  EXPECT_FALSE(session->sendPing(true, 0));
  EXPECT_TRUE(log.contains("pong is not received after timeout : 300"));
}

TEST_F(QVSessionReceiveTest, NoPingIsSentWithoutAConnection) {
  EXPECT_FALSE(session->sendPing(true, 3000));
  logIn();
  session->logout();
  ASSERT_TRUE(server.waitForClientClose(0));
  ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  const std::size_t before = server.frameCount();
  EXPECT_FALSE(session->sendPing(true, 3000));
  session->sendPing();
  EXPECT_EQ(server.frameCount(), before);
}

TEST_F(QVSessionReceiveTest, AfterReconnectsOneReceiveChainReads) {
  logIn();
  for (int round = 1; round <= 3; ++round) {
    session->reconnect();
    ASSERT_TRUE(listener.waitForConnects(1 + round));
    ASSERT_TRUE(server.waitForConnections(1 + round));
  }
  ASSERT_TRUE(session->isConnected());
  // Hold one receive step, queue a disconnect behind it, let the step go: with one chain the
  // disconnect is the next task, and nothing reads before it.
  journal->pauseNextReceive();
  ASSERT_TRUE(journal->waitForPausedReceive());
  const std::size_t receives = journal->receiveCount();
  session->disconnect();
  journal->resumeReceiving();
  ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  ASSERT_TRUE(server.waitForClientClose(3));
  EXPECT_EQ(journal->receiveCount(), receives);
  // Every reconnect after the first connect waited 5 s at most.
  EXPECT_EQ(journal->connectTimeouts(), (std::vector<int>{10, 5, 5, 5}));
}

TEST_F(QVSessionReceiveTest, AFirstLoginThatCannotBeWrittenFailsTheConnectAndNothingSpins) {
  answerTokens();
  journal->failSendsWith(protocol::ConnNetworkIssue);
  const auto result = session->login(kUser, kPassword, QVSessionManager::PASSWORD);
  // A network issue's code, from the disconnect the failed write reported.
  EXPECT_EQ(result->mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  // The login's wait ends with the disconnect, inside the connect.
  EXPECT_TRUE(eventually([&] { return log.contains("Calling connect result: 0"); }));
  EXPECT_TRUE(session->isLogout());
  EXPECT_EQ(session->connectState(), 0);
  // A chain left reading a closed connection would take a step after step at once; the
  // session reads in steps of 50 ms.
  const uint64_t steps = session->receiveStepCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(session->receiveStepCount(), steps);

  journal->failSendsWith(protocol::ConnOk);
  logIn();
  EXPECT_TRUE(session->isConnected());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
