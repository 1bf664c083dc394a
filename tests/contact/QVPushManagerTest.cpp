// The push manager against a fake REST server, with a session logged in to a fake message
// server: the address and header lines of the user resource, how each answer ends an
// exchange, the bodies of the updates byte for byte, the read after an update, and the
// cache.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "PushFixture.h"
#include "QVChatConfigs.h"
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {
namespace {

using Style = QVPushConfigs::QVPushDisplayStyle;

// Token fetches go to the REST host as well, so the helpers pick requests by path and leave the
// fetches out of the counts.
class QVPushManagerTest : public PushFixture {
 protected:
  size_t userRequests() const { return requestsTo(kUserPath); }
  // Copies in the order of arrival, so index 0 is the first attempt and index 1 the one after it.
  std::vector<FakeHttpRecord> userRequestsSent() const {
    std::vector<FakeHttpRecord> sent;
    for (const FakeHttpRecord& request : rest.requests()) {
      if (request.path == kUserPath) sent.push_back(request);
    }
    return sent;
  }
};

// --- The read ---

TEST_F(QVPushManagerTest, TheReadGetsTheUserResourceWithItsThreeHeaderLinesInOrder) {
  // The answers in the list are used one per request, and the last one serves again when more
  // requests come, which lets a single 401 stand for two refusals.
  answerUser("GET", {userAnswer()});
  QVError error;
  push->getUserConfigsFromServer(error);
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, kUserPath);
  EXPECT_EQ(sent.body, "");
  const int accept = sent.indexOfHeaderLine("Accept:application/json");
  const int authorization = sent.indexOfHeaderLine("Authorization:Bearer t");
  const int type = sent.indexOfHeaderLine("Content-Type:application/json");
  // Only the first index is compared with zero. The two strict comparisons put the others above
  // it, so a negative index at any of the three places fails the test.
  EXPECT_GE(accept, 0);
  EXPECT_LT(accept, authorization);
  EXPECT_LT(authorization, type);
}

TEST_F(QVPushManagerTest, ASuccessfulReadIsCachedAndSharedWithTheCaller) {
  // Nothing is read on demand: before the first fetch the getter hands out null.
  EXPECT_EQ(push->getPushConfigs(), nullptr);
  answerUser("GET", {userAnswer(R"("nickname":"Ann","notification_ignored_users":["u1"])")});
  QVError error;
  const auto record = push->getUserConfigsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(error.mDescription, "No error");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->getDisplayName(), "Ann");
  EXPECT_EQ(record->getIgnoreUIds(), std::vector<std::string>{"u1"});
  // Shared pointers compare by address, so this holds only if the caller and the cache have the
  // same object, not an equal copy.
  EXPECT_EQ(push->getPushConfigs(), record);
  // Only the start of the logged body is compared: the prefix with its three spaces, then the
  // entity list that wraps the members given to userAnswer.
  EXPECT_TRUE(log.contains(std::string("get user configs:   ") + R"({"entities":[{"nickname")"));
}

TEST_F(QVPushManagerTest, EachAnswerEndsTheExchangeWithItsCode) {
  struct Case {
    const char* name;
    std::vector<FakeHttpAnswer> answers;
    int code;
    size_t requests;
    size_t tokenFetches;
    bool cached;
  };
  // Only a 401 leads to a second attempt, after one token fetch; a second 401 ends with 202. A 200
  // needs a JSON object as its body: "{}" is enough and is cached, while an array, plain text or
  // an empty body gives 209. A 204 with its empty body is a failure too.
  const std::vector<Case> cases = {
      {"401, then 200", {FakeHttpAnswer::withStatus(401), userAnswer()}, 0, 2, 1, true},
      {"401 twice", {FakeHttpAnswer::withStatus(401)}, 202, 2, 1, false},
      {"404", {FakeHttpAnswer::withStatus(404)}, 204, 1, 0, false},
      {"504", {FakeHttpAnswer::withStatus(504)}, 300, 1, 0, false},
      {"500", {FakeHttpAnswer::withStatus(500)}, 209, 1, 0, false},
      {"400", {FakeHttpAnswer::withStatus(400)}, 209, 1, 0, false},
      {"200, no JSON", {FakeHttpAnswer::ok("oops")}, 209, 1, 0, false},
      {"200, an array", {FakeHttpAnswer::ok("[]")}, 209, 1, 0, false},
      {"200, empty", {FakeHttpAnswer::ok("")}, 209, 1, 0, false},
      {"200, {}", {FakeHttpAnswer::ok("{}")}, 0, 1, 0, true},
      {"204", {FakeHttpAnswer::withStatus(204, "")}, 209, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the cache before each case, so a null afterwards shows that the failed read emptied
    // it. The counts below start from zero after this call.
    readOnce();
    answerUser("GET", c.answers);
    QVError error;
    const auto record = push->getUserConfigsFromServer(error);
    EXPECT_EQ(error.mErrorCode, c.code);
    // An error built with an empty text takes the standard description of its code, which is what
    // the manager has to report.
    EXPECT_EQ(error.mDescription, QVError(c.code, "").mDescription);
    EXPECT_EQ(userRequests(), c.requests);
    // Exactly one fetch for either 401 case; the token is not fetched again after the second
    // refusal.
    EXPECT_EQ(requestsTo(kTokenPath), c.tokenFetches);
    EXPECT_EQ(record != nullptr, c.cached);
    // A failed read empties the cache.
    EXPECT_EQ(push->getPushConfigs(), record);
  }
}

// The second attempt must build its header lines anew: with the lines of the first one it would
// repeat the refused token t instead of sending t2.
TEST_F(QVPushManagerTest, TheRefreshedTokenGoesWithTheSecondAttempt) {
  answerUser("GET", {FakeHttpAnswer::withStatus(401), userAnswer()});
  QVError error;
  push->getUserConfigsFromServer(error);
  const std::vector<FakeHttpRecord> sent = userRequestsSent();
  // An assertion and not an expectation, since the lines below index both elements.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_GE(sent[0].indexOfHeaderLine("Authorization:Bearer t"), 0);
  EXPECT_GE(sent[1].indexOfHeaderLine("Authorization:Bearer t2"), 0);
}

TEST_F(QVPushManagerTest, ARefusedSecureHostIsLeftForTheNextRestHost) {
  // The list says https, the server speaks plain HTTP: the handshake fails (-5).
  FakeHttpServer second;
  second.answer("GET", kUserPath, userAnswer());
  // Order matters: the refused entry comes first, so the second server is reached only by moving
  // on in the list. The failure of the first host must not show in the error of a read that
  // succeeds in the end.
  loadRestServers({restHost(rest, "https"), restHost(second)});
  QVError error;
  EXPECT_NE(push->getUserConfigsFromServer(error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(second.requestCount(), 1u);
  EXPECT_EQ(second.lastRequest().target, kUserPath);
  // A change of host is no reason for a new token: the second host gets the cached t, and its
  // single request is the read itself.
  EXPECT_GE(second.lastRequest().indexOfHeaderLine("Authorization:Bearer t"), 0);
}

TEST_F(QVPushManagerTest, ARefusedSecureHostWithoutANextOneFailsAfterOneRequest) {
  // The list has to be loaded while its download still works; the failing answer is set only
  // afterwards.
  loadRestServers({restHost(rest, "https")});
  // Past its only entry the list is downloaded again, and that download fails.
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(500));
  // A failed handshake brings no HTTP request to the server, so attempts are counted by their log
  // lines, relative to those already written by the setup.
  const size_t failedTransfers = log.count("Http error code: ");
  QVError error;
  EXPECT_EQ(push->getUserConfigsFromServer(error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::PUSH_CONFIGURATION_UPDATE_FAILED);
  EXPECT_EQ(error.mDescription, "Update push configuration failed");
  // One handshake, and no second attempt.
  EXPECT_EQ(log.count("Http error code: "), failedTransfers + 1);
}

TEST_F(QVPushManagerTest, ATimedOutTransferIsAFailedExchange) {
  QVHttpRequest::TestOverrides overrides;
  // The answer is held back for 30 seconds, far past this limit of 200 ms, so the client's timeout
  // ends the transfer and not the server.
  overrides.timeoutMs = 200;
  ScopedHttpTestOverrides shortTransfers(overrides);
  answerUser("GET", {userAnswer().delayed(std::chrono::seconds(30))});
  QVError error;
  EXPECT_EQ(push->getUserConfigsFromServer(error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::PUSH_CONFIGURATION_UPDATE_FAILED);
  // One request: a timeout is not tried again, unlike a 401 or a refused secure host with another
  // entry behind it.
  EXPECT_EQ(userRequests(), 1u);
}

// The login check comes before the exchange, so a read refused here leaves the cache alone,
// whereas a read that fails later empties it.
TEST_F(QVPushManagerTest, LoggedOutNothingIsSentAndTheCacheStays) {
  const auto cached = readOnce();
  session->logout();
  ASSERT_FALSE(session->isLoggedIn());
  // Drops whatever was recorded up to the logout, so the zero below speaks for the two calls only.
  rest.clearRequests();
  QVError error;
  EXPECT_EQ(push->getUserConfigsFromServer(error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(error.mDescription, "User is not login");
  push->updatePushNickName("Ann", error);
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(push->getPushConfigs(), cached);
}

TEST_F(QVPushManagerTest, WithoutARestServerNothingIsSent) {
  // The cache is filled while a server is still configured; otherwise the null after the failed
  // read would prove nothing.
  readOnce();
  // A private deployment without a REST server.
  configs->privateConfigs()->setEnableDns(false);
  QVError error;
  EXPECT_EQ(push->getUserConfigsFromServer(error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::PUSH_CONFIGURATION_UPDATE_FAILED);
  // Having no host counts as a failed read, so the cache is emptied, in contrast to the logged-out
  // case.
  EXPECT_EQ(push->getPushConfigs(), nullptr);
  push->updatePushNickName("Ann", error);
  EXPECT_EQ(error.mErrorCode, QVError::PUSH_CONFIGURATION_UPDATE_FAILED);
  EXPECT_EQ(rest.requestCount(), 0u);
  // Each of the two paths writes its own line, so both are seen to stop before sending.
  EXPECT_TRUE(log.contains("getUserConfigsFromServer:: no REST server to send to"));
  EXPECT_TRUE(log.contains("_updateUserConfigsWithParams:: no REST server to send to"));
}

// The name is encoded as a whole: a space becomes %20, and a slash becomes %2F, since a bare one
// would split the user into two path segments.
TEST_F(QVPushManagerTest, TheUserIsOneEncodedSegment) {
  manager->setUserName("al ice");
  rest.answer("GET", "/org/app/users/al%20ice", userAnswer());
  QVError error;
  push->getUserConfigsFromServer(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  manager->setUserName("a/b");
  // No answer is set for this path, and only the target matters. Two requests in all mean that the
  // unsuccessful update was not followed by a read.
  push->updatePushNickName("Ann", error);
  const std::vector<FakeHttpRecord> sent = rest.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].target, "/org/app/users/al%20ice");
  EXPECT_EQ(sent[1].target, "/org/app/users/a%2Fb");
}

TEST_F(QVPushManagerTest, LogoutEndsTheCache) {
  readOnce();
  // Initialising keeps a cache that is already filled; only onDestroy drops it.
  push->onInit();
  EXPECT_NE(push->getPushConfigs(), nullptr);
  push->onDestroy();
  EXPECT_EQ(push->getPushConfigs(), nullptr);
}

// --- The updates ---

struct Update {
  const char* name;
  // Gives calls with different parameters one shape, so that a single loop can run them all.
  std::function<void(QVPushManager&, QVError&)> run;
  // The exact text expected in the PUT; left empty in the table of calls that send nothing.
  std::string body;
};

// Puts the device first: withDevice of "nickname":"" gives {"device_id":"<uuid>","nickname":""}.
// The bodies for ignored users are written out by hand because there the device comes last.
std::string withDevice(const std::string& members) {
  return std::string("{\"device_id\":\"") + kDeviceUuid + "\"," + members + "}";
}

TEST_F(QVPushManagerTest, EachUpdateSendsItsBodyAndThenReadsTheSettingsAgain) {
  const Style style1 = Style(1);
  // Users and groups are treated differently. User names keep the order of the call and their
  // repeats, so u2, u1, u2 gives three members, while an empty name is left out. Group names end
  // up inside the member names, sorted and once each, so g1, g0, g1 gives g0 and then g1.
  const std::vector<Update> updates = {
      {"do-not-disturb off",
       [&](QVPushManager& m, QVError& e) {
         // When the status is off the hours 22 and 7 are dropped, although the caller passes them.
         m.updatePushNoDisturbing(style1, QVPushConfigs::NO_DISTURB_OFF, 22, 7, e);
       },
       withDevice(R"("notification_display_style":1,"notification_no_disturbing":0)")},
      {"do-not-disturb at hours",
       [&](QVPushManager& m, QVError& e) {
         // A span over midnight is sent as given, from 22 to 7; the end stands before the start
         // because the members are in alphabetical order.
         m.updatePushNoDisturbing(style1, QVPushConfigs::NO_DISTURB_CUSTOM, 22, 7, e);
       },
       withDevice(R"("notification_display_style":1,"notification_no_disturbing":1,)"
                  R"("notification_no_disturbing_end":7,"notification_no_disturbing_start":22)")},
      {"do-not-disturb at one hour",
       [&](QVPushManager& m, QVError& e) {
         // Equal hours span nothing, so both are left out, but the status is still sent as 1.
         m.updatePushNoDisturbing(style1, QVPushConfigs::NO_DISTURB_CUSTOM, 7, 7, e);
       },
       withDevice(R"("notification_display_style":1,"notification_no_disturbing":1)")},
      {"all day",
       [&](QVPushManager& m, QVError& e) {
         // All day has the same status 1 on the wire as custom hours; the span from 0 to 24 goes
         // with it.
         m.updatePushNoDisturbing(Style(0), QVPushConfigs::NO_DISTURB_ALL_DAY, 0, 24, e);
       },
       withDevice(R"("notification_display_style":0,"notification_no_disturbing":1,)"
                  R"("notification_no_disturbing_end":24,"notification_no_disturbing_start":0)")},
      {"empty nickname", [](QVPushManager& m, QVError& e) { m.updatePushNickName("", e); },
       withDevice(R"("nickname":"")")},
      {"nickname", [](QVPushManager& m, QVError& e) { m.updatePushNickName("A \"n\"", e); },
       withDevice(R"("nickname":"A \"n\"")")},
      {"display style",
       [](QVPushManager& m, QVError& e) { m.updatePushDisplayStyle(Style(3), e); },
       withDevice(R"("notification_display_style":3)")},
      {"ignored users",
       [](QVPushManager& m, QVError& e) { m.ignoreUsersPush({"u1", ""}, true, e); },
       std::string(R"({"notification_ignore_users":{"u1":true},"device_id":")") + kDeviceUuid +
           "\"}"},
      {"users no longer ignored",
       [](QVPushManager& m, QVError& e) { m.ignoreUsersPush({"u2", "u1", "u2"}, false, e); },
       std::string(R"({"notification_ignore_users":{"u2":false,"u1":false,"u2":false},)") +
           "\"device_id\":\"" + kDeviceUuid + "\"}"},
      {"one group", [](QVPushManager& m, QVError& e) { m.ignoreGroupPush("g2", false, e); },
       withDevice(R"("notification_ignore_g2":false)")},
      {"groups, one twice",
       [](QVPushManager& m, QVError& e) { m.ignoreGroupsPush({"g1", "g0", "g1"}, true, e); },
       withDevice(R"("notification_ignore_g0":true,"notification_ignore_g1":true)")},
      {"bind", [](QVPushManager& m, QVError& e) { m.bindUserDeviceToken("tok", "fcm-1", e); },
       withDevice(R"("device_token":"tok","notifier_name":"fcm-1")")},
      {"unbind", [](QVPushManager& m, QVError& e) { m.unBindUserDeviceToken("fcm-1", e); },
       withDevice(R"("device_token":"","notifier_name":"fcm-1")")},
      {"a new record",
       [](QVPushManager& m, QVError& e) {
         // A record with nothing set still has values for style and status, and both are sent as
         // 0.
         m.updateUserConfigsWithoutIgnoredGroupIds(std::make_shared<QVPushConfigs>(), e);
       },
       withDevice(R"("notification_display_style":0,"notification_no_disturbing":0)")},
  };
  answerUser("PUT", {FakeHttpAnswer::ok("{}")});
  for (const Update& update : updates) {
    SCOPED_TRACE(update.name);
    rest.clearRequests();
    // Set anew for each case with a name that no update sends, so finding it in the cache proves
    // that the settings came from the read and not from the PUT.
    answerUser("GET", {userAnswer(R"("nickname":"read again")")});
    // Starts as a failure, so the update has to reset the error itself for the check to pass.
    QVError error(QVError::GENERAL_ERROR, "");
    update.run(*push, error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    const std::vector<FakeHttpRecord> sent = rest.requests();
    // One PUT, then one GET. The order matters, as a read before the update would cache the old
    // settings.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].target, kUserPath);
    EXPECT_EQ(sent[0].body, update.body);
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_EQ(sent[1].target, kUserPath);
    ASSERT_NE(push->getPushConfigs(), nullptr);
    EXPECT_EQ(push->getPushConfigs()->getDisplayName(), "read again");
  }
  EXPECT_TRUE(log.contains("update user configs: {}"));
}

TEST_F(QVPushManagerTest, AnUpdateWithNothingToSendSendsNothingAndLeavesTheError) {
  const std::vector<Update> updates = {
      {"no users", [](QVPushManager& m, QVError& e) { m.ignoreUsersPush({}, true, e); }, ""},
      {"no groups", [](QVPushManager& m, QVError& e) { m.ignoreGroupsPush({}, true, e); }, ""},
      {"no record",
       [](QVPushManager& m, QVError& e) { m.updateUserConfigsWithoutIgnoredGroupIds(nullptr, e); },
       ""},
  };
  const auto cached = readOnce();
  for (const Update& update : updates) {
    SCOPED_TRACE(update.name);
    // A code and text that no successful call would leave, to show that the error is not touched
    // at all, not even reset.
    QVError error(QVError::GENERAL_ERROR, "kept");
    update.run(*push, error);
    EXPECT_EQ(error.mErrorCode, QVError::GENERAL_ERROR);
    EXPECT_EQ(error.mDescription, "kept");
  }
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(push->getPushConfigs(), cached);
}

TEST_F(QVPushManagerTest, ARecordWithNothingToSayIsNotSent) {
  auto record = std::make_shared<QVPushConfigs>();
  // Values of -1 leave style and status out of the body. Without them nothing is sent, not even
  // the device id, whereas a new record sends both as 0.
  record->setDisplayStyle(Style(-1));
  record->setDisplayStatus(QVPushConfigs::QVPushNoDisturbStatus(-1));
  QVError error(QVError::GENERAL_ERROR, "");
  push->updateUserConfigsWithoutIgnoredGroupIds(record, error);
  // Unlike the empty lists and the null record, this call does reset the error, although nothing
  // goes out.
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(log.contains(
      "_updateUserConfigsWithParams() parameters.empty() : 1 paramsContent.length() : 0"));
}

TEST_F(QVPushManagerTest, AFailedUpdateKeepsTheCache) {
  const auto cached = readOnce();
  answerUser("PUT", {FakeHttpAnswer::withStatus(504, "busy")});
  QVError error;
  push->updatePushNickName("Ann", error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // A failed PUT is not followed by a read, and that is why the cached record survives.
  EXPECT_EQ(rest.requestCount(), 1u);
  EXPECT_EQ(push->getPushConfigs(), cached);
  // The line holds the mapped code 300, not the HTTP status 504, together with the body of the
  // answer.
  EXPECT_TRUE(log.contains("update user errorCode: 300 response : busy"));
}

TEST_F(QVPushManagerTest, AnUpdateReportsTheFailedReadThatFollowsIt) {
  readOnce();
  answerUser("PUT", {FakeHttpAnswer::ok("{}")});
  answerUser("GET", {FakeHttpAnswer::withStatus(404)});
  QVError error;
  push->bindUserDeviceToken("tok", "n", error);
  // The PUT itself was accepted; the caller still gets the error of the read, and the cache is
  // empty because that read failed.
  EXPECT_EQ(error.mErrorCode, QVError::USER_DOES_NOT_EXIST);
  EXPECT_EQ(error.mDescription, "User dosn't exist");
  EXPECT_EQ(rest.requestCount(), 2u);
  EXPECT_EQ(push->getPushConfigs(), nullptr);
}

TEST_F(QVPushManagerTest, AnUpdateRefusedOnceIsSentAgainWithANewToken) {
  answerUser("PUT", {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::ok("{}")});
  answerUser("GET", {userAnswer()});
  QVError error;
  push->ignoreUsersPush({"u1"}, true, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  const std::vector<FakeHttpRecord> sent = userRequestsSent();
  // The refused PUT, its repeat and the read. The token is fetched between the first two, and the
  // read gets by with the same new token.
  ASSERT_EQ(sent.size(), 3u);
  // The repeat must carry the full body again, not an empty or changed one.
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_GE(sent[1].indexOfHeaderLine("Authorization:Bearer t2"), 0);
  EXPECT_EQ(sent[2].method, "GET");
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
}

TEST_F(QVPushManagerTest, NoLogLineHoldsTheToken) {
  // Leads through a refusal with a token refresh, a successful read and a failed update, so the
  // log lines of each of these paths are covered.
  answerUser("GET", {FakeHttpAnswer::withStatus(401), userAnswer()});
  answerUser("PUT", {FakeHttpAnswer::withStatus(500, "no")});
  QVError error;
  push->getUserConfigsFromServer(error);
  push->bindUserDeviceToken("tok", "n", error);
  // Without a request the search below would find nothing and pass for the wrong reason.
  ASSERT_GT(rest.requestCount(), 0u);
  EXPECT_EQ(log.count("Bearer"), 0u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
