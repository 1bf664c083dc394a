// Creating and destroying groups and chat rooms: the creation body as the server received
// it, the refusals made before any request, and the answers that carry the id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "MucRestFixture.h"
#include "QVMucSetting.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;
using Style = QVMucSetting::QVMucStyle;

// Checks creating and destroying groups and chat rooms from the caller's side. A test scripts the
// answer for a path, runs one worker call, through create() or mucDestroy, and then compares the
// recorded request, the error and the id handed back. The fixture object keeps createdId across
// the calls of one test, so a failed case can show that nothing was written to it. Answers have to
// be scripted before the call that uses them, and lastRequest() is read only after it.
constexpr const char* kCreatePath = "/org/app/chatgroups";
constexpr const char* kCreated = R"({"data":{"id":"g9"}})";

class QVMucCreationTest : public MucRestFixture {
 protected:
  // Creates with the defaults of a small private group unless told otherwise.
  QVError create(const QVMucSetting& setting, const Names& members = {"bob"},
                 const std::string& welcome = "hello", bool chatroom = false) {
    // A fresh error for each call, so that a code left by one table case cannot pass for the
    // result of the next.
    QVError error;
    worker(chatroom).mucCreate("subject", "about", setting, members, welcome, createdId, error);
    return error;
  }
  // Takes the style as a plain int, so that tables can list 0 to 3 and also 7, which names no
  // style. The extension comes before confirm here, but after it in the constructor.
  static QVMucSetting setting(int style, int maxUsers = 200, const std::string& extension = "",
                              bool confirm = false) {
    return QVMucSetting(static_cast<Style>(style), maxUsers, confirm, extension);
  }

  // A marker: tests of refused or failed creations expect this very text after the call.
  std::string createdId = "untouched";
};

TEST_F(QVMucCreationTest, BodyCarriesEveryFieldWithItsJsonType) {
  answerJson("POST", kCreatePath, kCreated);
  const QVError error = create(setting(0, 50, "ext", true), {"bob", "carol"}, "welcome all");
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(createdId, "g9");

  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, std::string(kCreatePath) + "?version=v3&resource=r1");
  // Compared as parsed documents, so the order of the fields and the spacing do not matter, but an
  // extra field, a missing one or a number sent as text fails. The order of the members does
  // count.
  rapidjson::Document expected;
  expected.Parse(R"({"name":"subject","description":"about","maxusers":50,
                     "welcome":"welcome all","public":false,"allowinvites":false,
                     "invite_need_confirm":true,"custom":"ext","owner":"alice",
                     "members":["bob","carol"]})");
  EXPECT_TRUE(jsonBody(sent) == expected) << sent.body;
}

TEST_F(QVMucCreationTest, StyleDecidesWhoMayFindAndJoin) {
  // Each style sends "public" and one of two further flags: allowinvites for styles 0 and 1,
  // membersonly for 2 and 3. A case names the flag that must be there, its value, and the one that
  // must not.
  struct Case {
    int style;
    bool isPublic;
    const char* present;
    bool presentValue;
    const char* absent;
  };
  const Case cases[] = {
      {0, false, "allowinvites", false, "membersonly"},
      {1, false, "allowinvites", true, "membersonly"},
      {2, true, "membersonly", true, "allowinvites"},
      {3, true, "membersonly", false, "allowinvites"},
  };
  answerJson("POST", kCreatePath, kCreated);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    ASSERT_EQ(create(setting(c.style)).mErrorCode, QVError::NO_ERROR);
    const rapidjson::Document body = jsonBody(rest.lastRequest());
    // The type is asserted first, because RapidJSON's GetBool requires a value that is a bool.
    ASSERT_TRUE(field(body, "public").IsBool());
    EXPECT_EQ(field(body, "public").GetBool(), c.isPublic);
    ASSERT_TRUE(field(body, c.present).IsBool());
    EXPECT_EQ(field(body, c.present).GetBool(), c.presentValue);
    EXPECT_TRUE(field(body, c.absent).IsNull());
  }
}

TEST_F(QVMucCreationTest, RefusalsBeforeAnyRequest) {
  struct Case {
    const char* name;
    QVMucSetting setting;
    Names members;
    int code;
  };
  // The limit is compared with the members named: one name is too many for 0 places, and two are
  // too many for 1.
  const Case cases[] = {
      {"style outside the four", setting(7), {"bob"}, QVError::ILLEGAL_ARGUMENT},
      {"no room for the one member", setting(0, 0), {"bob"}, QVError::GROUP_CAPACITY_REACHED},
      {"two members, room for one",
       setting(1, 1),
       {"bob", "carol"},
       QVError::GROUP_CAPACITY_REACHED},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QVError error = create(c.setting, c.members);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(error.mDescription, QVError(c.code, "").mDescription);
  }
  // Counted after the loop, so a request sent by any of the cases would show.
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(createdId, "untouched");
  EXPECT_TRUE(log.contains("mucCreate:: no such style: 7"));
}

TEST_F(QVMucCreationTest, CapacityRefusesOnlyWhatItCanCount) {
  struct Case {
    const char* name;
    int maxUsers;
    Names members;
  };
  // The cases just inside the limit: 0 names do not exceed 0 places, 2 names fill 2 places
  // exactly, and -1 switches the check off, so three names pass.
  const Case cases[] = {
      {"no room and nobody named", 0, {}},
      {"a negative maximum is no limit", -1, {"bob", "carol", "dave"}},
      {"exactly full", 2, {"bob", "carol"}},
  };
  answerJson("POST", kCreatePath, kCreated);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of the case before, so that the count of 1 belongs to this one. The
    // scripted answer stays in force.
    rest.clearRequests();
    EXPECT_EQ(create(setting(0, c.maxUsers), c.members).mErrorCode, QVError::NO_ERROR);
    ASSERT_EQ(rest.requestCount(), 1u);
    // The maximum goes out as it was given, -1 included.
    EXPECT_EQ(field(jsonBody(rest.lastRequest()), "maxusers").GetInt(), c.maxUsers);
  }
}

TEST_F(QVMucCreationTest, EmptyExtensionIsLeftOutAndEmptyWelcomeIsSent) {
  answerJson("POST", kCreatePath, kCreated);
  ASSERT_EQ(create(setting(2, 200, ""), {}, "").mErrorCode, QVError::NO_ERROR);
  const rapidjson::Document body = jsonBody(rest.lastRequest());
  EXPECT_TRUE(field(body, "custom").IsNull());
  ASSERT_TRUE(field(body, "welcome").IsString());
  EXPECT_STREQ(field(body, "welcome").GetString(), "");
  ASSERT_TRUE(field(body, "members").IsArray());
  EXPECT_EQ(field(body, "members").Size(), 0u);
}

TEST_F(QVMucCreationTest, ChatRoomsAreCreatedInTheirOwnCollection) {
  answerJson("POST", "/org/app/chatrooms", R"({"data":{"id":"r7"}})");
  // Only the chatroom flag differs from a group's creation; it moves the request to another path
  // and leaves the query alike.
  ASSERT_EQ(create(setting(0), {"bob"}, "hi", true).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, "/org/app/chatrooms?version=v3&resource=r1");
  EXPECT_EQ(createdId, "r7");
}

TEST_F(QVMucCreationTest, AnswerWithoutAnIdIsUnusable) {
  // All of these arrive with status 200 but hold no usable id: it is missing, a number, inside an
  // array, or outside "data".
  const char* answers[] = {R"({"data":{}})", R"({"data":{"id":7}})", R"({"data":["g9"]})",
                           R"({"id":"g9"})"};
  LogCapture log;
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    answerJson("POST", kCreatePath, answer);
    const QVError error = create(setting(0));
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
    EXPECT_EQ(createdId, "untouched");
    EXPECT_TRUE(
        log.contains(std::string("processMucCreateOrDestroyResponse:: response: ") + answer));
  }
  EXPECT_TRUE(log.contains("mucCreate:: retCode: 200"));
}

TEST_F(QVMucCreationTest, FailedCreationIsMappedLikeEveryRequest) {
  // A failed status gets its own code, here busy, and not the unknown error of an unreadable
  // answer.
  rest.answer("POST", kCreatePath, FakeHttpAnswer::withStatus(503));
  EXPECT_EQ(create(setting(0)).mErrorCode, QVError::SERVER_BUSY);
  EXPECT_EQ(createdId, "untouched");
}

// --- Destruction ---

TEST_F(QVMucCreationTest, DestroyDeletesTheGroupAndChecksTheIdAnswered) {
  struct Case {
    const char* answer;
    int code;
  };
  // The id answered is what counts: g2 in answer to deleting g1 fails, as does a missing id,
  // although both answers say success is true.
  const Case cases[] = {
      {R"({"data":{"id":"g1","success":true}})", QVError::NO_ERROR},
      {R"({"data":{"id":"g2","success":true}})", QVError::SERVER_UNKNOWN_ERROR},
      {R"({"data":{"success":true}})", QVError::SERVER_UNKNOWN_ERROR},
  };
  // Held for the whole loop, since mucDestroy is handed only the group's mPrivate pointer.
  auto group = creator.createGroupWithId("g1");
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    answerJson("DELETE", std::string(kGroupsPath) + "g1", c.answer);
    QVError error;
    groups->mucDestroy(group->mPrivate, error);
    EXPECT_EQ(error.mErrorCode, c.code);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.target, "/org/app/chatgroups/g1?version=v3&resource=r1");
  }
  EXPECT_TRUE(log.contains("mucDestroy:: retCode: 200"));
}

TEST_F(QVMucCreationTest, DestroyOfARoomAddressesTheRooms) {
  auto room = creator.createChatroomWithId("r1");
  // This answer has no "success" field and still passes, because the matching id is enough.
  answerJson("DELETE", std::string(kRoomsPath) + "r1", R"({"data":{"id":"r1"}})");
  QVError error;
  rooms->mucDestroy(room->mPrivate, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, "/org/app/chatrooms/r1?version=v3&resource=r1");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
