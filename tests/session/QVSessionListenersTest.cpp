// Listeners, state changes and the waits for the connection: who hears what, once, and
// when a waiter is let go.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

// Checks what listeners and waiting threads are told when connects, logouts and failures meet in a
// chosen order. The order is forced, not hoped for: a gate holds the connect, a pause holds the
// receive step, and waiters run on their own thread until the session counts them. Only then does
// the test log out, report a state change or destroy the session. drainCallbacks lets queued
// notices run before the test concludes that nobody was told.
class QVSessionListenersTest : public SessionFixture {};

TEST_F(QVSessionListenersTest, AConnectThatSucceedsAfterLogoutIsClosedAtOnce) {
  QVSessionManager::Settings settings = testSettings();
  // Short, because the connect is held below and this login can get no answer; it still returns
  // NO_ERROR, leaving the connect under way.
  settings.loginWait = std::chrono::milliseconds(50);
  restartSession(settings);
  auto gate = std::make_shared<Gate>();
  journal->holdConnectsAt(gate);
  ASSERT_EQ(session->login(kUser, "tok-1", QVSessionManager::TOKEN, true)->mErrorCode,
            QVError::NO_ERROR);
  // The logout must come while the connect is in progress; logging out earlier would test a
  // connect that never began.
  ASSERT_TRUE(journal->waitForHeldConnect());
  session->logout();
  // The hold is removed before the gate opens, so it applies to the one connect already waiting
  // there.
  journal->holdConnectsAt(nullptr);
  gate->open();

  // The connect does reach the server, so what is tested is the close that follows it, not a
  // connect that was cancelled.
  ASSERT_TRUE(server.waitForConnections(1));
  EXPECT_TRUE(server.waitForClientClose(0));
  EXPECT_TRUE(eventually([&] { return session->connectState() == 0; }));
  drainCallbacks(*session);
  EXPECT_EQ(listener.connects(), 0);
}

// The login answer comes once the user has logged out: it is dropped unread, no connection
// is reported, and the connection closes.
TEST_F(QVSessionListenersTest, ALoginAnswerThatArrivesAfterLogoutIsNoConnection) {
  QVSessionManager::Settings settings = testSettings();
  settings.loginWait = std::chrono::milliseconds(50);
  // Long enough for the held step to find the answer whenever the server writes it.
  settings.receiveStep = std::chrono::seconds(2);
  restartSession(settings);
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::silence()}));
  // The first receive step is held: the answer waits in the socket, and the logout's
  // disconnect queues behind that step.
  journal->pauseNextReceive();
  ASSERT_EQ(session->login(kUser, "tok-1", QVSessionManager::TOKEN, true)->mErrorCode,
            QVError::NO_ERROR);
  ASSERT_TRUE(journal->waitForPausedReceive());
  // The server needs the provision first, so that what it pushes is the answer to this login.
  ASSERT_TRUE(waitForProvisions(server, 1));
  // Pushed before the logout, while the receive step is paused: the answer exists already but is
  // read after the session has ended.
  ASSERT_TRUE(server.push(0, answer::success()));
  session->logout();
  journal->resumeReceiving();

  ASSERT_TRUE(eventually([&] {
    return log.contains("Parser::parse: frames read after their session ended are dropped");
  }));
  EXPECT_FALSE(log.contains("QVSessionManager::onConnect()"));
  EXPECT_TRUE(server.waitForClientClose(0));
  EXPECT_TRUE(eventually([&] { return session->connectState() == 0; }));
  drainCallbacks(*session);
  EXPECT_EQ(listener.connects(), 0);
  EXPECT_TRUE(listener.disconnects().empty());
  // A login answer that had been taken as a connection would have given it a number.
  EXPECT_EQ(session->connectionNumber(), 0u);
}

TEST_F(QVSessionListenersTest, ANullListenerIsRefused) {
  session->addConnectionListener(nullptr);
  EXPECT_TRUE(log.contains("addConnectionListener: no listener, refused"));
  // A failure and then a login make the session notify its listeners of both kinds of event, so a
  // null entry kept in the list would be reached.
  session->notifyStateChange(QVError::SERVER_NOT_REACHABLE);
  ASSERT_TRUE(listener.waitForDisconnects(1));
  logIn();
  drainCallbacks(*session);
  EXPECT_EQ(listener.connects(), 1);
}

// The fixture has registered this listener already, so the call here is the second one. A single
// removal must then be enough to silence it.
TEST_F(QVSessionListenersTest, AListenerAddedTwiceHearsOnce) {
  session->addConnectionListener(&listener);
  logIn();
  drainCallbacks(*session);
  EXPECT_EQ(listener.connects(), 1);

  session->removeConnectionListener(&listener);
  session->notifyStateChange(QVError::SERVER_NOT_REACHABLE);
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());
}

TEST_F(QVSessionListenersTest, AFailureWhileLoggedOutReachesEveryListenerAndEveryWaiter) {
  RecordingConnectionListener second;
  session->addConnectionListener(&second);
  auto waiter = std::async(std::launch::async, [&] { return session->waitConnectToServer(10); });
  // The failure releases those waiting at that moment, so the waiter must be counted before it is
  // reported.
  ASSERT_TRUE(eventually([&] { return session->connectWaiterCount() == 1; }));

  session->notifyStateChange(QVError::SERVER_NOT_REACHABLE);
  ASSERT_EQ(waiter.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(waiter.get(), QVSessionManager::OUTCOME_FAILED);
  ASSERT_TRUE(listener.waitForDisconnects(1));
  ASSERT_TRUE(second.waitForDisconnects(1));
  EXPECT_EQ(listener.disconnects(), std::vector<int>{QVError::SERVER_NOT_REACHABLE});
  EXPECT_EQ(second.disconnects(), std::vector<int>{QVError::SERVER_NOT_REACHABLE});
  EXPECT_EQ(second.descriptions(), std::vector<std::string>{"Server is not reachable"});
  EXPECT_TRUE(log.contains("notify state change to connection listener"));
  // This listener is a local that dies before the fixture's session does, so it must be taken out
  // of the list first.
  session->removeConnectionListener(&second);
}

// A success reported without a login neither reaches the listener nor releases the waiter, which
// runs to its own limit and reports a timeout.
TEST_F(QVSessionListenersTest, ASuccessWhileLoggedOutTellsNobody) {
  auto waiter = std::async(std::launch::async, [&] { return session->waitConnectToServer(1); });
  ASSERT_TRUE(eventually([&] { return session->connectWaiterCount() == 1; }));
  session->notifyStateChange(QVError::NO_ERROR);
  drainCallbacks(*session);
  EXPECT_EQ(waiter.get(), QVSessionManager::OUTCOME_TIMED_OUT);
  EXPECT_EQ(listener.connects(), 0);
}

TEST_F(QVSessionListenersTest, DestroyingTheSessionLetsAWaiterGoAsLoggedOut) {
  auto waiter = std::async(std::launch::async, [&] { return session->waitConnectToServer(10); });
  // Once the waiter is counted it has already read the session pointer, so the reset below does
  // not race with that read.
  ASSERT_TRUE(eventually([&] { return session->connectWaiterCount() == 1; }));
  session.reset();
  ASSERT_EQ(waiter.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(waiter.get(), QVSessionManager::OUTCOME_LOGGED_OUT);
}

TEST_F(QVSessionListenersTest, AWaitForAConnectionAlreadyUpEndsAtOnce) {
  logIn();
  EXPECT_EQ(session->waitConnectToServer(-1), QVSessionManager::OUTCOME_CONNECTED);
  QVError error;
  EXPECT_TRUE(session->checkSessionStatusValid(error));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
}

// disconnect() drops the connection but keeps the login, which is what lets checkConnect bring it
// back.
TEST_F(QVSessionListenersTest, CheckConnectReconnectsALoggedInSessionThatLostItsConnection) {
  logIn();
  session->disconnect();
  ASSERT_TRUE(server.waitForClientClose(0));
  // Waiting for state 0 makes sure checkConnect finds no connection and has to open one.
  ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  QVError error;
  EXPECT_TRUE(session->checkConnect(error));
  EXPECT_TRUE(session->isConnected());
  EXPECT_EQ(server.connectionCount(), 2);
  // The manual login connected with a timeout of 10, the reconnect with the shorter 5.
  EXPECT_EQ(journal->connectTimeouts(), (std::vector<int>{10, 5}));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
