// A login that succeeds returns only once the connection listeners have heard of its
// connection, however late the callback thread gets to that notice: a listener that ends
// the requests of an earlier connection when told (the chat manager does) never takes what
// the caller sends next for one of them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "HeldCallbackThread.h"
#include "QVTaskQueueThread.h"
#include "SessionFixture.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

// How long a login that does not wait for the notice needs to return, with room to spare.
constexpr std::chrono::milliseconds kBrief{200};

class QVSessionConnectNoticeTest : public SessionFixture {};

struct LoginCase {
  const char* name;
  std::function<int(QVSessionManager&)> login;
};

TEST_F(QVSessionConnectNoticeTest, ALoginReturnsOnlyOnceTheListenersHeardOfItsConnection) {
  answerTokens();
  const std::vector<LoginCase> cases = {
      {"password",
       [](QVSessionManager& s) {
         return s.login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode;
       }},
      {"token",
       [](QVSessionManager& s) {
         return s.login(kUser, "tok-1", QVSessionManager::TOKEN)->mErrorCode;
       }},
      {"automatic, password",
       [](QVSessionManager& s) { return s.autoLogin(kUser, kPassword, false)->mErrorCode; }},
      {"automatic, token",
       [](QVSessionManager& s) { return s.autoLogin(kUser, "tok-1", true)->mErrorCode; }},
      {"service check",
       [](QVSessionManager& s) {
         return s.check(kUser, kPassword, QVChatConfigs::DO_LOGIN)->mErrorCode;
       }},
  };
  for (const LoginCase& each : cases) {
    SCOPED_TRACE(each.name);
    const int connects = listener.connects();
    std::future<int> login;
    HeldCallbackThread held(*session);
    login = std::async(std::launch::async, [&] { return each.login(*session); });
    ASSERT_TRUE(eventually([&] { return session->isConnected(); }));
    // Connected, with the notice queued behind the held task: the login waits for it.
    EXPECT_EQ(login.wait_for(kBrief), std::future_status::timeout);
    EXPECT_EQ(listener.connects(), connects);

    held.release();
    ASSERT_EQ(login.wait_for(kLongEnough), std::future_status::ready);
    EXPECT_EQ(login.get(), QVError::NO_ERROR);
    EXPECT_EQ(listener.connects(), connects + 1);
    session->logout();
  }
}

TEST_F(QVSessionConnectNoticeTest, ALoginOnTheCallbackThreadDoesNotWaitForItself) {
  QVSessionManager::Settings settings = testSettings();
  // Longer than this test waits: a login waiting for its own thread would be seen.
  settings.unlimitedConnectWait = 3 * kLongEnough;
  restartSession(settings);
  answerTokens();
  auto done = std::make_shared<std::promise<int>>();
  std::future<int> result = done->get_future();
  session->getCallbackThread()->executeTask([this, done] {
    done->set_value(session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode);
  });
  ASSERT_EQ(result.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(result.get(), QVError::NO_ERROR);
  EXPECT_TRUE(listener.waitForConnects(1));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
