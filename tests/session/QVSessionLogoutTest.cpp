// Logging out: the connection closes, the login information goes, waiters learn it, and
// nothing of the old login reaches the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "RefusingPort.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

class QVSessionLogoutTest : public SessionFixture {
 protected:
  // Logged in automatically against a server that never answers the login: the session is
  // logged in, its connection stays in state 1 and nothing else connects.
  void logInWithoutConnection(std::chrono::milliseconds unlimitedWait) {
    server.setDefaultScript(ConnectionScript().afterProvisionAnswers(answer::silence()));
    QVSessionManager::Settings settings = testSettings();
    settings.loginWait = std::chrono::milliseconds(50);
    settings.unlimitedConnectWait = unlimitedWait;
    restartSession(settings);
    answerTokens();
    ASSERT_EQ(session->autoLogin(kUser, kPassword, false)->mErrorCode, QVError::NO_ERROR);
    ASSERT_TRUE(session->isLoggedIn());
    // The connect itself may still be on its way on a loaded machine.
    ASSERT_TRUE(eventually([&] { return session->connectState() == 1; }));
    ASSERT_TRUE(server.waitForConnections(1));
  }
};

TEST_F(QVSessionLogoutTest, LogoutClosesTheConnectionAndForgetsTheLogin) {
  logIn();
  session->logout();
  EXPECT_TRUE(server.waitForClientClose(0));
  EXPECT_TRUE(session->isLogout());
  EXPECT_TRUE(eventually([&] { return session->connectState() == 0; }));
  EXPECT_TRUE(configManager->userName().empty());
  EXPECT_TRUE(configManager->loginInfo().loginPassword().empty());
  EXPECT_TRUE(configManager->loginInfo().loginToken().empty());
  EXPECT_TRUE(log.contains("begin logout .."));
  EXPECT_TRUE(log.contains("logout complete"));
  // A logout tells no listener of a disconnection.
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());
}

TEST_F(QVSessionLogoutTest, ASecondLogoutOnlySaysSo) {
  logIn();
  session->logout();
  session->logout();
  EXPECT_TRUE(log.contains("logout, user not login"));
  EXPECT_TRUE(session->isLogout());
}

TEST_F(QVSessionLogoutTest, AWaitingCheckConnectEndsWhenTheUserLogsOut) {
  logInWithoutConnection(std::chrono::milliseconds(20000));
  auto check = std::async(std::launch::async, [&] {
    QVError error;
    const bool connected = session->checkConnect(error);
    return connected ? 0 : error.mErrorCode;
  });
  ASSERT_TRUE(eventually([&] { return session->connectWaiterCount() == 1; }));
  session->logout();
  ASSERT_EQ(check.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(check.get(), QVError::USER_NOT_LOGGED_IN);
}

TEST_F(QVSessionLogoutTest, CheckConnectGivesUpAfterItsBoundWhenNothingConnects) {
  logInWithoutConnection(std::chrono::milliseconds(300));
  QVError error;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(session->checkConnect(error));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // Logged out, the answer comes at once.
  session->logout();
  QVError afterLogout;
  EXPECT_FALSE(session->checkConnect(afterLogout));
  EXPECT_EQ(afterLogout.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  QVError notLoggedIn;
  EXPECT_FALSE(session->checkSessionStatusValid(notLoggedIn));
  EXPECT_EQ(notLoggedIn.mErrorCode, QVError::USER_NOT_LOGGED_IN);
}

TEST_F(QVSessionLogoutTest, TheNextLoginCarriesNoCredentialOfTheLastOne) {
  // The token service is down: the automatic login sends the password.
  RefusingPort refusing;
  configs->privateConfigs()->setRestServer("http://127.0.0.1:" + std::to_string(refusing.port()));
  ASSERT_EQ(session->autoLogin(kUser, kPassword, false)->mErrorCode, QVError::NO_ERROR);
  ASSERT_TRUE(waitForProvisions(server, 1));
  ASSERT_EQ(provisionsOf(server)[0].provision->password(), kPassword);
  session->logout();
  ASSERT_TRUE(server.waitForClientClose(0));

  // The same user again, now with a token: nothing of the password goes along.
  ASSERT_EQ(session->login(kUser, "tok-2", QVSessionManager::TOKEN)->mErrorCode,
            QVError::NO_ERROR);
  const std::vector<ReceivedFrame> provisions = provisionsOf(server);
  ASSERT_EQ(provisions.size(), 2u);
  EXPECT_EQ(provisions[1].provision->auth(), "$t$tok-2");
  EXPECT_FALSE(provisions[1].provision->has_password());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
