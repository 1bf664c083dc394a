// The reconnect schedule: the growing delays, the private deployment's limit, the server
// list downloaded again at most twice, the states in which nothing is planned or the
// session ends, and logouts and network losses that race a reconnect that is due.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ServerListFixture.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

// Long enough for a planned step that should not run to have run: the timer waits 1 ms.
constexpr std::chrono::milliseconds kQuietSpell{100};

class QVSessionScheduleTest : public SessionFixture {
 protected:
  // A session whose random source always draws the lowest or always the highest number.
  void restartDrawing(bool highest) {
    QVSessionManager::Settings settings = testSettings();
    settings.random = [highest](int n) { return highest ? n - 1 : 0; };
    restartSession(settings);
  }
  void dropConnection() { server.closeConnection(server.connectionCount() - 1); }
  // Nothing is connected any more, and nothing of the session holds a server connection.
  bool settledDisconnected() {
    if (session->connectState() != 0) return false;
    for (int i = 0; i < server.connectionCount(); ++i) {
      if (server.isOpen(i)) return false;
    }
    return true;
  }
};

class QVSessionScheduleServerListTest : public ServerListFixture {
 protected:
  FakeMessageServer serverC;
};

TEST_F(QVSessionScheduleTest, DelaysGrowWithTheAttempts) {
  configs->privateConfigs()->setEnableDns(true);
  struct Band {
    int firstCount;
    int lastCount;
    int lowest;
    int highest;
  };
  const std::vector<Band> bands = {
      {0, 3, 5000, 9000}, {4, 8, 20000, 39000}, {9, 12, 60000, 119000}};
  for (const bool highest : {false, true}) {
    restartDrawing(highest);
    for (const Band& band : bands) {
      for (int count = band.firstCount; count <= band.lastCount; ++count) {
        SCOPED_TRACE("count " + std::to_string(count) + (highest ? " highest" : " lowest"));
        EXPECT_EQ(session->getDelayedTime(), highest ? band.highest : band.lowest);
      }
    }
  }
  EXPECT_TRUE(log.contains("getDelayedTime(): 119"));
}

TEST_F(QVSessionScheduleTest, APrivateDeploymentReconnectsAtOnceTheFirstTime) {
  restartDrawing(false);
  EXPECT_EQ(session->getDelayedTime(), 1000);
  EXPECT_EQ(session->getDelayedTime(), 5000);
  EXPECT_TRUE(
      log.contains("getDelayedTime(): reconnect right now for private deploy for the first time"));
  // A custom list address counts as a private deployment too.
  configs->privateConfigs()->setEnableDns(true);
  configs->setDnsURL(rest.url("/own/server.json"));
  restartDrawing(false);
  EXPECT_EQ(session->getDelayedTime(), 1000);
}

TEST_F(QVSessionScheduleTest, APrivateDeploymentStopsRetryingAfterTwentyOneDelays) {
  logIn();
  journal->failConnectsWith(protocol::ConnRefused);
  dropConnection();
  ASSERT_TRUE(eventually([&] { return log.contains(" exceed max attempt numbers, stop retry"); }));
  const std::size_t connects = journal->connectCount();
  // The login's connect and one per delay.
  EXPECT_EQ(connects, 22u);
  EXPECT_EQ(planned->count(), 21u);
  EXPECT_EQ(planned->delays().front(), 1000);
  EXPECT_FALSE(journal->waitForConnects(connects + 1, kQuietSpell));
  EXPECT_EQ(planned->count(), 21u);
  EXPECT_TRUE(session->isLoggedIn());
  drainCallbacks(*session);
  std::vector<int> heard(21, QVError::SERVER_NOT_REACHABLE);
  heard.insert(heard.begin(), QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(listener.disconnects(), heard);
}

TEST_F(QVSessionScheduleTest, ARefusedSecondLoginLeavesTheReconnectCountAlone) {
  restartDrawing(false);
  logIn();
  // Four delays counted: the private deployment's first, then three of 5 s.
  for (int i = 0; i < 4; ++i) session->getDelayedTime();
  EXPECT_EQ(session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode,
            QVError::SAME_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(session->login("bob", "bob-pw", QVSessionManager::TOKEN, true)->mErrorCode,
            QVError::ANOTHER_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(session->getDelayedTime(), 20000) << "the fifth delay, not a first one";
}

TEST_F(QVSessionScheduleTest, TheTenthDelayIsLongEvenAfterSuccessfulReconnects) {
  logIn();
  for (int round = 1; round <= 10; ++round) {
    dropConnection();
    ASSERT_TRUE(listener.waitForConnects(1 + round));
  }
  const std::vector<int> delays = planned->delays();
  ASSERT_EQ(delays.size(), 10u);
  EXPECT_EQ(delays[0], 1000);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GE(delays[i], 5000);
    EXPECT_LE(delays[i], 9000);
  }
  EXPECT_GE(delays[9], 60000);
  EXPECT_LE(delays[9], 119000);
}

TEST_F(QVSessionScheduleServerListTest, ConnectTimeoutsDownloadTheListAtMostTwicePerLogin) {
  answerList({{&server, &serverB, &serverC}});
  logIn();
  const std::size_t downloads = listDownloads();
  const std::size_t linesBefore = log.texts().size();
  // The stream's end and three time-outs plan four reconnects; the fourth waits.
  planned->parkAfter(3);
  journal->failConnectsWith(protocol::ConnTimeout);
  for (FakeMessageServer* each : {&server, &serverB, &serverC}) {
    if (each->connectionCount() == 1) each->closeConnection(0);
  }
  ASSERT_TRUE(planned->waitForCount(4));
  EXPECT_EQ(linesFrom(log, linesBefore, "ConnTimeout or host not found, fetch dns again"), 3u);
  EXPECT_EQ(listDownloads(), downloads + 2);
  EXPECT_EQ(journal->connectTimeouts(), (std::vector<int>{10, 5, 5, 5}));
}

// No message server to be had (the list names none that is left, and downloading it again
// fails): the session stays logged in and asks again after each delay.
TEST_F(QVSessionScheduleServerListTest, AHostLookupThatFailsDuringAPlannedReconnectIsTriedLater) {
  answerList({{&server}});
  logIn();
  rest.answer("GET", kListPath, FakeHttpAnswer::withStatus(500, "down"));
  const std::size_t linesBefore = log.texts().size();
  server.closeConnection(0);
  ASSERT_TRUE(planned->waitForCount(2));
  EXPECT_GE(linesFrom(log, linesBefore, "getNextAvailableHost get empty host, try later"), 2u);
  EXPECT_EQ(journal->connectCount(), 1u);
  EXPECT_TRUE(session->isLoggedIn());

  answerList({{&server}});
  ASSERT_TRUE(listener.waitForConnects(2));
  EXPECT_EQ(server.connectionCount(), 2);
  drainCallbacks(*session);
  EXPECT_EQ(listener.disconnects(), std::vector<int>{QVError::SERVER_UNKNOWN_ERROR});
}

TEST_F(QVSessionScheduleServerListTest, AListThatDisablesServingEndsTheSession) {
  logIn();
  configManager->getDnsManager()->getServingConfig().set(
      QVDNSManager::QVServingConfig::DISABLED, 180, 180);
  current().closeConnection(current().connectionCount() - 1);
  ASSERT_TRUE(eventually([&] { return session->isLogout(); }));
  EXPECT_TRUE(log.contains("QVSessionManager::scheduleReconnect: Serving is disabled"));
  drainCallbacks(*session);
  EXPECT_EQ(listener.disconnects(),
            (std::vector<int>{QVError::SERVER_UNKNOWN_ERROR, QVError::SERVING_DISABLED}));
  EXPECT_EQ(planned->count(), 0u);
}

TEST_F(QVSessionScheduleTest, DisablingServingEndsTheSession) {
  session->disableServing();
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());

  logIn();
  session->disableServing();
  ASSERT_TRUE(eventually([&] { return session->isLogout(); }));
  EXPECT_TRUE(server.waitForClientClose(0));
  drainCallbacks(*session);
  EXPECT_EQ(listener.disconnects(), std::vector<int>{QVError::SERVING_DISABLED});
  EXPECT_EQ(planned->count(), 0u);
}

TEST_F(QVSessionScheduleTest, NothingIsPlannedWithoutNetworkOrLogin) {
  session->scheduleReconnect(false, false);
  EXPECT_TRUE(log.contains("QVSessionManager::scheduleReconnect() already logout, break"));
  logIn();
  session->onNetworkChanged(QVNetworkListener::NONE, false);
  session->scheduleReconnect(true, false);
  EXPECT_TRUE(log.contains("QVSessionManager::scheduleReconnect() no network, break"));
  EXPECT_EQ(planned->count(), 0u);
  EXPECT_FALSE(journal->waitForConnects(2, kQuietSpell));
}

// The order made certain: the plan comes due while the connection thread is held in a
// receive step, so its step waits in the queue; the cancel comes before it runs.
TEST_F(QVSessionScheduleTest, AStepCancelledWhileItWaitsForTheConnectionThreadDoesNothing) {
  struct Case {
    const char* name;
    std::function<void()> cancel;
  };
  const std::vector<Case> cases = {
      {"logout", [&] { session->logout(); }},
      {"network loss", [&] { session->onNetworkChanged(QVNetworkListener::NONE, false); }},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      logIn();
      journal->pauseNextReceive();
      ASSERT_TRUE(journal->waitForPausedReceive());
      const std::size_t lines = log.texts().size();
      session->scheduleReconnect(false, false);
      ASSERT_TRUE(eventually([&] {
        return linesFrom(log, lines, "QVSessionManager::delayReconnect(): the planned step is due") == 1;
      }));
      const std::size_t connects = journal->connectCount();
      c.cancel();
      journal->resumeReceiving();
      ASSERT_TRUE(eventually([&] { return settledDisconnected(); }));
      EXPECT_FALSE(journal->waitForConnects(connects + 1, kQuietSpell));
      EXPECT_TRUE(settledDisconnected());
      if (session->isLoggedIn()) {
        session->onNetworkChanged(QVNetworkListener::WIFI, false);
        ASSERT_TRUE(eventually([&] { return session->isConnected(); }));
        session->logout();
        ASSERT_TRUE(eventually([&] { return settledDisconnected(); }));
      }
    }
  }
}

// The same left to chance, many times over, the cancel landing at every moment of the plan:
// before the timer fires, while its step is queued, and while it connects.
TEST_F(QVSessionScheduleTest, LogoutsAndNetworkLossesRacingADueReconnectLeaveNothingConnecting) {
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool logout = round % 2 == 0;
    logIn();
    const std::size_t plans = planned->count();
    dropConnection();
    ASSERT_TRUE(planned->waitForCount(plans + 1));
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 12)));
    if (logout) {
      session->logout();
    } else {
      session->onNetworkChanged(QVNetworkListener::NONE, false);
    }
    ASSERT_TRUE(eventually([&] { return settledDisconnected(); }));
    const std::size_t connects = journal->connectCount();
    EXPECT_FALSE(journal->waitForConnects(connects + 1, kQuietSpell));
    EXPECT_TRUE(settledDisconnected());
    if (!logout) {
      EXPECT_TRUE(session->isLoggedIn());
      session->onNetworkChanged(QVNetworkListener::WIFI, false);
      ASSERT_TRUE(eventually([&] { return session->isConnected(); }));
      session->logout();
      ASSERT_TRUE(eventually([&] { return settledDisconnected(); }));
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex
