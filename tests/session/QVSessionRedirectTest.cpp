// A server that sends the session to another one: during a login, while logged in, servers
// that send it to each other, redirects that name no usable server or come while logged
// out, and a reconnect to a host without an address.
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

TEST_F(QVSessionRedirectTest, ServersThatRedirectToEachOtherReconnectAfterTheDelay) {
  logIn();
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::redirect(toB())}));
  serverB.setDefaultScript(ConnectionScript().provisionAnswers(
      {answer::redirect({{server.host(), server.port()}})}));
  // The third planned connect waits: the bouncing stops there.
  planned->parkAfter(2);
  ASSERT_TRUE(server.push(0, answer::unreadStatus(5, toB())));
  ASSERT_TRUE(planned->waitForCount(3));
  EXPECT_FALSE(journal->waitForConnects(5, std::chrono::milliseconds(100)));
  // The login's, the first redirect's at once, then one per planned delay.
  EXPECT_EQ(journal->connectCount(), 4u);
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(serverB.connectionCount(), 2);
  const std::vector<int> delays = planned->delays();
  EXPECT_EQ(delays[0], 1000);
  EXPECT_GE(delays[1], 5000);
  EXPECT_TRUE(session->isLoggedIn());
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());
}

TEST_F(QVSessionRedirectTest, AReconnectToAHostWithoutAddressChangesNothing) {
  logIn();
  session->reconnect(QVDNSManager::Host());
  EXPECT_TRUE(log.contains("QVSessionManager::reconnect: no server, ignored"));
  EXPECT_FALSE(journal->waitForConnects(2, std::chrono::milliseconds(100)));
  EXPECT_TRUE(session->isConnected());
  EXPECT_TRUE(server.isOpen(0));
  // The next reconnect still goes to the server of the login.
  session->reconnect();
  ASSERT_TRUE(listener.waitForConnects(2));
  EXPECT_EQ(server.connectionCount(), 2);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
