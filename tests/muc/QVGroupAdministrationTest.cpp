// The administration of a joined group through the group manager: which names a member
// operation sends, the operations that decide without a request, what each one writes to
// the group's row, and the joined look-up that comes before every one of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GroupOperationsFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Appended to each expected target, because sent() is compared as whole strings of method, space
// and target. A parameter added, dropped or reordered by the code under test makes these
// comparisons fail.
constexpr const char* kQuery = "?version=v3&resource=r1";

// Adds nothing to the fixture but gives these tests a suite name of their own. GoogleTest builds a
// new fixture object for every TEST_F, so a test has to join the groups and script the answers it
// relies on itself.
class QVGroupAdministrationTest : public GroupOperationsFixture {};

// The login user is alice. The list {a, b, a, alice, c, Alice} must shrink to {a, b, c, Alice}:
// the second a is a repeat, alice is the user, and Alice stays because names are compared with
// their case here. The order of first appearance is kept.
TEST_F(QVGroupAdministrationTest, MembersToAddLeaveOutTheUserAndRepeatsButNotOtherCases) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  // The answer confirms a and b although four names are sent. That difference is what lets the
  // check of the stored row tell members taken from the answer from members taken from the
  // request.
  answerJson("POST", at("g1", "/invite"),
             R"({"data":[{"result":true,"user":"a"},{"result":true,"user":"b"}]})");
  QVError error;
  // Comparing shared pointers compares addresses, so the operation has to hand back the very
  // object that was joined and not an equal copy.
  EXPECT_EQ(manager->addGroupMembers("g1", {"a", "b", "a", "alice", "c", "Alice"}, "welcome!",
                                     error),
            g1);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(sent(), Names{"POST " + at("g1", "/invite") + kQuery});
  const rapidjson::Document body = jsonBody(rest.lastRequest());
  // The parentheses around the braced list are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(strings(field(body, "usernames")), (Names{"a", "b", "c", "Alice"}));
  EXPECT_EQ(std::string(field(body, "welcome").GetString()), "welcome!");
  // The members the answer names are stored with the group.
  EXPECT_EQ(storedText("g1", "members"), "a,b");
}

// Once the user is filtered out nothing is left to add. That counts as success with the joined
// group returned, not as an illegal argument, and no request with an empty list goes out.
TEST_F(QVGroupAdministrationTest, MembersToAddThatNameOnlyTheUserSendNothing) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  QVError error;
  EXPECT_EQ(manager->addGroupMembers("g1", {"alice"}, "", error), g1);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.requestCount(), 0u);
}

// Every case asks for a state that already holds or names nobody to act on. The operation must
// return its group with NO_ERROR and leave the service alone, so a caller can't tell it from a
// change that was made.
TEST_F(QVGroupAdministrationTest, OperationsThatChangeNothingSendNothing) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  // Set directly on the group in memory, so that the first case asks for the subject the group
  // already has.
  g1->mPrivate->setSubject("same");
  const std::shared_ptr<QVGroup> bare = joined("g2");
  // A group may have no setting at all. An empty extension then equals the missing one, and the
  // operation has to find that out without reading through the null pointer.
  bare->mPrivate->setSetting(nullptr);
  using Operation = std::function<std::shared_ptr<QVGroup>(QVError&)>;
  struct Case {
    const char* name;
    // The lambdas capture by reference, which is sound because the groups and the manager outlive
    // the loop that calls them.
    Operation operation;
    std::shared_ptr<QVGroup> group;
  };
  const Case cases[] = {
      {"the current subject",
       [&](QVError& e) { return manager->changeGroupSubject("g1", "same", e); }, g1},
      {"an empty extension without setting",
       [&](QVError& e) { return manager->changeGroupExtension("g2", "", e); }, bare},
      {"the user as new owner",
       [&](QVError& e) { return manager->transferGroupOwner("g1", "alice", e); }, g1},
      {"the user as new admin",
       [&](QVError& e) { return manager->addGroupAdmin("g1", "alice", e); }, g1},
      {"the user as admin to remove",
       [&](QVError& e) { return manager->removeGroupAdmin("g1", "alice", e); }, g1},
      {"nobody to unmute", [&](QVError& e) { return manager->unmuteGroupMembers("g1", {}, e); },
       g1},
      {"nobody off the white list",
       [&](QVError& e) { return manager->removeWhiteListMembers("g1", {}, e); }, g1},
      {"only the user to remove",
       [&](QVError& e) { return manager->removeGroupMembers("g1", {"alice", "alice"}, e); }, g1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded requests are dropped before each case, so a request sent by one operation is
    // reported under that operation's trace and doesn't fail the later ones.
    rest.clearRequests();
    QVError error;
    EXPECT_EQ(c.operation(error), c.group);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(rest.requestCount(), 0u);
  }
}

// A list with entries but no usable name is an error, unlike an empty list or one naming just the
// user, which OperationsThatChangeNothingSendNothing expects to succeed. The group is returned
// even so, so callers must look at the error and not at the pointer.
TEST_F(QVGroupAdministrationTest, RemovalsNamingOnlyEmptyNamesAreRefusedUnsent) {
  // Sent, they would address the whole member, mute, block or white list.
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  using Operation = std::function<std::shared_ptr<QVGroup>(QVError&)>;
  // Two of the entries pass two empty names, so that a check for a list of exactly one empty name,
  // or for an empty joined text, would not be enough: joined with a comma, two empty names give
  // ",".
  const std::vector<std::pair<const char*, Operation>> operations = {
      {"remove", [&](QVError& e) { return manager->removeGroupMembers("g1", {""}, e); }},
      {"unmute", [&](QVError& e) { return manager->unmuteGroupMembers("g1", {"", ""}, e); }},
      {"unblock", [&](QVError& e) { return manager->unblockGroupMembers("g1", {""}, e); }},
      {"off the white list",
       [&](QVError& e) { return manager->removeWhiteListMembers("g1", {"", ""}, e); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    QVError error;
    EXPECT_EQ(operation(error), g1);
    EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  }
  // The requests are not cleared between the operations, so this one count covers them all.
  EXPECT_EQ(rest.requestCount(), 0u);
}

// Empty names are dropped one by one: {"", "bob", "", "carol"} becomes the path part "bob,carol",
// with no leading or doubled comma. The operation goes on with the names that are left and reports
// no error.
TEST_F(QVGroupAdministrationTest, AnEmptyNameAmongOthersIsLeftOutOfTheRemoval) {
  joined("g1");
  answerJson("DELETE", at("g1", "/users/bob,carol"),
             R"({"data":[{"result":true,"user":"bob"},{"result":true,"user":"carol"}]})");
  QVError error;
  manager->removeGroupMembers("g1", {"", "bob", "", "carol"}, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(sent(), Names{"DELETE " + at("g1", "/users/bob,carol") + kQuery});
}

// Muting differs from unmuting here: an empty list is posted as an empty array, while
// unmuteGroupMembers with an empty list sends nothing. The duration goes into the body unchanged.
// The error is not looked at, as no answer is scripted for the mute.
TEST_F(QVGroupAdministrationTest, MutingNobodyIsStillSent) {
  joined("g1");
  QVError error;
  manager->muteGroupMembers("g1", {}, 60000, error);
  EXPECT_EQ(sent(), Names{"POST " + at("g1", "/mute") + kQuery});
  EXPECT_TRUE(lastBodyIs(R"({"usernames":[],"mute_duration":60000})"));
}

// The reason is accepted by the method but does not travel. Both calls must produce the same
// target and the same body, and neither body may hold "spam".
TEST_F(QVGroupAdministrationTest, BlockingWithAReasonSendsTheSameRequest) {
  joined("g1");
  answerJson("POST", at("g1", "/blocks/users"), R"({"data":[{"result":true,"user":"bob"}]})");
  QVError withoutReason;
  manager->blockGroupMembers("g1", {"bob", "carol"}, withoutReason, "");
  EXPECT_EQ(withoutReason.mErrorCode, QVError::NO_ERROR);
  QVError withReason;
  manager->blockGroupMembers("g1", {"bob", "carol"}, withReason, "spam");
  EXPECT_EQ(withReason.mErrorCode, QVError::NO_ERROR);
  const std::vector<FakeHttpRecord> requests = rest.requests();
  // Must stop the test on failure, because the lines below index both records. Record 0 is the
  // call without a reason and record 1 the call with one.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, requests[0].target);
  EXPECT_EQ(requests[1].body, requests[0].body);
  EXPECT_EQ(requests[0].method + " " + requests[0].target,
            "POST " + at("g1", "/blocks/users") + kQuery);
  // This looks at the last request, the one made with the reason, and pins its whole body: two
  // names and no further field.
  EXPECT_TRUE(lastBodyIs(R"({"usernames":["bob","carol"]})"));
}

// Ownership is compared without regard to case, so a group stored with ALICE still counts as owned
// by the user alice. Compared exactly, the check would miss her and the quit would be sent. The
// refusal comes before any request and leaves both the group in memory and its row in place.
TEST_F(QVGroupAdministrationTest, TheOwnerCannotLeaveWhateverTheCaseOfTheStoredName) {
  joined("g1", {"ALICE"});
  QVError error;
  manager->leaveGroup("g1", error);
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_NO_PERMISSION);
  EXPECT_EQ(error.mDescription, "User has no permission for this operation");
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(manager->joinedGroupById("g1"));
  EXPECT_EQ(storedGroupIds(), Names{"g1"});
}

// Leaving takes the group out of memory and out of the store in both rounds. The setting decides
// just whether the chat manager is also told to remove the conversation with its messages.
TEST_F(QVGroupAdministrationTest, AMemberLeavesWithTheRowAndAsConfiguredTheConversation) {
  struct Case {
    bool deleteOnExit;
    Names removals;
  };
  const Case cases[] = {{true, {"removeConversation g1 with messages"}}, {false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleteOnExit);
    configs->setDeleteMessageAsExitGroup(c.deleteOnExit);
    // The chat manager's record grows over both rounds, so its length is noted first and only the
    // calls added after it are compared. Otherwise the removal of the first round would show up in
    // the second.
    const size_t removalsBefore = chatManager.calls().size();
    // Joined anew in each round, since the round before ended with the group gone.
    joined("g1");
    answerResult("DELETE", at("g1", "/quit"));
    QVError error;
    manager->leaveGroup("g1", error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(sent(), Names{"DELETE " + at("g1", "/quit") + kQuery});
    EXPECT_FALSE(manager->joinedGroupById("g1"));
    EXPECT_EQ(storedGroupIds(), Names{});
    const Names calls = chatManager.calls();
    EXPECT_EQ(Names(calls.begin() + removalsBefore, calls.end()), c.removals);
    // A list update without ids stands for an empty list: g1 was the one joined group. Taking the
    // last entry ignores updates made while joining.
    EXPECT_EQ(groupListUpdates().back(), "onUpdateMyGroupList");
  }
}

// The local removal waits for the service's consent. Were the group dropped first, a failed quit
// would leave the user a member on the service with no group, row or conversation on the device.
TEST_F(QVGroupAdministrationTest, AFailedQuitKeepsTheGroup) {
  joined("g1");
  rest.answer("DELETE", at("g1", "/quit"), FakeHttpAnswer::withStatus(500));
  QVError error;
  manager->leaveGroup("g1", error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_TRUE(manager->joinedGroupById("g1"));
  EXPECT_EQ(storedGroupIds(), Names{"g1"});
  EXPECT_TRUE(chatManager.calls().empty());
}

// The owner, who may not leave, ends the group this way. The request goes to the group's own
// address and not to /quit, and success clears memory and row alike.
TEST_F(QVGroupAdministrationTest, DestroyingAGroupTakesItOutOfTheJoinedGroups) {
  joined("g1", {"alice"});
  answerJson("DELETE", at("g1"), R"({"data":{"success":true,"id":"g1"}})");
  QVError error;
  manager->destroyGroup("g1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(sent(), Names{"DELETE " + at("g1") + kQuery});
  EXPECT_FALSE(manager->joinedGroupById("g1"));
  EXPECT_EQ(storedGroupIds(), Names{});
}

// --- What the operations write ---

TEST_F(QVGroupAdministrationTest, AChangedSubjectIsStoredOnceTheServiceConfirmsIt) {
  joined("g1");
  // The answer arrives in good order but says false for the name. That counts as a refusal, so the
  // stored subject must still be the one from joining.
  answerJson("PUT", at("g1"), R"({"data":{"name":false}})");
  QVError refused;
  manager->changeGroupSubject("g1", "new", refused);
  EXPECT_EQ(refused.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(storedText("g1", "groupsubject"), "subject of g1");

  // The later script for the same method and path takes the place of the refusal above, so the
  // same call now succeeds.
  answerJson("PUT", at("g1"), R"({"data":{"name":true}})");
  QVError error;
  manager->changeGroupSubject("g1", "new", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(lastBodyIs(R"({"name":"new"})"));
  EXPECT_EQ(storedText("g1", "groupsubject"), "new");
}

TEST_F(QVGroupAdministrationTest, OperationsThatChangeOnlyMemoryWriteNoRow) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  answerResult("POST", at("g1", "/announcement"));
  answerResult("POST", at("g1", "/apply_verify"));
  answerJson("POST", at("g1", "/ban"), R"({"data":{"mute":true}})");
  // Written behind the store's back: a row write would overwrite it.
  file()->exec("UPDATE 'group' SET groupsubject = 'as stored'");
  // One error object serves all the calls below. Checking it after each call shows which one
  // failed.
  QVError error;
  manager->updateGroupAnnouncement("g1", "hello", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  manager->declineJoinGroupApplication("g1", "bob", "no", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  manager->muteAllGroupMembers("g1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // One request for each of the three operations: none of them was decided locally, so the
  // untouched row can't be explained by a call that did nothing.
  EXPECT_EQ(rest.requestCount(), 3u);
  // The new values are in the group object, while the row keeps the text put there by hand. After
  // a restart these values would have to come from somewhere other than this row's write.
  EXPECT_EQ(g1->groupAnnouncement(), "hello");
  EXPECT_TRUE(g1->groupAllMembersMuted());
  EXPECT_EQ(storedText("g1", "groupsubject"), "as stored");

  // The counterpart: shielding the group's messages does reach the row, as its isblocked column
  // turns to 1.
  answerJson("POST", at("g1", "/shield"), R"({"data":{"result":true}})");
  manager->blockGroupMessage("g1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(file()->queryInt("SELECT isblocked FROM 'group' WHERE groupid = 'g1'"), 1);
}

// An empty applicant is caught in both answers to an application, with USERNAME_ILLEGAL rather
// than the ILLEGAL_ARGUMENT of the member lists. The joined group is still returned.
TEST_F(QVGroupAdministrationTest, AnApplicationWithoutApplicantIsRefusedWithoutARequest) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  QVError accepted;
  EXPECT_EQ(manager->acceptJoinGroupApplication("g1", "", accepted), g1);
  EXPECT_EQ(accepted.mErrorCode, QVError::USERNAME_ILLEGAL);
  QVError declined;
  EXPECT_EQ(manager->declineJoinGroupApplication("g1", "", "why", declined), g1);
  EXPECT_EQ(declined.mErrorCode, QVError::USERNAME_ILLEGAL);
  EXPECT_EQ(rest.requestCount(), 0u);
}

// --- The joined look-up first ---

TEST_F(QVGroupAdministrationTest, AGroupTheServiceDoesNotKnowIsRefusedBeforeTheOperationsRequest) {
  using Operation = std::function<void(QVError&)>;
  // Captured by reference in every entry below, so all operations ask for the same unknown group.
  const std::string id = "gone";
  const Names none;
  struct Case {
    const char* name;
    Operation operation;
  };
  // The arguments are chosen so that nothing but the look-up can stop an operation: the member
  // lists name bob, and the subject, description and extension are not empty. The upload names a
  // path that doesn't exist, so a file check made before the look-up would show as a different
  // error.
  const Case cases[] = {
      {"addGroupMembers", [&](QVError& e) { manager->addGroupMembers(id, {"bob"}, "", e); }},
      {"removeGroupMembers", [&](QVError& e) { manager->removeGroupMembers(id, {"bob"}, e); }},
      {"blockGroupMembers", [&](QVError& e) { manager->blockGroupMembers(id, {"bob"}, e, ""); }},
      {"unblockGroupMembers", [&](QVError& e) { manager->unblockGroupMembers(id, {"bob"}, e); }},
      {"changeGroupSubject", [&](QVError& e) { manager->changeGroupSubject(id, "s", e); }},
      {"changeGroupDescription",
       [&](QVError& e) { manager->changeGroupDescription(id, "d", e); }},
      {"changeGroupExtension", [&](QVError& e) { manager->changeGroupExtension(id, "x", e); }},
      {"leaveGroup", [&](QVError& e) { manager->leaveGroup(id, e); }},
      {"destroyGroup", [&](QVError& e) { manager->destroyGroup(id, e); }},
      {"blockGroupMessage", [&](QVError& e) { manager->blockGroupMessage(id, e); }},
      {"unblockGroupMessage", [&](QVError& e) { manager->unblockGroupMessage(id, e); }},
      {"acceptJoinGroupApplication",
       [&](QVError& e) { manager->acceptJoinGroupApplication(id, "bob", e); }},
      {"declineJoinGroupApplication",
       [&](QVError& e) { manager->declineJoinGroupApplication(id, "bob", "", e); }},
      {"transferGroupOwner", [&](QVError& e) { manager->transferGroupOwner(id, "bob", e); }},
      {"addGroupAdmin", [&](QVError& e) { manager->addGroupAdmin(id, "bob", e); }},
      {"removeGroupAdmin", [&](QVError& e) { manager->removeGroupAdmin(id, "bob", e); }},
      {"muteGroupMembers", [&](QVError& e) { manager->muteGroupMembers(id, {"bob"}, 1, e); }},
      {"unmuteGroupMembers", [&](QVError& e) { manager->unmuteGroupMembers(id, {"bob"}, e); }},
      {"addWhiteListMembers", [&](QVError& e) { manager->addWhiteListMembers(id, {"bob"}, e); }},
      {"removeWhiteListMembers",
       [&](QVError& e) { manager->removeWhiteListMembers(id, {"bob"}, e); }},
      {"muteAllGroupMembers", [&](QVError& e) { manager->muteAllGroupMembers(id, e); }},
      {"unmuteAllGroupMembers", [&](QVError& e) { manager->unmuteAllGroupMembers(id, e); }},
      {"updateGroupAnnouncement",
       [&](QVError& e) { manager->updateGroupAnnouncement(id, "a", e); }},
      {"fetchGroupMembers", [&](QVError& e) { manager->fetchGroupMembers(id, "", 20, e); }},
      {"fetchGroupBans", [&](QVError& e) { manager->fetchGroupBans(id, 1, 20, e); }},
      {"fetchGroupMutes", [&](QVError& e) { manager->fetchGroupMutes(id, 1, 20, e); }},
      {"fetchGroupWhiteList", [&](QVError& e) { manager->fetchGroupWhiteList(id, e); }},
      {"fetchIsMemberInWhiteList", [&](QVError& e) { manager->fetchIsMemberInWhiteList(id, e); }},
      {"fetchGroupSharedFiles", [&](QVError& e) { manager->fetchGroupSharedFiles(id, 1, 20, e); }},
      {"uploadGroupSharedFile",
       [&](QVError& e) { manager->uploadGroupSharedFile(id, "/no/such/file", nullptr, e); }},
      {"downloadGroupSharedFile",
       [&](QVError& e) { manager->downloadGroupSharedFile(id, "/tmp/x", "f1", nullptr, e); }},
      {"deleteGroupSharedFile", [&](QVError& e) { manager->deleteGroupSharedFile(id, "f1", e); }},
      {"fetchGroupAnnouncement", [&](QVError& e) { manager->fetchGroupAnnouncement(id, e); }},
  };
  // Nothing is scripted for the group: the service answers 404.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the record emptied, sent() below holds this operation's requests alone.
    rest.clearRequests();
    QVError error;
    c.operation(error);
    EXPECT_EQ(error.mErrorCode, QVError::GROUP_ID_INVALID);
    // Exactly one request, the look-up itself, and the operation's own request must not follow. As
    // every case uses the same id, this also shows that a failed look-up is not remembered: the
    // next operation asks again.
    EXPECT_EQ(sent(), Names{"GET " + at(id) + kQuery});
  }
}

// An empty id can't be looked up, so there is no GET either. The returned pointer is null here,
// whereas a known group that is refused is still returned.
TEST_F(QVGroupAdministrationTest, AnEmptyIdIsRefusedWithoutARequest) {
  QVError error;
  EXPECT_FALSE(manager->addGroupMembers("", {"bob"}, "", error));
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_ID_INVALID);
  EXPECT_EQ(error.mDescription, "Group id is invalid");
  EXPECT_EQ(rest.requestCount(), 0u);
}

// The service knows the group, but the user is not in it. The error is GROUP_NOT_JOINED instead of
// GROUP_ID_INVALID, and the look-up's GET is sent while the description change is not.
TEST_F(QVGroupAdministrationTest, AGroupTheUserIsNotInIsRefusedAfterItsSpecification) {
  answerGroup("g1", "");
  // Fetches the group object without joining it. The refused operation must return this same
  // object, and the single GET expected below covers both calls.
  const std::shared_ptr<QVGroup> known = manager->groupWithId("g1");
  QVError error;
  EXPECT_EQ(manager->changeGroupDescription("g1", "d", error), known);
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_NOT_JOINED);
  EXPECT_EQ(sent(), Names{"GET " + at("g1") + kQuery});
}

}  // namespace
}  // namespace test
}  // namespace quorvex
