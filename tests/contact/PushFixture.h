// A push manager over a session logged in to a fake message server (LoggedInRestFixture.h).
#ifndef QUORVEX_TESTS_PUSHFIXTURE_H
#define QUORVEX_TESTS_PUSHFIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "LoggedInRestFixture.h"
#include "QVPushManager.h"

namespace quorvex {
namespace test {

class PushFixture : public LoggedInRestFixture {
 protected:
  void SetUp() override {
    LoggedInRestFixture::SetUp();
    push = std::make_unique<QVPushManager>(manager, session);
  }

  void TearDown() override {
    push.reset();
    LoggedInRestFixture::TearDown();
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

  std::unique_ptr<QVPushManager> push;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PUSHFIXTURE_H
