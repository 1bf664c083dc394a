// A server that sends the session to another one: during a login, while logged in, and
// redirects that name no usable server or come while logged out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

using Clock = std::chrono::steady_clock;

class QVSessionRedirectTest : public SessionFixture {
 protected:
  std::vector<RedirectTarget> toB() const { return {{serverB.host(), serverB.port()}}; }

  FakeMessageServer serverB;
};

TEST_F(QVSessionRedirectTest, AManualLoginRedirectedByAEndsLoggedInAtB) {
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::redirect(toB())}));
  answerTokens();
  const auto started = Clock::now();
  const auto result = session->login(kUser, kPassword, QVSessionManager::PASSWORD);
  EXPECT_EQ(result->mErrorCode, QVError::NO_ERROR);
  // Well inside the login wait (20 s here) and the connect watchdog (10 s).
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_TRUE(session->isLoggedIn());
  EXPECT_TRUE(session->isConnected());
  ASSERT_TRUE(waitForProvisions(serverB, 1));
  EXPECT_EQ(provisionsOf(serverB)[0].provision->auth(), std::string("$t$") + kToken);
  EXPECT_TRUE(serverB.isOpen(0));
  EXPECT_TRUE(server.waitForClientClose(0));
  EXPECT_TRUE(log.contains("QVSessionManager::onRedirect to host: 127.0.0.1 port: " +
                           std::to_string(serverB.port())));
}

TEST_F(QVSessionRedirectTest, LoggedInARedirectMovesTheNextConnectToB) {
  logIn();
  ASSERT_TRUE(server.push(0, answer::unreadStatus(5, toB())));
  ASSERT_TRUE(listener.waitForConnects(2));
  ASSERT_TRUE(waitForProvisions(serverB, 1));
  EXPECT_TRUE(server.waitForClientClose(0));
  EXPECT_TRUE(session->isConnected());
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());
}

TEST_F(QVSessionRedirectTest, AnUnusableRedirectOrALoggedOutSessionChangesNothing) {
  logIn();
  struct Target {
    std::string host;
    int port;
  };
  for (const Target& target :
       {Target{"", serverB.port()}, Target{serverB.host(), 0}, Target{serverB.host(), 65536}}) {
    session->onRedirect(target.host, target.port);
  }
  // The next connect still goes to A.
  session->reconnect();
  ASSERT_TRUE(listener.waitForConnects(2));
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(serverB.connectionCount(), 0);
  EXPECT_EQ(journal->connectCount(), 2u);

  session->logout();
  ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  session->onRedirect(serverB.host(), serverB.port());
  EXPECT_FALSE(journal->waitForConnects(3, std::chrono::milliseconds(100)));
  EXPECT_EQ(serverB.connectionCount(), 0);
  EXPECT_TRUE(session->isLogout());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
