// A push manager over a real configuration manager (see RestFixture.h) and a session logged
// in to a fake message server: the server list names the fake message server and one fake
// REST server, the login "alice" fetched the token "t" (a refresh would fetch "t2"), and the
// device's UUID is "device-1". Requests made by the login are cleared.
#ifndef QUORVEX_TESTS_PUSHFIXTURE_H
#define QUORVEX_TESTS_PUSHFIXTURE_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "FakeMessageServer.h"
#include "QVPushManager.h"
#include "QVSessionManager.h"
#include "RestFixture.h"

namespace quorvex {
namespace test {

constexpr const char* kDeviceUuid = "device-1";
constexpr const char* kUserPath = "/org/app/users/alice";

class PushFixture : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    configs->setDeviceUuid(kDeviceUuid);
    messageServer = hostJson("127.0.0.1", server.port(), "");
    // The login downloads the list and fetches a token.
    http.answer("GET", kDefaultPath, FakeHttpAnswer::ok(restServerList({restHost(rest)})));
    rest.answer("POST", kTokenPath, tokenAnswer("t"));
    QVSessionManager::Settings settings;
    settings.loginWait = std::chrono::milliseconds(20000);
    settings.receiveStep = std::chrono::microseconds(50000);
    session = std::make_shared<QVSessionManager>(manager, settings);
    const auto result = session->login(kUser, kPassword, QVSessionManager::PASSWORD);
    ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << result->mDescription;
    ASSERT_TRUE(session->isLoggedIn());
    rest.answer("POST", kTokenPath, tokenAnswer("t2"));
    rest.clearRequests();
    push = std::make_unique<QVPushManager>(manager, session);
  }

  void TearDown() override {
    push.reset();
    session.reset();
  }

  // Scripts the user resource's answers to a method.
  void answerUser(const std::string& method, const std::vector<FakeHttpAnswer>& answers) {
    rest.answer(method, kUserPath, answers);
  }
  // A user resource whose entity holds `members`.
  static FakeHttpAnswer userAnswer(const std::string& members = "\"nickname\":\"Ann\"") {
    return FakeHttpAnswer::ok("{\"entities\":[{" + members + "}]}", "application/json");
  }
  // Reads once successfully, so that the cache holds a record.
  std::shared_ptr<QVPushConfigs> readOnce() {
    answerUser("GET", {userAnswer()});
    QVError error;
    auto record = push->getUserConfigsFromServer(error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_NE(record, nullptr);
    rest.clearRequests();
    return record;
  }

  FakeMessageServer server;
  std::shared_ptr<QVSessionManager> session;
  std::unique_ptr<QVPushManager> push;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PUSHFIXTURE_H
