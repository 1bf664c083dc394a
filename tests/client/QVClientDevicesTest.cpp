// The devices a user is logged in on, listed and signed out through the client, logged in or
// not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientFixture.h"

namespace quorvex {
namespace test {
namespace {

class QVClientDevicesTest : public ClientFixture {};

TEST_F(QVClientDevicesTest, AnEmptyNameOrPasswordIsRefusedWithoutARequest) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  struct Case {
    const char* user;
    const char* password;
    int code;
  };
  // The case with both empty fixes the order of the checks: the name is judged first, so its code
  // wins over the password's.
  for (const Case& each : {Case{"", "pw", QVError::USERNAME_ILLEGAL},
                           Case{"", "", QVError::USERNAME_ILLEGAL},
                           Case{"bob", "", QVError::PASSWORD_ILLEGAL}}) {
    SCOPED_TRACE(std::string(each.user) + "/" + each.password);
    // Each call gets an error object of its own, so a code left by the call before cannot pass for
    // this one's.
    QVError listed;
    EXPECT_TRUE(client->getLoggedInDevicesFromServer(each.user, each.password, listed).empty());
    EXPECT_EQ(listed.mErrorCode, each.code);
    QVError kicked;
    client->kickDevice(each.user, each.password, "r1", kicked);
    EXPECT_EQ(kicked.mErrorCode, each.code);
    QVError kickedAll;
    client->kickAllDevices(each.user, each.password, kickedAll);
    EXPECT_EQ(kickedAll.mErrorCode, each.code);
  }
  // Covers all nine calls, three for each case: not even a token was asked for.
  EXPECT_EQ(rest.requestCount(), 0u);
}

// Nobody logs in here: the client is made for alice, while each call brings Bob's name and
// password. The capital B must survive in the paths and in the token request, so a name turned to
// lower case would miss the answers registered below.
TEST_F(QVClientDevicesTest, TheListAndTheSignOutsReachTheServiceForTheNameAsGiven) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  answerTokens();
  rest.answer("GET", "/org/app/users/Bob/resources",
              FakeHttpAnswer::ok("{\"data\":[{\"res\":\"pc\",\"device_uuid\":\"u1\","
                                 "\"device_name\":\"desk\"}]}",
                                 "application/json"));
  // Signing out one device names its resource at the end of the path; signing out all of them uses
  // the same path without it.
  rest.answer("DELETE", "/org/app/users/Bob/disconnect/pc",
              FakeHttpAnswer::ok("{\"data\":{\"result\":true}}", "application/json"));
  rest.answer("DELETE", "/org/app/users/Bob/disconnect",
              FakeHttpAnswer::ok("{\"data\":{\"result\":true}}", "application/json"));

  QVError error;
  const auto devices = client->getLoggedInDevicesFromServer("Bob", "pw-b", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR) << error.mDescription;
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]->mResource, "pc");
  EXPECT_EQ(devices[0]->mDeviceUUID, "u1");
  EXPECT_EQ(devices[0]->mDeviceName, "desk");
  client->kickDevice("Bob", "pw-b", "pc", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR) << error.mDescription;
  client->kickAllDevices("Bob", "pw-b", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR) << error.mDescription;

  std::vector<std::string> calls;
  // Token requests are checked for the name but kept out of the list, so the test does not depend
  // on how many the three calls make.
  for (const FakeHttpRecord& request : rest.requests()) {
    if (request.path == kTokenPath) {
      EXPECT_NE(request.body.find("\"username\":\"Bob\""), std::string::npos) << request.body;
      continue;
    }
    calls.push_back(request.method + " " + request.path);
  }
  // Compares the whole list, so an extra, missing or reordered request fails as well.
  EXPECT_EQ(calls, (std::vector<std::string>{"GET /org/app/users/Bob/resources",
                                             "DELETE /org/app/users/Bob/disconnect/pc",
                                             "DELETE /org/app/users/Bob/disconnect"}));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
