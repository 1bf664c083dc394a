// A session logged in to a fake message server over a real configuration manager (see
// RestFixture.h): the server list names the fake message server and one fake REST server,
// the login "alice" fetched the token "t" (a refresh would fetch "t2"), the user's database
// is open, and the device's UUID is "device-1". Requests made by the login are cleared. A
// fixture that scripts the message server overrides messageScript(), which SetUp installs
// before it logs in.
#ifndef QUORVEX_TESTS_LOGGEDINRESTFIXTURE_H
#define QUORVEX_TESTS_LOGGEDINRESTFIXTURE_H

#include <chrono>
#include <memory>

#include "FakeMessageServer.h"
#include "QVSessionManager.h"
#include "RestFixture.h"

namespace quorvex {
namespace test {

constexpr const char* kDeviceUuid = "device-1";
constexpr const char* kUserPath = "/org/app/users/alice";

class LoggedInRestFixture : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    configs->setDeviceUuid(kDeviceUuid);
    messageServer = hostJson("127.0.0.1", server.port(), "");
    server.setDefaultScript(messageScript());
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
  }

  void TearDown() override { session.reset(); }

  // The script of the message server's connections; the default answers as the fake does.
  virtual ConnectionScript messageScript() { return ConnectionScript(); }

  FakeMessageServer server;
  std::shared_ptr<QVSessionManager> session;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_LOGGEDINRESTFIXTURE_H
