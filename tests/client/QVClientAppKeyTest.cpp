// The application key changed between sessions, the tokens, and the log bundle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>

#include "ClientFixture.h"
#include "Gunzip.h"
#include "QVChatClient.h"
#include "QVConfigManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

class QVClientAppKeyTest : public ClientFixture {
 protected:
  // Counts since the fake started, whatever the method, and only for exactly this path. Each
  // comparison adds 0 or 1.
  std::size_t requestsTo(const std::string& path) const {
    std::size_t count = 0;
    for (const FakeHttpRecord& request : rest.requests()) count += request.path == path;
    return count;
  }
};

// The second login has to start afresh under the new key, with a token from that key's own path
// and a second download of the server list, instead of reusing what the first login obtained.
TEST_F(QVClientAppKeyTest, TheKeyChangesOnlyWhileNobodyIsLoggedIn) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  // Has to come before logIn, whose login makes the one list request counted below.
  downloadServerList(*client);
  logIn(*client, "alice");
  ASSERT_EQ(requestsTo(kListPath), 1u);

  const std::shared_ptr<QVError> refused = client->changeAppkey("org#other");
  EXPECT_EQ(refused->mErrorCode, QVError::SAME_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(client->getChatConfigs()->getAppKey(), kAppKey);

  client->logout();
  EXPECT_EQ(client->changeAppkey("org#other")->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(client->getChatConfigs()->getAppKey(), "org#other");

  // The token path follows the key, org#other giving /org/other/token, so the answer logIn
  // registered for kTokenPath does not cover it.
  rest.answer("POST", "/org/other/token",
              FakeHttpAnswer::ok("{\"access_token\":\"other-token\",\"expires_in\":5184000}",
                                 "application/json"));
  const std::shared_ptr<QVError> result = client->login("alice", kPassword);
  ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << result->mDescription;
  EXPECT_EQ(requestsTo(kListPath), 2u) << "the list is downloaded again for the new key";
  EXPECT_EQ(requestsTo("/org/other/token"), 1u);
  EXPECT_EQ(requestsTo(kTokenPath), 1u) << "the old key's only for the first login";
}

// A login on another thread holds the client lock for all its network work: the change is
// refused at once, not after the login.
TEST_F(QVClientAppKeyTest, TheKeyChangeDuringALoginIsRefusedAtOnce) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  answerTokens();
  // With the login's request left unanswered, the login stays in progress until the test pushes
  // the answer itself.
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::silence()}));
  // The future is declared after the client, so if an assertion ends the test early, its
  // destructor first waits for the login thread, which still uses the client.
  auto login = std::async(std::launch::async,
                          [&] { return client->login("alice", kPassword)->mErrorCode; });
  // A frame at the server shows that the login is under way. Without this wait the key change
  // could run first and succeed.
  ASSERT_TRUE(server.waitForFrames(1));

  const auto started = std::chrono::steady_clock::now();
  const std::shared_ptr<QVError> refused = client->changeAppkey("org#other");
  // A change that waited for the lock would take as long as the login, up to the 20 s of
  // testSettings, since the answer is pushed only afterwards. Two seconds tells the cases apart.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(refused->mErrorCode, QVError::SAME_USER_ALREADY_LOGGED_IN);
  EXPECT_EQ(client->getChatConfigs()->getAppKey(), kAppKey);

  ASSERT_TRUE(server.push(0, answer::success()));
  // Bounded, so that a login that never ends fails the test here instead of hanging it in get().
  ASSERT_EQ(login.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(login.get(), QVError::NO_ERROR);
  client->logout();
}

TEST_F(QVClientAppKeyTest, ATokenNeedsALogin) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  // A recognisable value shows that the refused call leaves the caller's string alone.
  std::string token = "untouched";
  EXPECT_EQ(client->chatClient()->getUserToken(token, false)->mErrorCode,
            QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(token, "untouched");
  logIn(*client, "alice");
  EXPECT_EQ(client->chatClient()->getUserToken(token, false)->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(token, kToken);
}

TEST_F(QVClientAppKeyTest, AnotherUsersTokenDoesNotReplaceTheSessionsOwn) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  logIn(*client, "alice");
  // From here the fake hands out bobs-token to whoever asks, so reading kToken at the end also
  // shows that alice's token was not requested anew.
  rest.answer("POST", kTokenPath,
              FakeHttpAnswer::ok("{\"access_token\":\"bobs-token\",\"expires_in\":5184000}",
                                 "application/json"));
  std::string token;
  EXPECT_EQ(client->chatClient()->getUserTokenFromServer("bob", "pw-b", token)->mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(token, "bobs-token");
  std::string own;
  EXPECT_EQ(client->chatClient()->getUserToken(own, false)->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(own, kToken);
}

TEST_F(QVClientAppKeyTest, TheLogBundleReplacesAnOldOne) {
  std::shared_ptr<QVChatConfigs> configs = makeConfigs("alice");
  const std::string logs = dir.file("logs");
  ASSERT_EQ(::mkdir(logs.c_str(), 0700), 0);
  configs->setLogPath(logs);
  std::unique_ptr<QVClient> client = makeClient(configs, testSettings());
  QVLog::getInstance(0)->getLogStream() << "a line for the bundle";
  // The line must have reached the log file before the bundle is made from it.
  ASSERT_TRUE(QVLog::getInstance(0)->flush());
  // Not gzip data, so unpacking succeeds below only if the file was replaced, not kept or appended
  // to.
  TempDir::writeFile(logs + "/log.gz", "not a bundle");

  // Starts as a failure, so NO_ERROR afterwards must have been set by the call.
  QVError error(QVError::GENERAL_ERROR);
  const std::string bundle = client->chatClient()->getLogFilesPath(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(bundle, logs + "/log.gz");
  bool ok = false;
  const std::string contents = gunzipFile(bundle, ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(contents.find("a line for the bundle"), std::string::npos);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
