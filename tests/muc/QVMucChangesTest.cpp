// Changes to one group or chat room: attributes, members added, removed, blocked, muted and
// white-listed, everybody muted. The requests as the server received them, and what the
// answers change.
#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MucRestFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;
using Mutes = std::vector<std::pair<std::string, long long>>;

// The tests append the rest of a path to this. It is a character pointer, so it has to become a
// std::string before anything is added with +.
constexpr const char* kGroup = "/org/app/chatgroups/g1";

// A member-list answer: each user with "result" true.
std::string handled(const Names& users) {
  // A comma goes before each entry except the first, which finds the text still empty. Names are
  // inserted without escaping, so a quote in one would break the JSON. An empty list gives
  // "data":[], which the reader of member lists refuses.
  std::string entries;
  for (const std::string& user : users) {
    entries += (entries.empty() ? "" : ",") + std::string(R"({"result":true,"user":")") + user +
               R"(","expire":99})";
  }
  return R"({"data":[)" + entries + "]}";
}

// Each test works on a new group g1 whose member count is set to 10 while its lists are empty.
// Count and lists are separate values, so a test can tell which of them an answer changed.
class QVMucChangesTest : public MucRestFixture {
 protected:
  // The base set-up has to come first, as the group is made with what the base fixture provides.
  void SetUp() override {
    MucRestFixture::SetUp();
    group = creator.createGroupWithId("g1");
    setCount(10);
  }
  // Borrowed from the group, and valid only while the fixture holds it.
  QVMucPrivate* state() { return group->mPrivate; }
  // Writes the field directly, so it takes the state's mutex as other users of the field must.
  void setCount(int count) {
    std::lock_guard<std::recursive_mutex> lock(state()->mMutex);
    state()->mMembersCount = count;
  }
  // A group has no setting until this is called. Only the need for consent varies between tests,
  // and the extension starts as "ext".
  void setSetting(bool inviteNeedConfirm) {
    state()->setSetting(std::make_shared<QVMucSetting>(QVMucSetting::PRIVATE_MEMBER_INVITE, 200,
                                                       inviteNeedConfirm, "ext"));
  }
  // Uses a new error for each call, so a code left by an earlier operation cannot pass for the
  // result of this one.
  QVError occupants(const Names& members, QVMucManager::MucListOperationType type,
                    const std::string& welcome = "") {
    QVError error;
    groups->mucProcessOccupants(state(), members, type, error, welcome);
    return error;
  }

  std::shared_ptr<QVGroup> group;
};

// --- Attributes ---

TEST_F(QVMucChangesTest, AnAttributeIsPutWithItsKeyAndStoredOnceConfirmed) {
  struct Case {
    QVMucManager::MucAttributeType type;
    const char* key;
  };
  const Case cases[] = {
      {QVMucManager::NAME, "name"},
      {QVMucManager::DESCRIPTION, "description"},
      {QVMucManager::EXTENSION, "custom"},
  };
  // The extension is kept inside the setting, so without one the third case would have nowhere to
  // store its value.
  setSetting(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The service confirms under the same key that the request used, for example
    // {"data":{"name":true}}.
    answerJson("PUT", kGroup, std::string(R"({"data":{")") + c.key + R"(":true}})");
    QVError error;
    groups->changeMucAttribute(state(), c.type, "new a,b", error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.target, std::string(kGroup) + "?version=v3&resource=r1");
    const rapidjson::Document body = jsonBody(sent);
    ASSERT_TRUE(body.IsObject()) << sent.body;
    // The attribute is the only member of the body: a change of the name does not send the
    // description along.
    EXPECT_EQ(body.MemberCount(), 1u);
    ASSERT_TRUE(field(body, c.key).IsString());
    EXPECT_STREQ(field(body, c.key).GetString(), "new a,b");
    EXPECT_TRUE(log.contains("changeMucAttribute:: type: " + std::to_string(c.type) +
                             " retCode: 200"));
  }
  // Checked after the loop, when all three have been changed, so that a value stored in the wrong
  // place by a later case would leave its own place unfilled.
  EXPECT_EQ(group->groupSubject(), "new a,b");
  EXPECT_EQ(group->groupDescription(), "new a,b");
  EXPECT_EQ(group->groupSetting()->extension(), "new a,b");
}

TEST_F(QVMucChangesTest, AnAttributeThatIsNotConfirmedWithTrueChangesNothing) {
  // A string "true", a false, the confirmation of another attribute and a "data" that is an array
  // all fail alike. Only the boolean true under the key that was asked for counts.
  for (const char* body : {R"({"data":{"name":"true"}})", R"({"data":{"name":false}})",
                           R"({"data":{"description":true}})", R"({"data":[{"name":true}]})"}) {
    SCOPED_TRACE(body);
    answerJson("PUT", kGroup, body);
    QVError error;
    groups->changeMucAttribute(state(), QVMucManager::NAME, "n2", error);
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
    // The group was created without a subject, so an empty one means that "n2" was not stored.
    EXPECT_EQ(group->groupSubject(), "");
    EXPECT_TRUE(log.contains(std::string("processChangeAttributeResponse:: response: ") + body));
  }
}

TEST_F(QVMucChangesTest, AConfirmedExtensionWithoutASettingIsASuccessThatStoresNothing) {
  answerJson("PUT", kGroup, R"({"data":{"custom":true}})");
  QVError error;
  // The service's confirmation decides the result. That there is no setting to update in memory is
  // not reported as an error, and none is created.
  groups->changeMucAttribute(state(), QVMucManager::EXTENSION, "x", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupSetting(), nullptr);
}

TEST_F(QVMucChangesTest, ValuesOutsideTheEnumerationsAreRefusedBeforeSending) {
  QVError error;
  groups->changeMucAttribute(state(), static_cast<QVMucManager::MucAttributeType>(3), "x",
                             error);
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  EXPECT_EQ(error.mDescription, "Illegal argument");
  // MUTE and ADD_WHITE_LIST are real values, but they have calls of their own, muteOccupants and
  // addWhiteList, and are refused here like 8 and -1. The int{} gives all four elements one type,
  // which the braced list needs.
  for (const int type : {int{QVMucManager::MUTE}, int{QVMucManager::ADD_WHITE_LIST}, 8, -1}) {
    SCOPED_TRACE(type);
    const QVError refused =
        occupants({"a"}, static_cast<QVMucManager::MucListOperationType>(type));
    EXPECT_EQ(refused.mErrorCode, QVError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(refused.mDescription, "Illegal argument");
  }
  groups->mucRoleOperation(state(), static_cast<QVMucManager::MucRoleOperationType>(3), "bob",
                           error);
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  // Checked once at the end, so it covers all the refusals above: none of them reached the server.
  EXPECT_EQ(rest.requestCount(), 0u);
}

// --- Members ---

TEST_F(QVMucChangesTest, EachListOperationHasItsMethodPathAndBody) {
  struct Case {
    QVMucManager::MucListOperationType type;
    const char* method;
    std::string path;
    // The body's "usernames", when it has one.
    bool withNames;
  };
  const std::string g = kGroup;
  // Deletions carry the names in the path, each one encoded by itself and joined with plain
  // commas. "a,b" and "c d" become a%2Cb,c%20d, so a comma inside a name stays distinct from the
  // one between names. The two POSTs send the names in the body instead.
  const Case cases[] = {
      {QVMucManager::ADD, "POST", g + "/invite", true},
      {QVMucManager::REMOVE, "DELETE", g + "/users/a%2Cb,c%20d", false},
      {QVMucManager::UNMUTE, "DELETE", g + "/mute/a%2Cb,c%20d", false},
      {QVMucManager::BLOCK, "POST", g + "/blocks/users", true},
      {QVMucManager::UNBLOCK, "DELETE", g + "/blocks/users/a%2Cb,c%20d", false},
      {QVMucManager::REMOVE_WHITE_LIST, "DELETE", g + "/white/users/a%2Cb,c%20d", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The answer confirms only the first of the two names, and the operation is still a success.
    answerJson(c.method, c.path, handled({"a,b"}));
    EXPECT_EQ(occupants({"a,b", "c d"}, c.type).mErrorCode, QVError::NO_ERROR);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.target, c.path + "?version=v3&resource=r1");
    EXPECT_TRUE(log.contains("mucProcessOccupants:: type: " + std::to_string(c.type) +
                             " retCode: 200"));
    if (!c.withNames) {
      EXPECT_EQ(sent.body, "");
      // With the names in the path there is no body to parse, so the rest applies to the POSTs
      // alone.
      continue;
    }
    const rapidjson::Document body = jsonBody(sent);
    ASSERT_TRUE(body.IsObject()) << sent.body;
    ASSERT_TRUE(field(body, "usernames").IsArray());
    ASSERT_EQ(field(body, "usernames").Size(), 2u);
    // In the body the names are not encoded, unlike in the path.
    EXPECT_STREQ(field(body, "usernames")[0].GetString(), "a,b");
    EXPECT_STREQ(field(body, "usernames")[1].GetString(), "c d");
    // An invitation carries a "welcome" besides the names, which makes 2 members. A block has the
    // names alone.
    EXPECT_EQ(body.MemberCount(), c.type == QVMucManager::ADD ? 2u : 1u);
  }
}

TEST_F(QVMucChangesTest, AnInvitationSendsItsWelcomeAlsoWhenEmpty) {
  answerJson("POST", std::string(kGroup) + "/invite", handled({"a"}));
  EXPECT_EQ(occupants({"a", "b"}, QVMucManager::ADD).mErrorCode, QVError::NO_ERROR);
  const rapidjson::Document body = jsonBody(rest.lastRequest());
  ASSERT_TRUE(body.IsObject());
  // The key is present with an empty string and is not left out when no welcome was given.
  ASSERT_TRUE(field(body, "welcome").IsString());
  EXPECT_STREQ(field(body, "welcome").GetString(), "");
  EXPECT_TRUE(field(body, "usernames").IsArray());
}

TEST_F(QVMucChangesTest, InviteesBecomeMembersUnlessTheyMustConsentFirst) {
  answerJson("POST", std::string(kGroup) + "/invite", handled({"a", "b"}));
  // No setting read yet: nothing asks for consent.
  EXPECT_EQ(occupants({"a", "b"}, QVMucManager::ADD).mErrorCode, QVError::NO_ERROR);
  // The invitees named in the answer join the list at once, and the count goes from 10 to 10 + 2 =
  // 12.
  EXPECT_EQ(group->groupMembers(), (Names{"a", "b"}));
  EXPECT_EQ(group->groupMembersCount(), 12);

  // From here on an invitee must agree first. The answer still says "result":true for c, but that
  // only means the invitation went out, so neither the list nor the count of 12 moves.
  setSetting(true);
  answerJson("POST", std::string(kGroup) + "/invite", handled({"c"}));
  EXPECT_EQ(occupants({"c"}, QVMucManager::ADD).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupMembers(), (Names{"a", "b"}));
  EXPECT_EQ(group->groupMembersCount(), 12);
}

TEST_F(QVMucChangesTest, RemovingAnAdminTakesItOutOfTheAdminsOnlyAndCountsEveryone) {
  // "c" stands in both lists. Its removal takes it out of the admins and leaves it in the member
  // list, while "a" and "b" leave the members. The count drops for all three: 10 - 3 = 7.
  state()->setMembers({"a", "b", "c", "x"});
  state()->setAdmins({"c"});
  answerJson("DELETE", std::string(kGroup) + "/users/a,b,c", handled({"a", "b", "c"}));
  EXPECT_EQ(occupants({"a", "b", "c"}, QVMucManager::REMOVE).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupMembersCount(), 7);
  EXPECT_TRUE(group->groupAdmins().empty());
  EXPECT_EQ(group->groupMembers(), (Names{"c", "x"}));
}

TEST_F(QVMucChangesTest, EntriesNotHandledOrWithoutAUserAreSkippedAndCountedNowhere) {
  state()->setMembers({"a", "b", "c"});
  // Six entries, of which only the last is usable. The others have a false result, a null user, a
  // result that is a string, no result at all, or are no object.
  answerJson("DELETE", std::string(kGroup) + "/users/a,b,c",
             R"({"data":[{"result":false,"user":"a"},{"result":true,"user":null},
                         {"result":"true","user":"b"},{"user":"b"},"c",
                         {"result":true,"user":"c"}]})");
  // Unusable entries are passed over without failing the whole answer. Only c is removed, so the
  // count is 10 - 1 = 9.
  EXPECT_EQ(occupants({"a", "b", "c"}, QVMucManager::REMOVE).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupMembers(), (Names{"a", "b"}));
  EXPECT_EQ(group->groupMembersCount(), 9);
}

// The count is the service's own ("affiliations_count") and may stand at either end of int:
// an answer that takes it further ends there rather than wrapping round.
TEST_F(QVMucChangesTest, TheMemberCountStaysWithinIntAtBothEnds) {
  constexpr int kLowest = std::numeric_limits<int>::min();
  constexpr int kHighest = std::numeric_limits<int>::max();
  // Each answer names two users, so each case moves the count by 2. From kLowest + 1, a block
  // would pass the lower end and stops at kLowest; from kHighest - 1, an invitation stops at
  // kHighest. The last case shows that away from the limit the full 2 is added. Without the bounds
  // the sum would overflow, which is undefined for a signed int.
  const struct {
    int count;
    QVMucManager::MucListOperationType type;
    const char* method;
    const char* path;
    int expected;
  } cases[] = {
      {kLowest, QVMucManager::REMOVE, "DELETE", "/users/a,b", kLowest},
      {kLowest + 1, QVMucManager::BLOCK, "POST", "/blocks/users", kLowest},
      {kHighest, QVMucManager::ADD, "POST", "/invite", kHighest},
      {kHighest - 1, QVMucManager::ADD, "POST", "/invite", kHighest},
      {kLowest, QVMucManager::ADD, "POST", "/invite", kLowest + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Set anew for each case, but the lists carry over. In the last case a and b are members
    // already and the count still rises by 2, because it follows the confirmed entries and not the
    // growth of the list.
    setCount(c.count);
    answerJson(c.method, std::string(kGroup) + c.path, handled({"a", "b"}));
    EXPECT_EQ(occupants({"a", "b"}, c.type).mErrorCode, QVError::NO_ERROR);
    std::lock_guard<std::recursive_mutex> lock(state()->mMutex);
    EXPECT_EQ(state()->mMembersCount, c.expected);
  }
}

TEST_F(QVMucChangesTest, EachListOperationChangesItsOwnList) {
  state()->setMembers({"m"});
  state()->setAdmins({"adm"});
  // Filling the lists directly has left the count at 10, so the changes below come from the
  // answers.
  EXPECT_EQ(group->groupMembersCount(), 10);
  // Blocking takes a user out of whichever list holds it, here m from the members and adm from the
  // admins, and lowers the count for both: 10 - 2 = 8.
  answerJson("POST", std::string(kGroup) + "/blocks/users", handled({"m", "adm"}));
  EXPECT_EQ(occupants({"m", "adm"}, QVMucManager::BLOCK).mErrorCode, QVError::NO_ERROR);
  // The bans come back as adm, m although the answer named m first.
  EXPECT_EQ(group->groupBans(), (Names{"adm", "m"}));
  EXPECT_TRUE(group->groupMembers().empty());
  EXPECT_TRUE(group->groupAdmins().empty());
  EXPECT_EQ(group->groupMembersCount(), 8);

  // The steps build on one another: m is in the bans only because of the block above.
  answerJson("DELETE", std::string(kGroup) + "/blocks/users/m", handled({"m"}));
  EXPECT_EQ(occupants({"m"}, QVMucManager::UNBLOCK).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupBans(), (Names{"adm"}));

  // The second entry, n, is there to show that only the user named in the answer loses its mute.
  // The white list below uses v in the same way.
  state()->setMutes({{"m", 5}, {"n", 6}});
  answerJson("DELETE", std::string(kGroup) + "/mute/m", handled({"m"}));
  EXPECT_EQ(occupants({"m"}, QVMucManager::UNMUTE).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupMutes(), (Mutes{{"n", 6}}));

  state()->addWhiteListMember("w");
  state()->addWhiteListMember("v");
  answerJson("DELETE", std::string(kGroup) + "/white/users/w", handled({"w"}));
  EXPECT_EQ(occupants({"w"}, QVMucManager::REMOVE_WHITE_LIST).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupWhiteList(), (Names{"v"}));
  // None of those three changes the count.
  EXPECT_EQ(group->groupMembersCount(), 8);
}

TEST_F(QVMucChangesTest, ADeleteWithoutANameSendsNothing) {
  // These operations put the names in the path. With none, the path would end at "/users/" or its
  // like and name no user at all, so the call is refused before it is sent.
  for (const auto type : {QVMucManager::REMOVE, QVMucManager::UNMUTE, QVMucManager::UNBLOCK,
                          QVMucManager::REMOVE_WHITE_LIST}) {
    // Empty names name nobody either.
    for (const Names& members : {Names{}, Names{""}, Names{"", ""}}) {
      SCOPED_TRACE(std::to_string(type) + " of " + std::to_string(members.size()));
      const QVError error = occupants(members, type);
      EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
      EXPECT_EQ(error.mDescription, "Illegal argument");
    }
  }
  QVError error;
  // A role operation takes a single name and follows the same rule for an empty one.
  groups->mucRoleOperation(state(), QVMucManager::REMOVE_ADMIN, "", error);
  EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  // Counts over all the calls above, so neither the list operations nor the role operation sent
  // anything.
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(log.contains("mucProcessOccupants:: \"\" cannot be one path segment"));
  EXPECT_TRUE(log.contains("mucRoleOperation:: \"\" cannot be one path segment"));
}

TEST_F(QVMucChangesTest, AnEmptyInvitationOrBlockIsStillSent) {
  // These two send the names in the body, where an empty array is still a well-formed request. It
  // is left to the service to judge it.
  for (const auto type : {QVMucManager::ADD, QVMucManager::BLOCK}) {
    SCOPED_TRACE(type);
    rest.clearRequests();
    // The result is ignored on purpose, since the test is about the request and sets up no answer
    // for it.
    occupants({}, type);
    ASSERT_EQ(rest.requestCount(), 1u);
    EXPECT_EQ(rest.lastRequest().method, "POST");
    const rapidjson::Document body = jsonBody(rest.lastRequest());
    ASSERT_TRUE(field(body, "usernames").IsArray());
    EXPECT_EQ(field(body, "usernames").Size(), 0u);
  }
}

TEST_F(QVMucChangesTest, AMemberListAnswerMustBeANonEmptyArray) {
  state()->setMembers({"a"});
  // An empty array, a single object in place of an array, and null. An empty array is an error,
  // whereas an array whose entries are merely unusable passes, as the test of skipped entries
  // shows.
  for (const char* body : {R"({"data":[]})", R"({"data":{"result":true,"user":"a"}})",
                           R"({"data":null})"}) {
    SCOPED_TRACE(body);
    answerJson("DELETE", std::string(kGroup) + "/users/a", body);
    EXPECT_EQ(occupants({"a"}, QVMucManager::REMOVE).mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
    EXPECT_EQ(group->groupMembers(), (Names{"a"}));
    // A refused answer leaves the count alone as well as the list, even where the object names a
    // real member.
    EXPECT_EQ(group->groupMembersCount(), 10);
  }
}

TEST_F(QVMucChangesTest, TheMemberListJoinsEncodedNamesWithCommas) {
  std::string url = "/users/";
  // Appends to the text it is given, so the caller supplies the path up to and including the last
  // slash.
  OpenMucManager::addUrlMemeberList(url, {"a,b", "c d"});
  EXPECT_EQ(url, "/users/a%2Cb,c%20d");
  std::string empty = "/users/";
  // No names add nothing, not even a comma. The function does not report this, so a caller has to
  // refuse an empty list itself.
  OpenMucManager::addUrlMemeberList(empty, {});
  EXPECT_EQ(empty, "/users/");
}

// --- Mutes and the white list ---

TEST_F(QVMucChangesTest, MutingSendsTheDurationAsAnIntegerAndStoresTheExpiries) {
  // Three kinds of confirmed entry: a with an expiry, b without one and c with -1. Only a enters
  // the mutes. Its expiry does not fit in 32 bits, which is why the list holds long long values.
  answerJson("POST", std::string(kGroup) + "/mute",
             R"({"data":[{"result":true,"user":"a","expire":1700000000000},
                         {"result":true,"user":"b"},{"result":true,"user":"c","expire":-1}]})");
  QVError error;
  // The duration -1 is passed on as it is. The checks below make sure that it arrives as a signed
  // number and not as a string.
  groups->muteOccupants(state(), {"a", "b", "c"}, -1, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, std::string(kGroup) + "/mute?version=v3&resource=r1");
  const rapidjson::Document body = jsonBody(sent);
  ASSERT_TRUE(body.IsObject()) << sent.body;
  ASSERT_TRUE(field(body, "mute_duration").IsInt64());
  EXPECT_EQ(field(body, "mute_duration").GetInt64(), -1);
  ASSERT_TRUE(field(body, "usernames").IsArray());
  EXPECT_EQ(field(body, "usernames").Size(), 3u);
  EXPECT_EQ(group->groupMutes(), (Mutes{{"a", 1700000000000LL}}));
  // Muting removes nobody, so the count set at the start still stands.
  EXPECT_EQ(group->groupMembersCount(), 10);
  EXPECT_TRUE(log.contains("muteOccupants:: retCode: 200"));
}

TEST_F(QVMucChangesTest, WhiteListAdditionsAndEverybodyMutedCarryNoResource) {
  answerJson("POST", std::string(kGroup) + "/white/users", handled({"a", "b"}));
  QVError error;
  groups->addWhiteList(state(), {"a", "b"}, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The target has the version alone, unlike the other list operations, which add the resource.
  // The whole target is compared, so an added parameter would fail the test.
  EXPECT_EQ(rest.lastRequest().target, std::string(kGroup) + "/white/users?version=v3");
  const rapidjson::Document body = jsonBody(rest.lastRequest());
  ASSERT_TRUE(field(body, "usernames").IsArray());
  EXPECT_EQ(field(body, "usernames").Size(), 2u);
  EXPECT_EQ(group->groupWhiteList(), (Names{"a", "b"}));
  EXPECT_TRUE(log.contains("addWhiteList:: retCode: 200"));

  answerJson("POST", std::string(kGroup) + "/ban", R"({"data":{"mute":true}})");
  groups->muteAllMembers(state(), error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().method, "POST");
  EXPECT_EQ(rest.lastRequest().target, std::string(kGroup) + "/ban?version=v3");
  // The method and the path say everything, so the request has no body.
  EXPECT_EQ(rest.lastRequest().body, "");
  // The group was not muted before, so the value comes from the "mute" in the answer.
  EXPECT_TRUE(group->groupAllMembersMuted());
  EXPECT_TRUE(log.contains("muteAllMembers:: retCode: 200"));
}

TEST_F(QVMucChangesTest, EverybodyMutedFollowsTheAnswerWhateverWasAsked) {
  // The group starts as muted, and the request to lift this is answered with "mute":true. The call
  // succeeds and the group stays muted, because the service's word counts and not the request.
  state()->setIsAllMemberMuted(true);
  answerJson("DELETE", std::string(kGroup) + "/ban", R"({"data":{"mute":true}})");
  QVError error;
  groups->unmuteAllMembers(state(), error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().method, "DELETE");
  EXPECT_EQ(rest.lastRequest().target, std::string(kGroup) + "/ban?version=v3");
  EXPECT_TRUE(group->groupAllMembersMuted());
  EXPECT_TRUE(log.contains("unmuteAllMembers:: retCode: 200"));

  answerJson("DELETE", std::string(kGroup) + "/ban", R"({"data":{"mute":false}})");
  groups->unmuteAllMembers(state(), error);
  // The same request answered with false does clear the flag, which is also the starting point for
  // the refusals below.
  EXPECT_FALSE(group->groupAllMembersMuted());

  // A "mute" that is a string or absent is an error. The flag was false before, so a reader that
  // took the request for granted would turn it to true and be noticed.
  for (const char* body : {R"({"data":{"mute":"true"}})", R"({"data":{}})"}) {
    answerJson("POST", std::string(kGroup) + "/ban", body);
    groups->muteAllMembers(state(), error);
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR) << body;
    EXPECT_FALSE(group->groupAllMembersMuted()) << body;
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex
