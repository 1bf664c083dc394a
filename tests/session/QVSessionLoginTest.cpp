// Logging in: the validation, the credentials that reach the message server, the token
// requests over REST, refusals while a session is in force, and logins whose connection
// fails or never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionBase.h"
#include "RefusingPort.h"
#include "ServerListFixture.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

using Clock = std::chrono::steady_clock;
using Type = QVSessionManager::LoginType;

// Logs in by password or token, manually or automatically, and follows the attempt through its
// stages: argument checks, server list, token request, connect and provision. Request and
// connection counts show how far an attempt got before it failed. A manual login that fails must
// return its error and leave no user or credential behind, while an automatic one may succeed
// without a connection and reconnect later. The derived fixture makes the server silent, so that
// the waits decide the result.
class QVSessionLoginTest : public SessionFixture {
 protected:
  // Points REST at a port that refuses connections, so a token request fails as unreachable. That
  // is a different case from refuseTokens, where the service answers and says no.
  void useRestDown() {
    deployment()->setRestServer("http://127.0.0.1:" + std::to_string(refusing.port()));
  }
  QVChatPrivateConfigs* deployment() { return configs->privateConfigs(); }
  // The REST fake refuses the password.
  void refuseTokens() {
    rest.answer("POST", kTokenPath,
                FakeHttpAnswer::withStatus(400, "{\"error\":\"invalid_grant\"}"));
  }
  size_t tokenRequests() const { return requestsTo(rest, kTokenPath); }
  // A failed login has to clear the user name and both kinds of secret along with the login state;
  // anything left would look like a login in force.
  void expectLoggedOutAndEmpty() {
    EXPECT_EQ(session->loginState(), 0);
    EXPECT_TRUE(configManager->userName().empty());
    EXPECT_TRUE(configManager->loginInfo().loginPassword().empty());
    EXPECT_TRUE(configManager->loginInfo().loginToken().empty());
  }

  RefusingPort refusing;
};

// Each row spoils one argument and keeps the others valid, so the code returned can only come from
// that argument. The counts at the end show that neither REST nor the message server was
// contacted.
TEST_F(QVSessionLoginTest, BadArgumentsAreRefusedBeforeAnyServerIsAsked) {
  struct Case {
    const char* appKey;
    const char* user;
    const char* secret;
    Type type;
    int code;
  };
  const std::vector<Case> cases = {
      {"#app", "alice", "pw", QVSessionManager::PASSWORD, QVError::APPKEY_INVALID},
      {"orgapp", "alice", "pw", QVSessionManager::PASSWORD, QVError::APPKEY_INVALID},
      {"org#app", "", "pw", QVSessionManager::PASSWORD, QVError::USERNAME_ILLEGAL},
      {"org#app", "al ice", "pw", QVSessionManager::PASSWORD, QVError::USERNAME_ILLEGAL},
      {"org#app", "alice", "", QVSessionManager::PASSWORD, QVError::PASSWORD_ILLEGAL},
      {"org#app", "alice", "", QVSessionManager::TOKEN, QVError::TOKEN_ILLEGAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.appKey) + " / " + c.user);
    // The key is changed on the live configuration, without restarting the session, so the login
    // has to read it afresh.
    configs->setAppKey(c.appKey);
    EXPECT_EQ(session->login(c.user, c.secret, c.type)->mErrorCode, c.code);
    EXPECT_EQ(session->loginState(), 0);
  }
  // The shortest form accepted: one character on each side of the '#'.
  EXPECT_TRUE(session->isAppKeyValid("o#a"));
  EXPECT_FALSE(session->isAppKeyValid("#app"));
  EXPECT_FALSE(session->isAppKeyValid("orgapp"));
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_EQ(journal->connectCount(), 0u);
}

TEST_F(QVSessionLoginTest, TokenLoginSendsTheTokenAndSavesIt) {
  // The resource the server assigns, and the one the configuration must hold afterwards: "r1" is
  // taken over, an empty one gives "mobile".
  struct Case {
    const char* assigned;
    const char* resource;
  };
  for (const Case& c : {Case{"r1", "r1"}, Case{"", "mobile"}}) {
    SCOPED_TRACE(c.resource);
    server.setDefaultScript(ConnectionScript().provisionAnswers({answer::success(c.assigned)}));
    const int connectsBefore = listener.connects();
    const auto result = session->login(kUser, "tok-9", QVSessionManager::TOKEN);
    ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR);
    EXPECT_TRUE(session->isLoggedIn());
    EXPECT_TRUE(session->isConnected());
    ASSERT_TRUE(listener.waitForConnects(connectsBefore + 1));
    const std::vector<ReceivedFrame> provisions = provisionsOf(server);
    ASSERT_FALSE(provisions.empty());
    // The token travels twice, in the envelope and in the provision, each time behind the "$t$"
    // prefix; no password goes with it.
    EXPECT_EQ(provisions.back().envelope.auth(), "$t$tok-9");
    EXPECT_EQ(provisions.back().provision->auth(), "$t$tok-9");
    EXPECT_FALSE(provisions.back().provision->has_password());
    EXPECT_EQ(configManager->deviceResource(), c.resource);
    std::string saved;
    long long savedTime = 0;
    EXPECT_TRUE(database->getToken(kUser, saved, savedTime));
    EXPECT_EQ(saved, "tok-9");
    // The listener heard it on the callback thread.
    const std::thread::id callbackThread = drainCallbacks(*session);
    EXPECT_EQ(listener.threads().back(), callbackThread);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    // Without the logout the second pass would be refused as a login of the same user.
    session->logout();
  }
  // A token login already holds what the message server wants, so it asks REST for nothing.
  EXPECT_EQ(rest.requestCount(), 0u);
}

// The password goes to REST once, to be exchanged for a token, and the provision carries that
// token, marked as a manual login.
TEST_F(QVSessionLoginTest, ManualPasswordLoginSendsTheFetchedTokenInsteadOfThePassword) {
  logIn();
  EXPECT_EQ(tokenRequests(), 1u);
  const std::vector<ReceivedFrame> provisions = provisionsOf(server);
  ASSERT_EQ(provisions.size(), 1u);
  EXPECT_EQ(provisions[0].provision->auth(), std::string("$t$") + kToken);
  EXPECT_FALSE(provisions[0].provision->has_password());
  EXPECT_TRUE(provisions[0].provision->is_manual_login());
  EXPECT_EQ(configManager->userName(), kUser);
}

// A manual login does not fall back to sending the password: without a token it fails before any
// connect. The automatic login below behaves differently.
TEST_F(QVSessionLoginTest, ManualPasswordLoginFailsWhenNoTokenCanBeHad) {
  useRestDown();
  const auto result = session->login(kUser, kPassword, QVSessionManager::PASSWORD);
  EXPECT_EQ(result->mErrorCode, QVError::SERVER_NOT_REACHABLE);
  expectLoggedOutAndEmpty();
  EXPECT_EQ(journal->connectCount(), 0u);
  EXPECT_EQ(server.connectionCount(), 0);
}

// With the token service unreachable, an automatic login downgrades: the provision carries the
// password itself, has no token, and is not marked as manual.
TEST_F(QVSessionLoginTest, AutomaticPasswordLoginSendsThePasswordWhenTheTokenServiceIsDown) {
  useRestDown();
  const auto result = session->autoLogin(kUser, kPassword, false);
  ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(session->isLoggedIn());
  ASSERT_TRUE(waitForProvisions(server, 1));
  const ReceivedFrame provision = provisionsOf(server).front();
  EXPECT_EQ(provision.provision->password(), kPassword);
  EXPECT_FALSE(provision.provision->has_auth());
  EXPECT_FALSE(provision.provision->is_manual_login());
  EXPECT_TRUE(log.contains("fetch token failed: downgrade"));
}

// The downgrade is for a service that cannot be reached. Here the service answered and refused the
// password, so the login fails and no connect is tried.
TEST_F(QVSessionLoginTest, AutomaticPasswordLoginFailsWhenTheTokenServiceRefusesTheUser) {
  refuseTokens();
  const auto result = session->autoLogin(kUser, kPassword, false);
  EXPECT_EQ(result->mErrorCode, QVError::USERNAME_OR_PASSWORD_WRONG);
  expectLoggedOutAndEmpty();
  EXPECT_EQ(journal->connectCount(), 0u);
}

TEST_F(QVSessionLoginTest, ASecondLoginIsRefusedAndChangesNothing) {
  logIn();
  EXPECT_EQ(session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode,
            QVError::SAME_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(session->login("bob", "bob-pw", QVSessionManager::PASSWORD)->mErrorCode,
            QVError::ANOTHER_USER_ALREADY_LOGGED_IN);
  EXPECT_TRUE(log.contains("alice same user has already login"));
  // The name in this line is the user already logged in, not bob, who was refused.
  EXPECT_TRUE(log.contains("alice another user has already login"));
  EXPECT_TRUE(session->isLoggedIn());
  EXPECT_TRUE(session->isConnected());
  EXPECT_EQ(configManager->userName(), kUser);
  // The refused attempts must not overwrite the stored credentials, or a later token fetch would
  // use the wrong ones.
  EXPECT_EQ(configManager->loginInfo().loginPassword(), kPassword);
  EXPECT_EQ(server.connectionCount(), 1);
  EXPECT_EQ(tokenRequests(), 1u);
}

TEST_F(QVSessionLoginTest, ARefusedConnectFailsTheLoginAtOnceWithTheProductWaits) {
  // Default settings instead of testSettings(), so the real waits apply and the elapsed time means
  // something.
  QVSessionManager::Settings product;
  restartSession(product);
  // Done after the restart: REST still works, but the chat port now refuses the connect.
  deployment()->setChatPort(refusing.port());
  const auto started = Clock::now();
  const auto result = session->login(kUser, "tok-9", QVSessionManager::TOKEN);
  // Well under the 50 s the login would wait for an answer nobody gives.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(result->mErrorCode, QVError::SERVER_NOT_REACHABLE);
  expectLoggedOutAndEmpty();
  EXPECT_EQ(session->connectState(), 0);
}

// A chat client that cannot even try (no connection to connect with) is told of nothing: its
// connect fails as a refused one, and the login does not wait for an answer.
TEST_F(QVSessionLoginTest, AConnectThatFailsWithoutADisconnectFailsAsRefused) {
  QVSessionManager::Settings settings = testSettings();
  settings.connectionMaker = [](protocol::ConnectionType) {
    // An empty pointer leaves the chat client with no connection object, so no disconnect is ever
    // reported to the session.
    return std::unique_ptr<protocol::ConnectionBase>();
  };
  restartSession(settings);
  const auto started = Clock::now();
  EXPECT_EQ(session->login(kUser, "tok-1", QVSessionManager::TOKEN)->mErrorCode,
            QVError::SERVER_NOT_REACHABLE);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  expectLoggedOutAndEmpty();
  EXPECT_EQ(session->connectState(), 0);
  EXPECT_TRUE(log.contains("connect failed without a disconnect, handled as refused"));

  // Logged in already, the listeners hear it and a reconnect is planned.
  planned->parkAfter(0);
  // The same failure under an automatic login: it returns NO_ERROR and the user stays logged in,
  // while the error goes to the listeners and a reconnect is planned.
  EXPECT_EQ(session->autoLogin(kUser, "tok-1", true)->mErrorCode, QVError::NO_ERROR);
  ASSERT_TRUE(listener.waitForDisconnects(1));
  EXPECT_EQ(listener.disconnects(), std::vector<int>{QVError::SERVER_NOT_REACHABLE});
  EXPECT_TRUE(planned->waitForCount(1));
  EXPECT_EQ(session->connectState(), 0);
}

// The server accepts the connection and the provision but never answers it, so a login here ends
// by one of the session's own waits.
class QVSessionSilentServerTest : public QVSessionLoginTest {
 protected:
  void SetUp() override {
    QVSessionLoginTest::SetUp();
    server.setDefaultScript(ConnectionScript().afterProvisionAnswers(answer::silence()));
    answerTokens();
  }
  // The shorter of the two waits decides how the login ends. The tests set one to 200 ms and the
  // other to 20000 ms, so the result shows which one fired.
  void restartWith(std::chrono::milliseconds loginWait, std::chrono::milliseconds watchdog) {
    QVSessionManager::Settings settings = testSettings();
    settings.loginWait = loginWait;
    settings.connectWatchdog = watchdog;
    restartSession(settings);
  }
};

// The watchdog fires long before the login wait, so the result is unreachable and not a response
// timeout. The recorded connect timeout of 10 is the one for manual logins.
TEST_F(QVSessionSilentServerTest, TheWatchdogFailsAManualLoginWithUnreachable) {
  restartWith(std::chrono::milliseconds(20000), std::chrono::milliseconds(200));
  const auto result = session->login(kUser, kPassword, QVSessionManager::PASSWORD);
  EXPECT_EQ(result->mErrorCode, QVError::SERVER_NOT_REACHABLE);
  expectLoggedOutAndEmpty();
  EXPECT_EQ(session->connectState(), 0);
  EXPECT_EQ(journal->connectTimeouts(), std::vector<int>{10});
  EXPECT_TRUE(log.contains("socket connect to server, but has no response more than"));
  EXPECT_TRUE(server.waitForClientClose(0));
}

// The login wait runs out without an answer, yet an automatic login reports NO_ERROR and stays
// logged in. Its connect uses a timeout of 5 where a manual one uses 10.
TEST_F(QVSessionSilentServerTest, AnAutomaticLoginConnectsWithTheShorterTimeout) {
  restartWith(std::chrono::milliseconds(200), std::chrono::milliseconds(20000));
  const auto result = session->autoLogin(kUser, kPassword, false);
  EXPECT_EQ(result->mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(session->isLoggedIn());
  ASSERT_TRUE(journal->waitForConnects(1));
  EXPECT_EQ(journal->connectTimeouts(), std::vector<int>{5});
}

// The connection the login gave up on closes at once, not at the watchdog: the failed
// login's clearing stops its receive steps, which would otherwise have closed it.
TEST_F(QVSessionSilentServerTest, ALoginWaitShorterThanTheWatchdogTimesOut) {
  restartWith(std::chrono::milliseconds(200), std::chrono::milliseconds(20000));
  const auto result = session->login(kUser, kPassword, QVSessionManager::PASSWORD);
  EXPECT_EQ(result->mErrorCode, QVError::SERVER_RESPONSE_TIMEOUT);
  EXPECT_TRUE(log.contains("login timeout"));
  expectLoggedOutAndEmpty();
  // Five seconds is far below the 20 s watchdog, so a close seen in this time cannot be the
  // watchdog's doing.
  EXPECT_TRUE(server.waitForClientClose(0, std::chrono::seconds(5)));
  EXPECT_TRUE(eventually([&] { return session->connectState() == 0; }));
}

class QVSessionServerListLoginTest : public ServerListFixture {};

// The server list comes before the token request and the connect, so a failure there must leave
// both of their counts at zero.
TEST_F(QVSessionServerListLoginTest, AServerListThatCannotBeHadOrDisablesServingFailsTheLogin) {
  struct Case {
    const char* name;
    FakeHttpAnswer list;
    int code;
  };
  const std::vector<Case> cases = {
      // The list's server fails, and so does the built-in resolver after it.
      {"no list", FakeHttpAnswer::withStatus(500, "down"), QVError::SERVER_CONFIGS_UNAVAILABLE},
      {"serving disabled",
       FakeHttpAnswer::ok(
           document({&server}).insert(1, "\"serving_config\":{\"serving_type\":\"2\"},"),
           "application/json"),
       QVError::SERVING_DISABLED},
  };
  answerTokens();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rest.answer("GET", kListPath, c.list);
    // The log keeps the lines of the earlier case, so the failure line is counted from here on.
    const std::size_t linesBefore = log.texts().size();
    EXPECT_EQ(session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode, c.code);
    EXPECT_EQ(linesFrom(log, linesBefore, "getDnsListFromServer failed"), 1u);
    EXPECT_TRUE(session->isLogout());
    EXPECT_TRUE(configManager->userName().empty());
    EXPECT_TRUE(configManager->loginInfo().loginPassword().empty());
  }
  EXPECT_EQ(requestsTo(rest, kTokenPath), 0u);
  EXPECT_EQ(journal->connectCount(), 0u);
  drainCallbacks(*session);
  // The callers had the error as the login's result, so the listeners must not get it a second
  // time.
  EXPECT_TRUE(listener.disconnects().empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
