// The announcement, the online admins of a room, blocking a group's messages, answers to
// invitations and applications, quitting and applying: the bodies as the server received
// them, and what the answers change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MucRestFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

constexpr const char* kGroup = "/org/app/chatgroups/g1";
constexpr const char* kRoom = "/org/app/chatrooms/r1";
// The confirming answer. The tests below show that the boolean true under data.result lets a
// request change the stored state, while false leaves that state as it was.
constexpr const char* kDone = R"({"data":{"result":true}})";

// The fixture holds the group "g1" and the room "r1" for the whole test, because the requests are
// handed the bare state (mPrivate) and that state must outlive the call. Both ids end up in the
// request paths, so they have to match kGroup and kRoom.
class QVMucObjectRequestsTest : public MucRestFixture {
 protected:
  // The base fixture is set up first, and the two objects are then made through its creator.
  void SetUp() override {
    MucRestFixture::SetUp();
    group = creator.createGroupWithId("g1");
    room = creator.createChatroomWithId("r1");
  }
  // Plants a stored announcement directly in the state, without a request, so that a test can tell
  // the old text from one an answer brings. The field is written under the state's mutex.
  void setAnnouncement(const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(group->mPrivate->mMutex);
    group->mPrivate->mAnnouncement = text;
  }

  std::shared_ptr<QVGroup> group;
  std::shared_ptr<QVChatroom> room;
};

// --- Bodies ---

TEST_F(QVMucObjectRequestsTest, AnswersToInvitationsAndApplicationsCarryAReasonOnlyWhenRefusing) {
  // One answer to an invitation or an application: the call's arguments and the JSON body the
  // server must receive for them.
  struct Case {
    const char* name;
    bool invitation;
    bool accept;
    const char* reason;
    const char* body;
  };
  // The reason travels only with a refusal that has one. "busy" with accept false is sent, "glad"
  // with accept true is dropped, and an empty reason leaves out the key instead of sending an
  // empty text.
  const Case cases[] = {
      {"declined, no reason", true, false, "", R"({"invitee":"alice","verifyResult":false})"},
      {"declined with a reason", true, false, "busy",
       R"({"invitee":"alice","reason":"busy","verifyResult":false})"},
      {"accepted with a reason", true, true, "glad", R"({"invitee":"alice","verifyResult":true})"},
      {"application declined, no reason", false, false, "",
       R"({"applicant":"bob","verifyResult":false})"},
      {"application declined with a reason", false, false, "full",
       R"({"applicant":"bob","reason":"full","verifyResult":false})"},
      {"application accepted with a reason", false, true, "hi",
       R"({"applicant":"bob","verifyResult":true})"},
  };
  answerJson("POST", std::string(kGroup) + "/invite_verify", kDone);
  answerJson("POST", std::string(kGroup) + "/apply_verify", kDone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVError error;
    // The invitation call takes no user name, so the "invitee" in its body comes from the login
    // user, here alice. An application belongs to somebody else, so the applicant bob is passed
    // in.
    if (c.invitation) {
      groups->mucInviteDisposeOperation(group->mPrivate, c.accept, error, c.reason);
    } else {
      groups->mucJoinApplicationOperation(group->mPrivate, "bob", c.accept, error, c.reason);
    }
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    // Both calls share the query and differ in the last path segment, so a swapped path shows up
    // here even when the body is right.
    EXPECT_EQ(sent.target, std::string(kGroup) +
                               (c.invitation ? "/invite_verify" : "/apply_verify") +
                               "?version=v3&resource=r1");
    // Parsed, so that the JSON types count: a boolean is no "false" string.
    const rapidjson::Document body = jsonBody(sent);
    // RapidJSON compares objects by their members regardless of order, and a surplus or lacking
    // member makes them unequal. A reason sent along with an acceptance would therefore fail the
    // comparison.
    rapidjson::Document expected;
    expected.Parse(c.body);
    EXPECT_TRUE(body == expected) << sent.body;
  }
  // The log collects over the whole loop, so these two checks ask for one matching line per
  // operation, not one per case.
  EXPECT_TRUE(log.contains("mucInviteDisposeOperation:: retCode: 200"));
  EXPECT_TRUE(log.contains("mucJoinApplicationOperation:: retCode: 200"));
}

TEST_F(QVMucObjectRequestsTest, TheInviteeIsTheLoginUserAtTheTimeOfTheCall) {
  answerJson("POST", std::string(kGroup) + "/invite_verify", kDone);
  // The name is changed after the group was created. Finding "carol" in the body proves that the
  // name is read when the request is built and not kept from earlier.
  manager->setUserName("carol");
  QVError error;
  groups->mucInviteDisposeOperation(group->mPrivate, true, error, "");
  const rapidjson::Document body = jsonBody(rest.lastRequest());
  // Stops the test here if the field is missing or no string, because GetString on another JSON
  // type breaks a RapidJSON precondition.
  ASSERT_TRUE(field(body, "invitee").IsString());
  EXPECT_STREQ(field(body, "invitee").GetString(), "carol");
}

// Both texts are optional, and an empty one is left out of the body. With neither text the body is
// empty, not an empty JSON object.
TEST_F(QVMucObjectRequestsTest, AnApplicationSendsOnlyTheTextsItHas) {
  struct Case {
    const char* nickname;
    const char* message;
    const char* body;
  };
  const Case cases[] = {
      {"", "", ""},
      {"nick", "", R"({"nickname":"nick"})"},
      {"", "let me in", R"({"message":"let me in"})"},
      {"nick", "let me in", R"({"message":"let me in","nickname":"nick"})"},
  };
  answerJson("POST", std::string(kGroup) + "/apply", kDone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    QVError error;
    groups->mucApply(group->mPrivate, c.nickname, c.message, error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, std::string(kGroup) + "/apply?version=v3&resource=r1");
    // Compared as raw text, unlike the parsed bodies above, so the order of the keys counts too:
    // "message" comes before "nickname".
    EXPECT_EQ(sent.body, c.body);
  }
}

TEST_F(QVMucObjectRequestsTest, QuitAndApplyLogTheirOutcomeForSuccessAndFailure) {
  answerJson("DELETE", std::string(kGroup) + "/quit", kDone);
  // One error object serves all four calls below. It holds 703 and then 303 along the way, so the
  // final NO_ERROR also shows that a successful call resets what an earlier failure left.
  QVError error;
  groups->mucQuit(group->mPrivate, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().method, "DELETE");
  EXPECT_EQ(rest.lastRequest().target, std::string(kGroup) + "/quit?version=v3&resource=r1");
  EXPECT_TRUE(log.contains("mucQuit:: retCode: 200"));
  // The log line has no separators between its parts: the id "g1" runs straight into "errorCode",
  // and the code 0 into "errorDetail". The expected text must keep that form.
  EXPECT_TRUE(log.contains("mucQuit:: leaveGroup: group id : g1errorCode : 0errorDetail"));

  // For a room, status 403 with the description "group_authorization" becomes
  // CHATROOM_NO_PERMISSION. The log then shows its number 703 followed directly by the server's
  // description.
  rest.answer("DELETE", std::string(kRoom) + "/quit",
              FakeHttpAnswer::withStatus(403, R"({"error_description":"group_authorization"})"));
  rooms->mucQuit(room->mPrivate, error);
  EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_NO_PERMISSION);
  EXPECT_TRUE(log.contains(
      "mucQuit:: leaveChatroom: chatroom id : r1errorCode : 703errorDetailgroup_authorization"));

  // The server answers the request but does not confirm it. A result of false becomes
  // SERVER_UNKNOWN_ERROR, logged as 303, and the raw answer is logged as well.
  answerJson("POST", std::string(kGroup) + "/apply", R"({"data":{"result":false}})");
  groups->mucApply(group->mPrivate, "", "", error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_TRUE(log.contains("mucApply:: joinGroup: group id : g1errorCode : 303errorDetail"));
  EXPECT_TRUE(log.contains(
      R"(processMucResultResponse:: response: {"data":{"result":false}})"));

  // Group and room use different words in the log ("joinGroup: group id", "joinChatroom: chatroom
  // id"), so the line of the failed group call cannot satisfy this check.
  answerJson("POST", std::string(kRoom) + "/apply", kDone);
  rooms->mucApply(room->mPrivate, "", "", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(log.contains("mucApply:: joinChatroom: chatroom id : r1errorCode : 0errorDetail"));
}

// --- The announcement ---

TEST_F(QVMucObjectRequestsTest, AFetchedAnnouncementIsStoredAndHandedBack) {
  answerJson("GET", std::string(kGroup) + "/announcement",
             R"({"data":{"announcement":"meeting at 9"}})");
  std::string announcement;
  QVError error;
  groups->fetchMucAnnouncement(group->mPrivate, announcement, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target,
            std::string(kGroup) + "/announcement?version=v3&resource=r1");
  // The text arrives in two places: the caller's output argument and the group's stored copy,
  // which the getter reads.
  EXPECT_EQ(announcement, "meeting at 9");
  EXPECT_EQ(group->groupAnnouncement(), "meeting at 9");
  EXPECT_TRUE(log.contains("fetchMucAnnouncement:: retCode: 200"));
}

// An answer without a usable text is no failure: the call reports NO_ERROR and writes nothing. The
// two copies start with different texts, "given" and "stored", so writing either one, or copying
// one over the other, would be noticed.
TEST_F(QVMucObjectRequestsTest, AnAnnouncementAnswerWithoutATextChangesNeitherCopy) {
  setAnnouncement("stored");
  // The text is missing, null or a number, or "data" itself is a string or null. The last two
  // check that "data" is known to be an object before a member is looked up in it.
  for (const char* body : {R"({"data":{}})", R"({"data":{"announcement":null}})",
                           R"({"data":{"announcement":5}})", R"({"data":"text"})",
                           R"({"data":null})"}) {
    SCOPED_TRACE(body);
    answerJson("GET", std::string(kGroup) + "/announcement", body);
    std::string announcement = "given";
    QVError error;
    groups->fetchMucAnnouncement(group->mPrivate, announcement, error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(announcement, "given");
    EXPECT_EQ(group->groupAnnouncement(), "stored");
  }
}

TEST_F(QVMucObjectRequestsTest, AnUpdatedAnnouncementIsStoredOnlyWhenConfirmed) {
  setAnnouncement("old");
  answerJson("POST", std::string(kGroup) + "/announcement", R"({"data":{"result":false}})");
  QVError error;
  groups->updateMucAnnouncement(group->mPrivate, "new", error);
  // An unconfirmed update is an error even though the server answered, and the stored text stays
  // "old". The new text is taken over after the confirmation, not when the request is sent.
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(error.mDescription, "Unknown server error");
  EXPECT_EQ(group->groupAnnouncement(), "old");
  EXPECT_TRUE(log.contains(
      R"(processUpdateAnnouncementResponse:: response: {"data":{"result":false}})"));

  answerJson("POST", std::string(kGroup) + "/announcement", kDone);
  groups->updateMucAnnouncement(group->mPrivate, "new", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupAnnouncement(), "new");
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, R"({"announcement":"new"})");
  EXPECT_TRUE(log.contains("updateMucAnnouncement:: retCode: 200"));
}

// --- Online admins ---

TEST_F(QVMucObjectRequestsTest, OnlyOnlineAdminsAreListed) {
  // A name the answer does not contain. It must be gone afterwards, which shows that the fetched
  // list replaces the stored one and is not merged into it.
  room->mPrivate->setOnlineAdmins({"old"});
  // An entry counts when its role is exactly "admin" and "online" is the boolean true. That drops
  // bea (capital letter), cid (false), dan (no flag), eve (a string), fay (a member) and the bare
  // string "gus". The second "ann" adds nothing.
  answerJson("GET", std::string(kRoom) + "/roles",
             R"({"data":[{"role":"admin","username":"ann","online":true},
                         {"role":"Admin","username":"bea","online":true},
                         {"role":"admin","username":"cid","online":false},
                         {"role":"admin","username":"dan"},
                         {"role":"admin","username":"eve","online":"true"},
                         {"role":"member","username":"fay","online":true},
                         {"role":"admin","online":true},
                         "gus",
                         {"role":"admin","username":"ann","online":true}]})");
  QVError error;
  rooms->mucFetchRoleStatus(room->mPrivate, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, std::string(kRoom) + "/roles?version=v3&resource=r1");
  // The entry without a name is an online admin too, with the empty name.
  EXPECT_EQ(room->chatroomAdmins(), (Names{"", "ann"}));
  EXPECT_TRUE(log.contains("mucFetchRoleStatus:: retCode: 200"));

  // An empty array is a valid answer meaning that nobody is online, so it clears the list.
  answerJson("GET", std::string(kRoom) + "/roles", R"({"data":[]})");
  rooms->mucFetchRoleStatus(room->mPrivate, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(room->chatroomAdmins().empty());
}

// --- Blocking messages ---

TEST_F(QVMucObjectRequestsTest, TheBlockedFlagFollowsOnlyAConfirmingAnswer) {
  // "before" is planted in the state and "after" is expected once the answer was read. They differ
  // just in the rows where the answer confirms the change.
  struct Case {
    bool block;
    const char* method;
    const char* body;
    bool before;
    int code;
    bool after;
  };
  // A missing result, false or the string "true" leaves the flag alone and still reports NO_ERROR,
  // unlike applying or updating the announcement, where false is an error. Data that is an array
  // instead of an object gives SERVER_UNKNOWN_ERROR.
  const Case cases[] = {
      {true, "POST", kDone, false, QVError::NO_ERROR, true},
      {false, "DELETE", kDone, true, QVError::NO_ERROR, false},
      {true, "POST", R"({"data":{}})", false, QVError::NO_ERROR, false},
      {false, "DELETE", R"({"data":{"result":false}})", true, QVError::NO_ERROR, true},
      {true, "POST", R"({"data":{"result":"true"}})", false, QVError::NO_ERROR, false},
      {true, "POST", R"({"data":[true]})", false, QVError::SERVER_UNKNOWN_ERROR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.body);
    {
      // The inner block ends the lock before the request starts, so the test does not hold the
      // state's mutex during the call.
      std::lock_guard<std::recursive_mutex> lock(group->mPrivate->mMutex);
      group->mPrivate->mIsMessageBlocked = c.before;
    }
    answerJson(c.method, std::string(kGroup) + "/shield", c.body);
    QVError error;
    groups->mucBlockMessageOperation(group->mPrivate, c.block, error);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(group->isMessageBlocked(), c.after);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.target, std::string(kGroup) + "/shield?version=v3&resource=r1");
    // The method alone tells blocking (POST) from unblocking (DELETE). Both send an empty body.
    EXPECT_EQ(sent.body, "");
  }
  EXPECT_TRUE(log.contains("mucBlockMessageOperation:: retCode: 200"));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
