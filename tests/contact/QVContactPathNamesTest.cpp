// The login user's name in the paths of the contact, block-list, push-settings and profile
// requests, tried with the names of PathSegmentNames.h: the REST server receives the user's
// own resource and nothing above or beside it, or no request at all.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContactFixture.h"
#include "PathSegmentNames.h"
#include "QVPushManager.h"
#include "QVUserInfoManager.h"

namespace quorvex {
namespace test {
namespace {

class QVContactPathNamesTest : public ContactFixture {
 protected:
  void SetUp() override {
    ContactFixture::SetUp();
    push = std::make_unique<QVPushManager>(manager, session);
    profiles = std::make_unique<QVUserInfoManager>(manager);
  }
  void TearDown() override {
    profiles.reset();
    push.reset();
    ContactFixture::TearDown();
  }

  std::unique_ptr<QVPushManager> push;
  std::unique_ptr<QVUserInfoManager> profiles;
};

TEST_F(QVContactPathNamesTest, TheLoginUserReachesTheServerAsOneSegmentOrNotAtAll) {
  struct Builder {
    const char* name;
    const char* method;
    // Before and after the user's segment.
    const char* before;
    const char* after;
    std::function<void(QVError& error)> call;
  };
  const std::vector<Builder> builders = {
      {"the contact list", "GET", "/org/app/users/", "/rosters/",
       [this](QVError& error) { contacts->getContactsFromServer(error); }},
      {"the block list", "GET", "/org/app/users/", "/blocks/users",
       [this](QVError& error) { contacts->getBlackListFromServer(error); }},
      {"the push settings", "GET", "/org/app/users/", "",
       [this](QVError& error) { push->getUserConfigsFromServer(error); }},
      {"a push update", "PUT", "/org/app/users/", "",
       [this](QVError& error) { push->updatePushNickName("Ann", error); }},
      {"the own profile", "PUT", "/org/app/metadata/user/", "",
       [this](QVError& error) {
         std::string response;
         profiles->updateOwnUserInfo(R"({"a":"b"})", response, error);
       }},
  };
  for (const Builder& builder : builders) {
    for (const PathSegmentName& name : pathSegmentNames()) {
      SCOPED_TRACE(std::string(builder.name) + " of \"" + name.text + "\"");
      manager->setUserName(name.text);
      rest.clearRequests();
      QVError error;
      builder.call(error);
      expectOnlyTheNamedResource(
          rest, error, name.sent ? std::string(builder.before) + name.sent + builder.after : "",
          builder.method);
    }
  }
  EXPECT_TRUE(log.contains("getContactsFromServer:: \"..\" cannot be one path segment"));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
