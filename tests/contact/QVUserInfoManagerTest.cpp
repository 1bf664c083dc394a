// The user profile manager against fake REST servers: the form of an update and the JSON of
// a fetch byte for byte, their header lines, and how each answer ends a call.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "QVChatConfigs.h"
#include "QVUserInfoManager.h"
#include "RestFixture.h"
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {
namespace {

// The last segment is the login user, so a test that changes the user name needs a path of its
// own. The fetch path names no user, as the targets travel in the body.
constexpr const char* kOwnPath = "/org/app/metadata/user/alice";
constexpr const char* kFetchPath = "/org/app/metadata/user/get";

class QVUserInfoManagerTest : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    // The base class must be set up first, since it provides the servers and the manager used from
    // here on.
    loadRestServers({restHost(rest)});
    // With a token in the cache the first request carries t and needs no fetch, so a test can
    // expect exactly one request.
    cacheToken("t");
    // A refresh would succeed here and show up as one more request on the same server; the counts
    // rely on that to prove that none happens.
    rest.answer("POST", kTokenPath, tokenAnswer("t2"));
    profiles = std::make_unique<QVUserInfoManager>(manager);
  }

  // Both helpers write to the same response and error members, so a test with several calls has to
  // reset them where the earlier value would blur the result.
  void update(const std::string& json) { profiles->updateOwnUserInfo(json, response, error); }
  void fetch(const std::vector<std::string>& targets = {"bob"},
             const std::vector<std::string>& properties = {"nickname"}) {
    profiles->fetchUsersPropertyByType(targets, properties, response, error);
  }

  std::unique_ptr<QVUserInfoManager> profiles;
  // A marker for output that was never written: failed calls must leave the caller's text as it
  // was, not empty it.
  std::string response = "earlier";
  QVError error;
};

// --- The update ---

TEST_F(QVUserInfoManagerTest, AnUpdatePutsAFormWithItsTwoHeaderLinesInOrder) {
  rest.answer("PUT", kOwnPath, FakeHttpAnswer::ok(R"({"data":{"a":"Ann"}})"));
  // The array under t has no form value and is dropped, the number 30 becomes text, and the space
  // is written as %20, not as a plus sign.
  update(R"({"a":"Ann","avatarurl":"x y","n":30,"t":[1]})");
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The caller gets the content of "data" alone, without the object around it.
  EXPECT_EQ(response, R"({"a":"Ann"})");
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "PUT");
  EXPECT_EQ(sent.target, kOwnPath);
  EXPECT_EQ(sent.body, "a=Ann&avatarurl=x%20y&n=30");
  const int type =
      sent.indexOfHeaderLine("Content-Type:application/x-www-form-urlencoded;charset=utf-8");
  const int authorization = sent.indexOfHeaderLine("Authorization:Bearer t");
  EXPECT_GE(type, 0);
  EXPECT_LT(type, authorization);
}

TEST_F(QVUserInfoManagerTest, EveryNameAndValueOfTheFormIsEncoded) {
  struct Case {
    const char* json;
    const char* form;
  };
  // Names are encoded like values, and the members keep the order of the JSON text. Null, objects
  // and arrays are skipped, but an empty string stays as "s=". Integers keep all their digits up
  // to the 64-bit limits, 2.0 shrinks to 2, and 1e21 is printed as 1e+21, whose plus sign becomes
  // %2B. The ë is two UTF-8 bytes, hence %C3%AB.
  const Case cases[] = {
      {R"({"a":"a&b=c"})", "a=a%26b%3Dc"},
      {R"({"avatarurl":"https://h/p?q=1&r"})", "avatarurl=https%3A%2F%2Fh%2Fp%3Fq%3D1%26r"},
      {R"({"a b&c=":"v"})", "a%20b%26c%3D=v"},
      {R"({"nickname":"Zoë"})", "nickname=Zo%C3%AB"},
      {R"({"on":true,"off":false})", "on=true&off=false"},
      {R"({"small":-2147483648,"big":4294967296,"huge":18446744073709551615})",
       "small=-2147483648&big=4294967296&huge=18446744073709551615"},
      {R"({"low":-9223372036854775808})", "low=-9223372036854775808"},
      {R"({"half":0.5,"tenth":0.1,"whole":2.0,"large":1e21})",
       "half=0.5&tenth=0.1&whole=2&large=1e%2B21"},
      {R"({"z":null,"o":{},"l":[],"s":""})", "s="},
      {R"({"t":[1]})", ""},
      {"{}", ""},
  };
  rest.answer("PUT", kOwnPath, FakeHttpAnswer::ok(R"({"data":{}})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    rest.clearRequests();
    update(c.json);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    // Holds for the empty forms too: an object without usable members is still sent, not treated
    // as nothing to do.
    ASSERT_EQ(rest.requestCount(), 1u);
    EXPECT_EQ(rest.lastRequest().body, c.form);
  }
}

TEST_F(QVUserInfoManagerTest, AnEmptyFormAnnouncesAnEmptyBody) {
  rest.answer("PUT", kOwnPath, FakeHttpAnswer::ok(R"({"data":{}})"));
  update("{}");
  // The length is stated even when there is nothing to send, so the server can tell an empty body
  // from one that is yet to come.
  EXPECT_EQ(rest.lastRequest().header("Content-Length"), "0");
}

TEST_F(QVUserInfoManagerTest, TextThatIsNoJsonObjectSendsNothing) {
  // Valid JSON is not enough: an array, a string and a number are refused just like broken text,
  // because only an object has names for the form. An empty object is accepted.
  for (const char* text : {"", "oops", "[1]", "\"a\"", "{\"a\":", "3"}) {
    SCOPED_TRACE(text);
    update(text);
    EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(error.mDescription, "Illegal argument");
  }
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(response, "earlier");
}

// --- The fetch ---

TEST_F(QVUserInfoManagerTest, AFetchPostsTheListsAsJsonWithItsTwoHeaderLinesInOrder) {
  rest.answer("POST", kFetchPath, FakeHttpAnswer::ok(R"({"data":{"bob":{"nickname":"B"}}})"));
  fetch({"bob", "carol"}, {"nickname"});
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(response, R"({"bob":{"nickname":"B"}})");
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, kFetchPath);
  // The body has "properties" before "targets", although the call takes them the other way round;
  // the names within each list keep their order.
  EXPECT_EQ(sent.body, R"({"properties":["nickname"],"targets":["bob","carol"]})");
  const int authorization = sent.indexOfHeaderLine("Authorization:Bearer t");
  // Differs from the update in two ways: the type follows the authorization, and its line has a
  // space after the colon.
  const int type = sent.indexOfHeaderLine("Content-Type: application/json");
  EXPECT_GE(authorization, 0);
  EXPECT_LT(authorization, type);
}

TEST_F(QVUserInfoManagerTest, AFetchWithoutUsersOrAttributesSendsNothing) {
  fetch({}, {"nickname"});
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  // Cleared so that the second check depends on the second call and not on what the first one left
  // behind.
  error = QVError();
  fetch({"bob"}, {});
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(response, "earlier");
}

// --- Outcomes ---

TEST_F(QVUserInfoManagerTest, EachAnswerEndsACallWithItsCode) {
  struct Case {
    const char* name;
    bool isUpdate;
    FakeHttpAnswer answer;
    int code;
    // Null means the standard description of the code, for codes whose text is of no interest
    // here.
    const char* description;
    const char* response;
  };
  // A 200 is judged by its body. A positive numeric "error" becomes the code itself, so 3 gives 3
  // even with "data" present; a negative one gives 1; zero or a text is ignored. Without an object
  // under "data" the result is 1. Two statuses depend on the call: 403 is 901 for an update but 1
  // for a fetch, and 400 is 900 for a fetch but 1 for an update.
  const std::vector<Case> cases = {
      {"data", true, FakeHttpAnswer::ok(R"({"data":{"x":1}})"), 0, "No error", R"({"x":1})"},
      {"data, fetched", false, FakeHttpAnswer::ok(R"({"data":{"x":1}})"), 0, "No error",
       R"({"x":1})"},
      {"error 3", true, FakeHttpAnswer::ok(R"({"error":3,"data":{}})"), 3, nullptr, "earlier"},
      {"error 3, fetched", false, FakeHttpAnswer::ok(R"({"error":3,"data":{}})"), 3, nullptr,
       "earlier"},
      {"error 0 is no error", true, FakeHttpAnswer::ok(R"({"error":0,"data":{"y":2}})"), 0,
       "No error", R"({"y":2})"},
      {"negative error", true, FakeHttpAnswer::ok(R"({"error":-7,"data":{}})"), 1,
       "General error", "earlier"},
      {"error as text", true, FakeHttpAnswer::ok(R"({"error":"3","data":{"z":3}})"), 0,
       "No error", R"({"z":3})"},
      {"no JSON", true, FakeHttpAnswer::ok("oops"), 1, "General error", "earlier"},
      {"an array", false, FakeHttpAnswer::ok("[]"), 1, "General error", "earlier"},
      {"no data", true, FakeHttpAnswer::ok("{}"), 1, "General error", "earlier"},
      {"data no object", false, FakeHttpAnswer::ok(R"({"data":[1]})"), 1, "General error",
       "earlier"},
      {"401", true, FakeHttpAnswer::withStatus(401), 202, "Username or password is wrong",
       "earlier"},
      {"401, fetched", false, FakeHttpAnswer::withStatus(401), 202,
       "Username or password is wrong", "earlier"},
      {"403", true, FakeHttpAnswer::withStatus(403), 901, "userinfo datalength exceed",
       "earlier"},
      {"403, fetched", false, FakeHttpAnswer::withStatus(403), 1, "General error", "earlier"},
      {"400, fetched", false, FakeHttpAnswer::withStatus(400), 900, "Userinfo users exceed",
       "earlier"},
      {"400", true, FakeHttpAnswer::withStatus(400), 1, "General error", "earlier"},
      {"404", true, FakeHttpAnswer::withStatus(404), 204, "User dosn't exist", "earlier"},
      {"504", false, FakeHttpAnswer::withStatus(504), 300, "Server is not reachable",
       "earlier"},
      {"500", true, FakeHttpAnswer::withStatus(500), 1, "General error", "earlier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rest.clearRequests();
    // Both outputs are set back for each case, or a success would leave its text for the failure
    // after it.
    response = "earlier";
    error = QVError();
    rest.answer(c.isUpdate ? "PUT" : "POST", c.isUpdate ? kOwnPath : kFetchPath, c.answer);
    if (c.isUpdate) {
      update(R"({"a":"b"})");
    } else {
      fetch();
    }
    EXPECT_EQ(error.mErrorCode, c.code);
    // Both branches turn into a std::string, so the null pointer itself is never compared.
    EXPECT_EQ(error.mDescription, c.description ? c.description : QVError(c.code, "").mDescription);
    EXPECT_EQ(response, c.response);
    // No answer asks for a second attempt, nor a 401 for a new token.
    EXPECT_EQ(rest.requestCount(), 1u);
  }
}

TEST_F(QVUserInfoManagerTest, EachAttemptIsLogged) {
  rest.answer("PUT", kOwnPath, FakeHttpAnswer::withStatus(403, "too long"));
  rest.answer("POST", kFetchPath, FakeHttpAnswer::withStatus(400, "too many"));
  update(R"({"a":"b"})");
  fetch();
  // The log shows the HTTP status, 403 and 400, and not the codes 901 and 900 that the caller
  // gets. The two calls also put status and body in opposite order.
  EXPECT_TRUE(log.contains("updateOwnUserInfo code:403  response: too long"));
  EXPECT_TRUE(log.contains("fetchOwnInfo response: too many code:400"));
}

TEST_F(QVUserInfoManagerTest, ARefusedSecureHostIsLeftForTheNextRestHost) {
  FakeHttpServer second;
  second.answer("POST", kFetchPath, FakeHttpAnswer::ok(R"({"data":{"x":1}})"));
  // The plain server is listed as https, so its handshake fails and the fetch moves on to the
  // second entry.
  loadRestServers({restHost(rest, "https"), restHost(second)});
  fetch();
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(response, R"({"x":1})");
  ASSERT_EQ(second.requestCount(), 1u);
  // The whole body goes out again to the next host, and the error ends up clear.
  EXPECT_EQ(second.lastRequest().body, R"({"properties":["nickname"],"targets":["bob"]})");
}

TEST_F(QVUserInfoManagerTest, ARefusedSecureHostWithoutANextOneEndsAfterOneAttempt) {
  loadRestServers({restHost(rest, "https")});
  // Past its only entry the list is downloaded again, and that download fails.
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(500));
  update(R"({"a":"b"})");
  // A refused connection is reported as an unreachable server, while a timeout ends as a general
  // error.
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // Counted in the log because a failed handshake leaves no HTTP request on the server to count.
  EXPECT_EQ(log.count("updateOwnUserInfo code:"), 1u);
  EXPECT_EQ(response, "earlier");
}

TEST_F(QVUserInfoManagerTest, ATimedOutTransferIsAGeneralError) {
  QVHttpRequest::TestOverrides overrides;
  // 200 ms against an answer delayed by 30 seconds: the client gives up long before the answer
  // could arrive.
  overrides.timeoutMs = 200;
  ScopedHttpTestOverrides shortTransfers(overrides);
  rest.answer("POST", kFetchPath,
              FakeHttpAnswer::ok(R"({"data":{}})").delayed(std::chrono::seconds(30)));
  fetch();
  EXPECT_EQ(error.mErrorCode, QVError::GENERAL_ERROR);
  // The request did reach the server, and the timeout does not lead to another one.
  EXPECT_EQ(rest.requestCount(), 1u);
}

TEST_F(QVUserInfoManagerTest, WithoutARestServerNothingIsSent) {
  // Switched off after SetUp has loaded the list, so even a list that is already there is not
  // used.
  configs->privateConfigs()->setEnableDns(false);
  update(R"({"a":"b"})");
  EXPECT_EQ(error.mErrorCode, QVError::GENERAL_ERROR);
  error = QVError();
  fetch();
  EXPECT_EQ(error.mErrorCode, QVError::GENERAL_ERROR);
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(log.contains("updateOwnUserInfo:: no REST server to send to"));
}

TEST_F(QVUserInfoManagerTest, TheLoginUserIsOneEncodedSegment) {
  // The profile manager already exists at this point, so it has to read the user name at each
  // call; a path built once would still end in alice.
  manager->setUserName("al ice");
  rest.answer("PUT", "/org/app/metadata/user/al%20ice", FakeHttpAnswer::ok(R"({"data":{}})"));
  update(R"({"a":"b"})");
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, "/org/app/metadata/user/al%20ice");
}

TEST_F(QVUserInfoManagerTest, NoLogLineHoldsTheToken) {
  // One refusal and one answer that is no JSON, so the failure lines of both calls are searched.
  rest.answer("PUT", kOwnPath, FakeHttpAnswer::withStatus(401));
  rest.answer("POST", kFetchPath, FakeHttpAnswer::ok("oops"));
  update(R"({"a":"b"})");
  fetch();
  // Makes sure that both calls got as far as sending a token before its absence from the log is
  // taken as proof.
  ASSERT_EQ(rest.requestCount(), 2u);
  EXPECT_EQ(log.count("Bearer"), 0u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
