// Network changes, short-connect mode, the presence report and the protocol log's bridge.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "QVLog.h"
#include "ServerListFixture.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"
#include "statisticsbody.pb.h"

namespace quorvex {
namespace test {
namespace {

// Used for connects that must not happen: waitForConnects returning false is the pass, so each
// such check costs the whole spell. At 50 ms a receive step, about two steps fit into it.
constexpr std::chrono::milliseconds kQuietSpell{100};

using Serving = QVDNSManager::QVServingConfig;

class QVSessionNetworkTest : public SessionFixture {
 protected:
  // A reference to the config the session's DNS manager holds, so a set() in a test changes the
  // serving type in place, without a server list being downloaded.
  QVDNSManager::QVServingConfig& serving() {
    return configManager->getDnsManager()->getServingConfig();
  }
  // The chat client's clock in seconds, for the tests that set it; it outlives the session.
  std::atomic<long long> clientSeconds{1000};
  // Receive steps of the journal from now on; the session reads in steps of 50 ms.
  bool waitForReceives(std::size_t more) {
    // The target counts from the moment of the call, so steps already taken don't shorten the
    // wait: with 7 receives in the journal and more = 4, it returns at 11.
    const std::size_t target = journal->receiveCount() + more;
    return eventually([&] { return journal->receiveCount() >= target; });
  }
};

TEST_F(QVSessionNetworkTest, ALostNetworkClosesTheConnectionAndTellsTheListeners) {
  logIn();
  session->onNetworkChanged(QVNetworkListener::NONE, false);
  EXPECT_TRUE(server.waitForClientClose(0));
  ASSERT_TRUE(listener.waitForDisconnects(1));
  EXPECT_EQ(listener.disconnects(), std::vector<int>{QVError::NETWORK_NOT_AVAILABLE});
  EXPECT_TRUE(eventually([&] { return session->connectState() == 0; }));
  // Losing the network ends the connection but not the login. That is why the status check at the
  // end gives SERVER_NOT_REACHABLE and not USER_NOT_LOGGED_IN.
  EXPECT_TRUE(session->isLoggedIn());
  EXPECT_EQ(session->networkType(), 0);
  EXPECT_TRUE(log.contains("notify network broken"));
  EXPECT_TRUE(log.contains("network broken, try to cancel the reconnect schedule..."));
  // The login made the first connect, so a second one would be a reconnect. None may start at
  // once, and none may be planned for later either.
  EXPECT_FALSE(journal->waitForConnects(2, kQuietSpell));
  EXPECT_EQ(planned->count(), 0u);
  QVError error;
  EXPECT_FALSE(session->checkSessionStatusValid(error));
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
}

TEST_F(QVSessionNetworkTest, TheNetworkComingBackReconnectsAndAForcedChangeOnceMore) {
  struct Case {
    bool force;
    std::size_t connects;
  };
  // The connects are counted from after the loss: the network's return alone brings one, a forced
  // change brings two.
  for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.force ? "forced" : "not forced");
    logIn();
    // Connections are numbered from 0 over the whole test, so the newest is before - 1. The first
    // round closes number 0; its return and the second login make two more, so the unforced round
    // is followed by a login on number 2.
    const int before = server.connectionCount();
    session->onNetworkChanged(QVNetworkListener::NONE, false);
    ASSERT_TRUE(server.waitForClientClose(before - 1));
    ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
    // Read only once the session is disconnected, so that the connects counted from here belong to
    // the network's return.
    const std::size_t connects = journal->connectCount();
    session->onNetworkChanged(QVNetworkListener::WIFI, c.force);
    ASSERT_TRUE(journal->waitForConnects(connects + c.connects));
    // Waiting for the expected number proves only a lower bound; one more connect within the quiet
    // spell would break the exact count.
    EXPECT_FALSE(journal->waitForConnects(connects + c.connects + 1, kQuietSpell));
    EXPECT_TRUE(eventually([&] { return session->isConnected(); }));
    EXPECT_EQ(session->networkType(), QVNetworkListener::WIFI);
    // The next round logs in again, which needs a session that is logged out and has let go of its
    // connection.
    session->logout();
    ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  }
  EXPECT_TRUE(log.contains("network comes back, retry to connect"));
}

TEST_F(QVSessionNetworkTest, LoggedOutOnlyTheTypeIsKept) {
  session->onNetworkChanged(QVNetworkListener::MOBILE, true);
  EXPECT_EQ(session->networkType(), QVNetworkListener::MOBILE);
  session->onNetworkChanged(QVNetworkListener::NONE, true);
  EXPECT_EQ(session->networkType(), 0);
  // Callbacks still on their way have to be delivered first, or an empty list would prove nothing.
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());
  EXPECT_EQ(journal->connectCount(), 0u);
  EXPECT_FALSE(log.contains("notify network broken"));
}

TEST_F(QVSessionNetworkTest, AnIdleConnectionInShortConnectModeReconnectsAfterTheDelay) {
  // Set before the login, so that the login answer's interaction is stamped with the test's clock,
  // at second 1000.
  session->getChatClient()->setClock([this] { return clientSeconds.load(); });
  logIn();
  serving().set(Serving::DELAYED, 180, 180);
  // The next connection's login answer is slower than a receive step; until it comes the
  // connection has no traffic, which is no idleness.
  server.setScript(1, ConnectionScript().provisionAnswers({answer::silence()}));
  // Not idle yet: the login answer counts as an interaction.
  clientSeconds += 180;
  // The clock stands at 1180, exactly 180 s after the login answer, and the limit is not yet
  // passed. One second more, at 1181, makes the connection idle.
  EXPECT_FALSE(journal->waitForConnects(2, kQuietSpell));
  clientSeconds += 1;
  ASSERT_TRUE(server.waitForConnections(2));
  // The configured 180 s, planned in milliseconds.
  EXPECT_EQ(planned->delays(), std::vector<int>{180000});
  EXPECT_TRUE(log.contains("::delayConnect:: idle for: 180"));
  EXPECT_TRUE(server.waitForClientClose(0));
  // The second connection reads for several steps without an answer while the clock still says
  // 1181. If that silence counted as idleness, a second reconnect would be planned and the count
  // below would be 2.
  ASSERT_TRUE(waitForReceives(4));
  ASSERT_TRUE(server.push(1, answer::success()));
  ASSERT_TRUE(listener.waitForConnects(2));
  EXPECT_EQ(planned->count(), 1u);
  drainCallbacks(*session);
  EXPECT_TRUE(listener.disconnects().empty());
}

TEST_F(QVSessionNetworkTest, AnAutomaticLoginInShortConnectModeWaitsForASlowLoginAnswer) {
  serving().set(Serving::DELAYED, 180, 180);
  // The default script, because here the login's own connection is the one that must stay silent
  // until the push.
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::silence()}));
  // The automatic login waits for its connection too.
  auto login = std::async(std::launch::async,
                          [&] { return session->autoLogin(kUser, "tok-1", true)->mErrorCode; });
  ASSERT_TRUE(server.waitForConnections(1));
  // Several receive steps pass before the answer comes.
  ASSERT_TRUE(waitForReceives(4));
  ASSERT_TRUE(server.push(0, answer::success()));
  ASSERT_TRUE(listener.waitForConnects(1));
  ASSERT_EQ(login.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(login.get(), QVError::NO_ERROR);
  EXPECT_TRUE(session->isConnected());
  EXPECT_EQ(planned->count(), 0u);
  EXPECT_EQ(journal->connectCount(), 1u);
}

// In short-connect mode an idle session keeps its plan across a network loss, and the
// network's return leaves the connect to that plan.
TEST_F(QVSessionNetworkTest, InShortConnectModeANetworkBlipLeavesThePlannedReconnectToItself) {
  session->getChatClient()->setClock([this] { return clientSeconds.load(); });
  logIn();
  serving().set(Serving::DELAYED, 180, 180);
  // The connection thread is held in a receive step: the planned connect waits behind it.
  journal->pauseNextReceive();
  ASSERT_TRUE(journal->waitForPausedReceive());
  // Reported straight from the test's thread, since the connection thread is held; the server's
  // stream is not what ends here.
  session->onDisconnect(protocol::ConnNetworkIssue);
  ASSERT_TRUE(planned->waitForCount(1));
  clientSeconds += 181;
  // Only lines written after this point are counted, so those of the login and of the reported
  // disconnect stay out.
  const std::size_t lines = log.texts().size();
  session->onNetworkChanged(QVNetworkListener::NONE, false);
  session->onNetworkChanged(QVNetworkListener::WIFI, false);
  EXPECT_EQ(linesFrom(log, lines, "network broken, short connect state, keep reconnect schedule"),
            1u);
  EXPECT_EQ(linesFrom(log, lines, "network comes back, short connect state, do nothing"), 1u);
  // Still the login's connect alone: neither network change connected, and the planned step cannot
  // run until the held receive is let go.
  EXPECT_EQ(journal->connectCount(), 1u);

  journal->resumeReceiving();
  ASSERT_TRUE(listener.waitForConnects(2));
  EXPECT_EQ(journal->connectCount(), 2u);
  EXPECT_EQ(planned->count(), 1u);
  // The second connect came from the plan. Had the network's return started it, this line would be
  // in the log.
  EXPECT_EQ(linesFrom(log, lines, "QVSessionManager::reconnect()"), 0u);
  drainCallbacks(*session);
  // In the order they happened: the reported network issue, which listeners hear as
  // SERVER_UNKNOWN_ERROR, then the loss of the network.
  EXPECT_EQ(listener.disconnects(),
            (std::vector<int>{QVError::SERVER_UNKNOWN_ERROR, QVError::NETWORK_NOT_AVAILABLE}));
}

class QVSessionShortConnectListTest : public ServerListFixture {};

// Unlike the automatic login above, the mode is not set beforehand: it arrives with the server
// list that the login itself downloads.
TEST_F(QVSessionShortConnectListTest, AManualLoginInShortConnectModeWaitsForASlowLoginAnswer) {
  std::vector<FakeHttpAnswer> list = {FakeHttpAnswer::ok(
      document({&server}).insert(1, "\"serving_config\":{\"serving_type\":\"1\"},"),
      "application/json")};
  rest.answer("GET", kListPath, list);
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::silence()}));
  answerTokens();
  auto login = std::async(std::launch::async, [&] {
    return session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode;
  });
  ASSERT_TRUE(server.waitForConnections(1));
  const std::size_t target = journal->receiveCount() + 4;
  ASSERT_TRUE(eventually([&] { return journal->receiveCount() >= target; }));
  ASSERT_TRUE(server.push(0, answer::success()));
  ASSERT_EQ(login.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(login.get(), QVError::NO_ERROR);
  EXPECT_EQ(configManager->getDnsManager()->getServingConfig().servingType(), Serving::DELAYED);
  EXPECT_TRUE(session->isConnected());
}

TEST_F(QVSessionNetworkTest, PresenceReportsTheLoginsWaitWhenConnected) {
  session->setPresence(2300, "");
  logIn();
  // Taken after the login, so the wait below cannot be satisfied by frames of the login or of the
  // earlier presence call.
  const std::size_t before = server.frameCount();
  session->setPresence(2300, "");
  ASSERT_TRUE(server.waitUntil([&](const std::vector<ReceivedFrame>& frames) {
    return frames.size() > before && frames.back().isMetaUpload();
  }));
  const ReceivedFrame report = server.frames().back();
  ASSERT_EQ(report.sync->meta().ns(), pb::Meta_NameSpace_STATISTIC);
  pb::StatisticsBody body;
  ASSERT_TRUE(body.ParseFromString(report.sync->meta().payload()));
  EXPECT_EQ(body.operation(), pb::StatisticsBody_Operation_REPORT);
  EXPECT_EQ(static_cast<long long>(body.im_time()), session->loginTimeSpent());
  EXPECT_EQ(body.chat_time(), 2300u);
  // An empty location is still written as a field, so presence and value are checked separately.
  EXPECT_TRUE(body.has_location());
  EXPECT_EQ(body.location(), "");

  session->logout();
  ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  const std::size_t afterLogout = server.frameCount();
  session->setPresence(2300, "");
  EXPECT_EQ(server.frameCount(), afterLogout);
}

TEST_F(QVSessionNetworkTest, ProtocolLinesReachTheMainLogByTheirLevel) {
  // At this level the main log drops the debug line but still takes the warning, as the cases
  // below expect.
  QVLog::getInstance(0)->setLogLevel(QVLog::LOG_ERROR);
  struct Case {
    protocol::LogLevel level;
    const char* text;
    const char* line;
    bool written;
  };
  const std::vector<Case> cases = {
      {protocol::LogLevelDebug, "a debug line", "log: level: 0, area: 2, a debug line", false},
      {protocol::LogLevelWarning, "a warning line", "log: level: 1, area: 2, a warning line",
       true},
      {protocol::LogLevelError, "an error line", "log: level: 2, area: 2, an error line", true},
  };
  for (const Case& c : cases) session->handleLog(c.level, protocol::LogAreaConnection, c.text);
  for (const Case& c : cases) EXPECT_EQ(log.contains(c.line), c.written) << c.line;
}

TEST_F(QVSessionNetworkTest, ANewLogLevelIsAppliedToTheProtocolLog) {
  configs->setLogLevel(QVLog::LOG_ERROR);
  restartSession(testSettings());
  // The main log is opened fully, so a debug line that is missing was held back by the protocol
  // log, which started with the configured LOG_ERROR.
  QVLog::getInstance(0)->setLogLevel(QVLog::LOG_DEBUG);
  // The same sink is used before and after the update, which shows that the level changes on the
  // live log and no new session is needed.
  protocol::LogSink* sink = session->getChatClient()->logInstance();
  sink->dbg(protocol::LogAreaClient, "before the change");
  configs->setLogLevel(QVLog::LOG_DEBUG);
  session->updateLogLevel();
  sink->dbg(protocol::LogAreaClient, "after the change");
  EXPECT_TRUE(log.contains("QVSessionManager::updateLogLevel"));
  EXPECT_FALSE(log.contains("log: level: 0, area: 1, before the change"));
  EXPECT_TRUE(log.contains("log: level: 0, area: 1, after the change"));
}

TEST(QVSessionNetworkTypeTest, TextsOfTheNetworkTypes) {
  struct Case {
    int type;
    const char* text;
  };
  // 0 is what the session reports for NONE and has an empty text; 7 lies outside the run from 1 to
  // 3 and gets the general text.
  for (const Case& c : {Case{0, ""}, Case{1, "cable"}, Case{2, "wifi"}, Case{3, "mobile"},
                        Case{7, "has_network"}}) {
    EXPECT_EQ(getNetworkType(static_cast<QVNetworkListener::QVNetworkType>(c.type)), c.text)
        << c.type;
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex
