// The service check, step by step: the account's form, the server list, token and
// encryption information, and one login that is refused while another is in force or
// under way.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "ServerListFixture.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

using Kind = QVChatConfigs::CheckType;

class QVSessionCheckTest : public SessionFixture {
 protected:
  // Reduces the result to its code, so that the tests can compare it with QVError values and plain
  // numbers alike.
  int check(const std::string& user, const std::string& password, Kind kind) {
    return session->check(user, password, kind)->mErrorCode;
  }
  // Looks at REST requests, connections the server accepted and connects the client started. The
  // last count also catches an attempt that never reached the server.
  void expectNoTraffic() {
    EXPECT_EQ(rest.requestCount(), 0u);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(journal->connectCount(), 0u);
  }
};

TEST_F(QVSessionCheckTest, TheAccountStepChecksTheFormOnly) {
  struct Case {
    const char* appKey;
    const char* user;
    const char* password;
    int code;
  };
  // Each failing row has a single defect, so its code can only come from that part: no '#' in the
  // key, nothing before the '#', an empty or spaced name, an empty password. The last row shows
  // that a well-formed account passes without anyone asking whether it exists.
  const std::vector<Case> cases = {
      {"orgapp", "alice", "pw", QVError::APPKEY_INVALID},
      {"#app", "alice", "pw", QVError::APPKEY_INVALID},
      {"org#app", "", "pw", QVError::USERNAME_ILLEGAL},
      {"org#app", "al ice", "pw", QVError::USERNAME_ILLEGAL},
      {"org#app", "alice", "", QVError::PASSWORD_ILLEGAL},
      {"org#app", "alice", "pw", QVError::NO_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.appKey) + " / " + c.user + " / " + c.password);
    configs->setAppKey(c.appKey);
    EXPECT_EQ(check(c.user, c.password, QVChatConfigs::ACCOUNT_VALIDATION), c.code);
  }
  // Placed after the loop, it covers every row, the successful one included.
  expectNoTraffic();
}

// The cast makes a value that is none of the named steps. It must be refused outright and not fall
// through to one of them.
TEST_F(QVSessionCheckTest, AnUnknownKindIsAnIllegalArgument) {
  EXPECT_EQ(check(kUser, kPassword, static_cast<Kind>(9)), QVError::ILLEGAL_ARGUMENT);
  expectNoTraffic();
}

TEST_F(QVSessionCheckTest, TheTokenStepHandsTheEncryptionInformationToTheChatClient) {
  answerTokens();
  // The answer has two parts that end up in different settings of the chat client: the key text,
  // and the flag that here leads to AES-128.
  rest.answer("GET", "/org/app/security",
              FakeHttpAnswer::ok("{\"data\":{\"public_key\":\"PEM-TEXT\","
                                 "\"app_security_enabled\":true}}",
                                 "application/json"));
  EXPECT_EQ(check(kUser, kPassword, QVChatConfigs::GET_TOKEN_FROM_SERVER), QVError::NO_ERROR);
  protocol::ChatClient& client = *session->getChatClient();
  // Polls until both values are there, so the test does not depend on the client having them at
  // the moment check() returns.
  EXPECT_TRUE(eventually([&] {
    return client.getEncryptPublicKey() == "PEM-TEXT" &&
           client.getEncryptType() == protocol::ENCRYPT_AES_128;
  }));
  EXPECT_TRUE(log.contains("QVServiceChecker, Fetch token from server success."));
  EXPECT_TRUE(log.contains("QVServiceChecker, fetch encryption info from server success."));
}

// The encryption information is reported as failed too, yet check() returns the token's error,
// which is the one that tells the user what to correct.
TEST_F(QVSessionCheckTest, TheTokenStepReportsARefusedPassword) {
  rest.answer("POST", kTokenPath, FakeHttpAnswer::withStatus(400, "{\"error\":\"invalid_grant\"}"));
  EXPECT_EQ(check(kUser, "wrong", QVChatConfigs::GET_TOKEN_FROM_SERVER),
            QVError::USERNAME_OR_PASSWORD_WRONG);
  EXPECT_TRUE(log.contains("QVServiceChecker, Fetch token from server failed."));
  EXPECT_TRUE(log.contains("QVServiceChecker, fetch encryption info from server failed status: "));
}

// The first check leaves the session really logged in, and the rest of the test builds on that
// state.
TEST_F(QVSessionCheckTest, TheLoginStepLogsInAndIsRefusedWhileLoggedIn) {
  EXPECT_EQ(check(kUser, kPassword, QVChatConfigs::DO_LOGIN), 0);
  EXPECT_TRUE(session->isLoggedIn());
  EXPECT_TRUE(session->isConnected());
  EXPECT_TRUE(log.contains("QVServiceChecker, login success"));
  const std::vector<ReceivedFrame> provisions = provisionsOf(server);
  ASSERT_EQ(provisions.size(), 1u);
  // This login sends the password itself in the provision, and no REST answer for a token has been
  // prepared.
  EXPECT_EQ(provisions[0].provision->password(), kPassword);
  // Comparing the whole list shows both that the timeout is 5 and that there was a single connect.
  EXPECT_EQ(journal->connectTimeouts(), std::vector<int>{5});

  EXPECT_EQ(check(kUser, kPassword, QVChatConfigs::DO_LOGIN), QVError::SAME_USER_ALREADY_LOGGED_IN);
  // The name decides the code: the current user gets SAME_USER, anyone else ANOTHER_USER.
  EXPECT_EQ(check("bob", "bob-pw", QVChatConfigs::DO_LOGIN), QVError::ANOTHER_USER_ALREADY_LOGGED_IN);
  EXPECT_TRUE(session->isLoggedIn());
  // A refused check must not store its own account: after bob's attempt the name and password are
  // still those of the running login, which a later reconnect would need.
  EXPECT_EQ(configManager->userName(), kUser);
  EXPECT_EQ(configManager->loginInfo().loginPassword(), kPassword);
  // Still one connection, so neither refusal opened a second or replaced the first.
  EXPECT_EQ(server.connectionCount(), 1);
}

// Here the step fails before any connect. User name and password have to be empty afterwards, or
// the failed check would look like a stored login.
TEST_F(QVSessionCheckTest, TheLoginStepWithoutAServerIsRefusedAndChangesNothing) {
  configs->privateConfigs()->setChatServer("");
  EXPECT_EQ(check(kUser, kPassword, QVChatConfigs::DO_LOGIN), QVError::SERVER_CONFIGS_UNAVAILABLE);
  EXPECT_TRUE(session->isLogout());
  EXPECT_EQ(session->connectState(), 0);
  EXPECT_TRUE(configManager->userName().empty());
  EXPECT_TRUE(configManager->loginInfo().loginPassword().empty());
  EXPECT_EQ(journal->connectCount(), 0u);
}

TEST_F(QVSessionCheckTest, TheWatchdogCancelsTheLoginStep) {
  // The server takes the provision and stays silent, so nothing but the watchdog can end the
  // login.
  server.setDefaultScript(ConnectionScript().afterProvisionAnswers(answer::silence()));
  QVSessionManager::Settings settings = testSettings();
  settings.connectWatchdog = std::chrono::milliseconds(200);
  // The session is restarted to run with the short watchdog of 200 ms; the script above is already
  // in place for its first connection.
  restartSession(settings);
  // Code 2 is also what a logout during the step gives in the next test: both count as a cancelled
  // login.
  EXPECT_EQ(check(kUser, kPassword, QVChatConfigs::DO_LOGIN), 2);
  EXPECT_TRUE(session->isLogout());
  EXPECT_EQ(session->connectState(), 0);
  EXPECT_TRUE(log.contains("QVServiceChecker, login cancelled"));
}

TEST_F(QVSessionCheckTest, ALoginStepUnderWayRefusesLoginsAndEndsWithLogout) {
  server.setDefaultScript(ConnectionScript().afterProvisionAnswers(answer::silence()));
  // check() blocks until the login ends, so it runs on a thread of its own. The future of
  // std::async waits in its destructor, so an early return from an ASSERT below still lets the
  // thread finish before the fixture is torn down.
  auto checked = std::async(std::launch::async, [&] {
    return check(kUser, kPassword, QVChatConfigs::DO_LOGIN);
  });
  // Waiting for the provision makes sure the login has begun; otherwise the logins below could
  // come first and take its place.
  ASSERT_TRUE(waitForProvisions(server, 1));
  ASSERT_EQ(session->loginState(), 1);
  // Tokens are made available so that a login which wrongly went ahead would show up as REST
  // requests, and the count of 0 below proves that none did.
  answerTokens();
  EXPECT_EQ(session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode,
            QVError::SAME_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(session->login("bob", "bob-pw", QVSessionManager::PASSWORD)->mErrorCode,
            QVError::ANOTHER_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(configManager->userName(), kUser);
  EXPECT_EQ(rest.requestCount(), 0u);
  // Ends the pending login from this thread, which releases the blocked check() with code 2.
  session->logout();
  // The bounded wait comes first because get() alone would block without limit.
  ASSERT_EQ(checked.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(checked.get(), 2);
  EXPECT_TRUE(session->isLogout());
}

class QVSessionCheckServerListTest : public ServerListFixture {};

TEST_F(QVSessionCheckServerListTest, TheServerListStepDownloadsIt) {
  EXPECT_EQ(session->check(kUser, kPassword, QVChatConfigs::GET_DNS_LIST_FROM_SERVER)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(listDownloads(), 1u);
  EXPECT_TRUE(log.contains("QVServiceChecker, Get DNS list from http server success."));
  // The second step has to fail even though a list is already loaded, which shows that the check
  // downloads again and does not report the earlier success. The exact error is left open; only
  // NO_ERROR is ruled out.
  rest.answer("GET", kListPath, FakeHttpAnswer::withStatus(500));
  EXPECT_NE(session->check(kUser, kPassword, QVChatConfigs::GET_DNS_LIST_FROM_SERVER)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_TRUE(log.contains("QVServiceChecker, Get DNS list from http server failed."));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
