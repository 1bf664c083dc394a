// Listing the devices a user is logged in on and signing them out, against a fake REST server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RestFixture.h"

namespace quorvex {
namespace test {
namespace {

constexpr const char* kResourcesPath = "/org/app/users/alice/resources";
constexpr const char* kDisconnectPath = "/org/app/users/alice/disconnect";

// Runs the device calls as a logged-in user whose token is already cached. After SetUp() the
// manager has the fake server as its REST server and "alice-tok" as the login's token, so calls
// with the login's credentials need no token request, while those with other credentials fetch one
// first.
class QVConfigManagerDevicesTest : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    loadRestServers({restHost(rest)});
    cacheToken("alice-tok");
  }

  // Lists with a preset error code of 12345, which no case expects. A call that forgot to write
  // its result would therefore fail even where success, code 0, is expected.
  std::vector<std::shared_ptr<QVDeviceInfo>> list(const std::string& user,
                                                  const std::string& password) {
    error = QVError(12345);
    return manager->getLoggedInDevicesFromServer(user, password, error);
  }
  // A copy of what the server has received so far, token requests included, in order of arrival.
  // Take it again after a further call.
  std::vector<FakeHttpRecord> sent() const { return rest.requests(); }

  QVError error;
};

// The answer has five entries but gives three devices: 5 and "x" are not objects and are skipped.
// In the last object "res" is a number, so the resource stays empty while the name beside it is
// still read. One request in all shows that the cached token was used without fetching another.
TEST_F(QVConfigManagerDevicesTest, TheListingUsesTheCachedTokenAndReadsEveryObject) {
  rest.answer("GET", kResourcesPath,
              FakeHttpAnswer::ok("{\"data\":[{\"res\":\"r1\"},5,\"x\",{\"res\":\"r2\","
                                 "\"device_uuid\":\"u2\",\"device_name\":\"n2\"},"
                                 "{\"res\":7,\"device_name\":\"n3\"}]}"));
  const auto devices = list(kUser, kPassword);
  EXPECT_EQ(error.mErrorCode, 0);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0]->mResource, "r1");
  EXPECT_EQ(devices[0]->mDeviceUUID, "");
  EXPECT_EQ(devices[0]->mDeviceName, "");
  EXPECT_EQ(devices[1]->mResource, "r2");
  EXPECT_EQ(devices[1]->mDeviceUUID, "u2");
  EXPECT_EQ(devices[1]->mDeviceName, "n2");
  EXPECT_EQ(devices[2]->mResource, "");
  EXPECT_EQ(devices[2]->mDeviceName, "n3");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].method, "GET");
  EXPECT_EQ(sent()[0].target, kResourcesPath);
  EXPECT_GE(sent()[0].indexOfHeaderLine("Authorization:Bearer alice-tok"), 0);
  EXPECT_TRUE(log.contains(std::string("getDeviceResoucesFromServer() ") + rest.baseUrl() +
                           kResourcesPath));
}

// The status is 200 each time, so the code comes from the body alone: text that is not JSON, no
// "data", "data" that is an object, and a top level that is an array. An empty "data" array, by
// contrast, is a valid listing.
TEST_F(QVConfigManagerDevicesTest, ListingAnswersWithoutADataArrayGive303AndNoRecords) {
  for (const char* body : {"not json", "{}", "{\"data\":{}}", "[]"}) {
    rest.answer("GET", kResourcesPath, FakeHttpAnswer::ok(body));
    EXPECT_TRUE(list(kUser, kPassword).empty()) << body;
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR) << body;
  }
}

// The disconnect address without a resource signs out all devices, so an empty resource has to be
// refused before a request is built. Presetting 0 makes sure the code comes from this call.
TEST_F(QVConfigManagerDevicesTest, KickDeviceWithAnEmptyResourceSendsNothing) {
  error = QVError(0);
  manager->kickDevice(kUser, kPassword, "", error);
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVConfigManagerDevicesTest, KickAllDevicesDeletesTheDisconnectAddressItself) {
  rest.answer("DELETE", kDisconnectPath, FakeHttpAnswer::ok("{\"data\":{\"result\":true}}"));
  manager->kickAllDevices(kUser, kPassword, error);
  EXPECT_EQ(error.mErrorCode, 0);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].method, "DELETE");
  // The exact target matters: there is no resource segment and no trailing slash after
  // "disconnect".
  EXPECT_EQ(sent()[0].target, kDisconnectPath);
  EXPECT_TRUE(log.contains(std::string("kickDeviceWithResource() ") + rest.baseUrl() +
                           kDisconnectPath));
}

// With status 200, the sign-out counts as done when "data" holds a true "result" or, as in the
// second case, a "res" text; a false "result" or an empty "data" gives 303. Both 403 and 404 mean
// no permission here, unlike a 404 on the token request, which means an unknown user.
TEST_F(QVConfigManagerDevicesTest, SignOutAnswersAndStatusesHaveTheirCodes) {
  struct Case {
    FakeHttpAnswer answer;
    int expectedCode;
  };
  const Case cases[] = {
      {FakeHttpAnswer::ok("{\"data\":{\"result\":true}}"), 0},
      {FakeHttpAnswer::ok("{\"data\":{\"res\":\"phone\"}}"), 0},
      {FakeHttpAnswer::ok("{\"data\":{\"result\":false}}"), QVError::SERVER_UNKNOWN_ERROR},
      {FakeHttpAnswer::ok("{\"data\":{}}"), QVError::SERVER_UNKNOWN_ERROR},
      {FakeHttpAnswer::ok("{\"data\":[1]}"), QVError::SERVER_UNKNOWN_ERROR},
      {FakeHttpAnswer::ok("{}"), QVError::SERVER_UNKNOWN_ERROR},
      {FakeHttpAnswer::ok("nope"), QVError::SERVER_UNKNOWN_ERROR},
      {FakeHttpAnswer::withStatus(403), QVError::USER_NO_PERMISSION},
      {FakeHttpAnswer::withStatus(404), QVError::USER_NO_PERMISSION},
      {FakeHttpAnswer::withStatus(500), QVError::SERVER_UNKNOWN_ERROR},
      {FakeHttpAnswer::dropped(), QVError::SERVER_UNKNOWN_ERROR},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count below belongs to this call alone: exactly one request,
    // which means that neither a 500 nor a dropped connection is retried.
    rest.clearRequests();
    rest.answer("DELETE", std::string(kDisconnectPath) + "/phone", c.answer);
    manager->kickDevice(kUser, kPassword, "phone", error);
    EXPECT_EQ(error.mErrorCode, c.expectedCode) << c.answer.status << " " << c.answer.body;
    EXPECT_EQ(rest.requestCount(), 1u) << c.answer.status << " " << c.answer.body;
  }
  EXPECT_TRUE(log.contains("kickDeviceWithResource return code : 403  response : "));
}

// Percent-encoding keeps a slash, question mark or hash inside a name from changing the address:
// "a/../b c?x=1" becomes a%2F..%2Fb%20c%3Fx%3D1. Dots are left as they are, harmless while the
// slashes around them are encoded.
TEST_F(QVConfigManagerDevicesTest, UserAndResourceStayOnePathSegmentEach) {
  rest.answer("*", "/org/app/users/a%2F..%2Fb%20c%3Fx%3D1/disconnect/..%2F..%2Ftoken%23",
              FakeHttpAnswer::ok("{\"data\":{\"result\":true}}"));
  rest.answer("POST", kTokenPath, tokenAnswer("other-tok"));
  manager->kickDevice("a/../b c?x=1", "pw", "../../token#", error);
  EXPECT_EQ(error.mErrorCode, 0);
  // This user is not the login's, so the token request comes first and the sign-out is the second
  // entry.
  ASSERT_EQ(rest.requestCount(), 2u);
  EXPECT_EQ(sent()[1].target,
            "/org/app/users/a%2F..%2Fb%20c%3Fx%3D1/disconnect/..%2F..%2Ftoken%23");
}

// Encoding cannot help with a name that is just "." or "..", since dots are not escaped and such a
// segment could be resolved away, moving the request to another address. The resource and the user
// are refused with different codes, and not even a token request goes out.
TEST_F(QVConfigManagerDevicesTest, DotSegmentsAreRefusedWithoutARequest) {
  for (const char* resource : {".", ".."}) {
    manager->kickDevice(kUser, kPassword, resource, error);
    EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT) << resource;
  }
  for (const char* user : {".", ".."}) {
    list(user, kPassword);
    EXPECT_EQ(error.mErrorCode, QVError::USERNAME_ILLEGAL) << user;
  }
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVConfigManagerDevicesTest, A401OnTheCachedTokenRetriesOnceWithAFreshOne) {
  // The two answers are given in turn: the first GET gets the 401 and the repeated one the
  // listing.
  rest.answer("GET", kResourcesPath,
              {FakeHttpAnswer::withStatus(401),
               FakeHttpAnswer::ok("{\"data\":[{\"res\":\"r1\"}]}")});
  rest.answer("POST", kTokenPath, tokenAnswer("fresh-tok"));
  const auto devices = list(kUser, kPassword);
  EXPECT_EQ(error.mErrorCode, 0);
  ASSERT_EQ(devices.size(), 1u);
  const auto requests = sent();
  // Three requests in a fixed order: the GET with the cached token, the token fetch, and the GET
  // with the new token. The size is asserted first because the lines below index into the copy.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_GE(requests[0].indexOfHeaderLine("Authorization:Bearer alice-tok"), 0);
  EXPECT_EQ(requests[1].path, kTokenPath);
  EXPECT_GE(requests[2].indexOfHeaderLine("Authorization:Bearer fresh-tok"), 0);
  // The login's own account: the fresh token is the login's from now on.
  EXPECT_EQ(manager->loginInfo().loginToken(), "fresh-tok");
}

// The same 401 answers every GET, so only a limit on retries ends the call: two GETs and one token
// fetch, then 210, the number of USER_NO_PERMISSION.
TEST_F(QVConfigManagerDevicesTest, A401AfterTheRetryEndsWith210) {
  rest.answer("GET", kResourcesPath, FakeHttpAnswer::withStatus(401));
  rest.answer("POST", kTokenPath, tokenAnswer("fresh-tok"));
  EXPECT_TRUE(list(kUser, kPassword).empty());
  EXPECT_EQ(error.mErrorCode, QVError::USER_NO_PERMISSION);
  EXPECT_EQ(requestsTo(kResourcesPath), 2u);
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
}

TEST_F(QVConfigManagerDevicesTest, OtherCredentialsUseATokenOfTheirOwn) {
  // Taken before the call so that the checks at the end can show that bob's token did not touch
  // the login's save time.
  const long long aliceTime = manager->tokenSaveTime();
  rest.answer("POST", kTokenPath, tokenAnswer("bob-tok"));
  rest.answer("GET", "/org/app/users/bob/resources", FakeHttpAnswer::withStatus(401));
  EXPECT_TRUE(list("bob", "bob-pw").empty());
  // A refusal of a token fetched for the call is final.
  EXPECT_EQ(error.mErrorCode, QVError::USER_NO_PERMISSION);
  const auto requests = sent();
  // No second GET, unlike with the cached token: a fresh token that is refused cannot be stale, so
  // fetching another would gain nothing.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kTokenPath);
  EXPECT_NE(requests[0].body.find("\"username\":\"bob\""), std::string::npos);
  EXPECT_GE(requests[1].indexOfHeaderLine("Authorization:Bearer bob-tok"), 0);

  // A token fetched for other credentials lives for that call only. The login information, the
  // save time, the database and the header value from restToken() must all still be alice's, and
  // bob must have no row of his own; otherwise later requests of the login could go out under the
  // wrong account.
  EXPECT_EQ(manager->loginInfo().loginToken(), "alice-tok");
  EXPECT_EQ(manager->tokenSaveTime(), aliceTime);
  std::string saved;
  long long savedTime = 0;
  EXPECT_FALSE(database->getToken("bob", saved, savedTime));
  ASSERT_TRUE(database->getToken(kUser, saved, savedTime));
  EXPECT_EQ(saved, "alice-tok");
  EXPECT_EQ(manager->restToken(false), "Bearer alice-tok");
}

// The user name alone does not earn the cached token: the password has to match as well. With
// another password a token is fetched for the call, and the login keeps "alice-tok".
TEST_F(QVConfigManagerDevicesTest, TheLoginUserWithAnotherPasswordIsOtherCredentials) {
  rest.answer("POST", kTokenPath, tokenAnswer("other-tok"));
  rest.answer("GET", kResourcesPath, FakeHttpAnswer::ok("{\"data\":[]}"));
  list(kUser, "another-pw");
  EXPECT_EQ(error.mErrorCode, 0);
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
  EXPECT_EQ(manager->loginInfo().loginToken(), "alice-tok");
}

// The device request is never sent when no token can be had, and the caller sees the code of the
// token step: a 404 there means the user does not exist, and an empty password gives
// USERNAME_ILLEGAL.
TEST_F(QVConfigManagerDevicesTest, AFailedTokenFetchEndsTheCallWithItsCode) {
  rest.answer("POST", kTokenPath, FakeHttpAnswer::withStatus(404));
  list("bob", "bob-pw");
  EXPECT_EQ(error.mErrorCode, QVError::USER_DOES_NOT_EXIST);
  manager->kickAllDevices("bob", "", error);
  EXPECT_EQ(error.mErrorCode, QVError::USERNAME_ILLEGAL);
  EXPECT_EQ(requestsTo("/org/app/users/bob/resources"), 0u);
  EXPECT_EQ(requestsTo("/org/app/users/bob/disconnect"), 0u);
}

// Covers both ways into a call: alice has a cached token and bob would need to fetch one. The
// count of 0 shows that the check comes before the token request too.
TEST_F(QVConfigManagerDevicesTest, ServingDisabledSendsNothingAtAll) {
  dns->getServingConfig().set(QVDNSManager::QVServingConfig::DISABLED, 180, 180);
  list(kUser, kPassword);
  EXPECT_EQ(error.mErrorCode, QVError::SERVING_DISABLED);
  manager->kickAllDevices("bob", "bob-pw", error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVING_DISABLED);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVConfigManagerDevicesTest, NoPasswordOrTokenReachesTheLog) {
  // The token and the password share the prefix "bob-secret", so one search in the loop below
  // finds a leak of either.
  rest.answer("POST", kTokenPath, tokenAnswer("bob-secret-tok"));
  // A refusal that echoes what it was sent.
  rest.answer("GET", "/org/app/users/bob/resources",
              FakeHttpAnswer::withStatus(500, "bad bob-secret-pw bob-secret-tok"));
  list("bob", "bob-secret-pw");
  rest.answer("GET", kResourcesPath, FakeHttpAnswer::withStatus(500, "bad alice-tok"));
  list(kUser, kPassword);
  // The response is still logged, with each secret replaced by six asterisks. "bad" and the status
  // remain, so the line stays useful for diagnosis.
  EXPECT_TRUE(log.contains("getDeviceResoucesFromServer return code : 500  response : bad "
                           "****** ******"));
  // Goes over every captured line, not just the response lines, since a request could leak its
  // header or body as well; "Authorization" stands for a logged header line.
  for (const std::string& line : log.texts()) {
    for (const char* secret : {"bob-secret", "alice-tok", kPassword, "Authorization"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex
