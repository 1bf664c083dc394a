// Becoming a member of a group through the group manager: creating one, joining or applying
// to a public one by its style and fill, and answering an invitation; what each sends, and
// when the group enters the joined groups and the database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GroupOperationsFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Ends each request these tests compare with sent(). The comparison is on the full text, so a
// changed version, resource or parameter order shows up as a failure.
constexpr const char* kQuery = "?version=v3&resource=r1";

class QVGroupMembershipTest : public GroupOperationsFixture {
 protected:
  // The group is what the service describes: style, capacity and members.
  void answerPublicGroup(const std::string& id, QVMucSetting::QVMucStyle style, int maxUsers,
                         int count) {
    // The style may also be private, despite the name: the cases with a full group pass
    // PRIVATE_MEMBER_INVITE through here.
    answerGroup(id, recordOf(style, maxUsers, count));
  }
  // Searches the listing of allMyGroups by id instead of asking joinedGroupById, so a group must
  // really show up among the user's groups. The error is not looked at, so false does not tell an
  // absent group from a failed listing.
  bool isJoined(const std::string& id) {
    QVError error;
    for (const auto& group : manager->allMyGroups(error)) {
      if (group->groupId() == id) return true;
    }
    return false;
  }
};

// The POST answers with an id and nothing else; the owner comes from the GET that follows. The
// record names alice, the user of the session, which is why the member type ends up as OWNER.
TEST_F(QVGroupMembershipTest, ACreatedGroupIsJoinedOnceItsSpecificationNamesTheOwner) {
  answerJson("POST", "/org/app/chatgroups", R"({"data":{"id":"g7"}})");
  answerGroup("g7", ",\"permission\":\"owner\",\"owner\":\"alice\"");
  const QVMucSetting setting(QVMucSetting::PRIVATE_OWNER_INVITE, 50, false, "");
  QVError error;
  const std::shared_ptr<QVGroup> created =
      manager->createGroup("s", "d", "hello", setting, {"bob", "alice", "bob", "carol"}, error);
  ASSERT_TRUE(created);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(created->groupId(), "g7");
  EXPECT_EQ(sent(), (Names{"POST /org/app/chatgroups" + std::string(kQuery),
                           "GET " + at("g7") + kQuery}));
  // From bob, alice, bob, carol the body keeps bob, carol: the user is left out, the repeated bob
  // is sent once, and the order of first appearance stays.
  const rapidjson::Document body = jsonBody(rest.requests().at(0));
  EXPECT_EQ(strings(field(body, "members")), (Names{"bob", "carol"}));

  // Compares pointers: the joined groups must hold the very object handed to the caller, not a
  // second one with the same id.
  EXPECT_EQ(manager->joinedGroupById("g7"), created);
  EXPECT_EQ(created->groupMemberType(), QVMucMemberType::OWNER);
  EXPECT_EQ(storedGroupIds(), Names{"g7"});
  EXPECT_EQ(groupListUpdates(), Names{"onUpdateMyGroupList g7"});
  // The update reaches the listener on the callback thread, whose id drainCallbackThread returns,
  // and that thread must not be the one that called createGroup.
  EXPECT_EQ(groupListener.threads().back(), drainCallbackThread());
  EXPECT_NE(groupListener.threads().back(), std::this_thread::get_id());
}

TEST_F(QVGroupMembershipTest, AFailedCreationGivesNoGroupAndAsksNothingMore) {
  rest.answer("POST", "/org/app/chatgroups", FakeHttpAnswer::withStatus(500));
  const QVMucSetting setting(QVMucSetting::PRIVATE_OWNER_INVITE, 50, false, "");
  QVError error;
  EXPECT_FALSE(manager->createGroup("s", "d", "", setting, {}, error));
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  // The one request is the failed POST. Without an id from it there is nothing to look up, so no
  // GET may follow.
  EXPECT_EQ(rest.requestCount(), 1u);
  EXPECT_EQ(storedGroupIds(), Names{});
}

// --- Public groups: the style and the fill ---

TEST_F(QVGroupMembershipTest, JoiningAsksTheFillFirstApplyingTheStyle) {
  struct Case {
    const char* name;
    QVMucSetting::QVMucStyle style;
    bool apply;
    int code;
  };
  // Each group has 3 of 3 places taken. Joining checks the fill first, so even the private group
  // reports GROUP_CAPACITY_REACHED. Applying checks the style first, so the private group reports
  // GROUP_NO_PERMISSION and the approval group gets as far as the fill.
  const Case cases[] = {
      {"join a full private group", QVMucSetting::PRIVATE_MEMBER_INVITE, false,
       QVError::GROUP_CAPACITY_REACHED},
      {"apply to a full private group", QVMucSetting::PRIVATE_MEMBER_INVITE, true,
       QVError::GROUP_NO_PERMISSION},
      {"apply to a full approval group", QVMucSetting::PUBLIC_JOIN_APPROVAL, true,
       QVError::GROUP_CAPACITY_REACHED},
      {"join a full open group", QVMucSetting::PUBLIC_OPEN_JOIN, false,
       QVError::GROUP_CAPACITY_REACHED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerPublicGroup("g1", c.style, 3, 3);
    // The cases share one manager and one id while the style changes, so each call has to read the
    // specification anew. Clearing here lets the check below see the requests of this case alone.
    rest.clearRequests();
    QVError error;
    const std::shared_ptr<QVGroup> result =
        c.apply ? manager->applyJoinPublicGroup("g1", "nick", "m", error)
                : manager->joinPublicGroup("g1", error);
    EXPECT_FALSE(result);
    EXPECT_EQ(error.mErrorCode, c.code);
    // The refusal is decided from the look-up; no application may reach the service.
    EXPECT_EQ(sent(), Names{"GET " + at("g1") + kQuery});
    EXPECT_FALSE(manager->joinedGroupById("g1"));
  }
}

TEST_F(QVGroupMembershipTest, JoiningAGroupThatNeedsApprovalIsRefused) {
  answerPublicGroup("g1", QVMucSetting::PUBLIC_JOIN_APPROVAL, 10, 3);
  QVError error;
  EXPECT_FALSE(manager->joinPublicGroup("g1", error));
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_NO_PERMISSION);
  // With 3 of 10 places taken the fill is no obstacle, so the style causes the refusal. The one
  // request is the look-up: a join is not silently turned into an application.
  EXPECT_EQ(rest.requestCount(), 1u);
}

TEST_F(QVGroupMembershipTest, JoiningAnOpenGroupAppliesAsTheUserAndJoinsIt) {
  answerPublicGroup("g1", QVMucSetting::PUBLIC_OPEN_JOIN, 10, 3);
  answerResult("POST", at("g1", "/apply"));
  QVError error;
  const std::shared_ptr<QVGroup> group = manager->joinPublicGroup("g1", error);
  ASSERT_TRUE(group);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(sent().back(), "POST " + at("g1", "/apply") + kQuery);
  // joinPublicGroup takes no nickname, so the user's own name fills the field.
  EXPECT_TRUE(lastBodyIs(R"({"nickname":"alice"})"));
  EXPECT_TRUE(isJoined("g1"));
  EXPECT_EQ(storedGroupIds(), Names{"g1"});
}

TEST_F(QVGroupMembershipTest, ApplyingWithoutNicknameSendsTheUsersAndWaitsForApproval) {
  answerPublicGroup("g1", QVMucSetting::PUBLIC_JOIN_APPROVAL, 10, 3);
  answerResult("POST", at("g1", "/apply"));
  QVError error;
  const std::shared_ptr<QVGroup> group = manager->applyJoinPublicGroup("g1", "", "m", error);
  // The result is the object known under the id, not a sign of membership: the call succeeds, yet
  // the group is in neither the joined groups nor the database and no listener hears of it.
  EXPECT_EQ(group, manager->groupWithId("g1"));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(sent().back(), "POST " + at("g1", "/apply") + kQuery);
  EXPECT_TRUE(lastBodyIs(R"({"message":"m","nickname":"alice"})"));
  EXPECT_FALSE(isJoined("g1"));
  EXPECT_EQ(storedGroupIds(), Names{});
  EXPECT_TRUE(groupListUpdates().empty());
}

TEST_F(QVGroupMembershipTest, ApplyingToAnOpenGroupJoinsItAsTheUserWithoutTheMessage) {
  answerPublicGroup("g1", QVMucSetting::PUBLIC_OPEN_JOIN, 10, 3);
  answerResult("POST", at("g1", "/apply"));
  QVError error;
  const std::shared_ptr<QVGroup> group = manager->applyJoinPublicGroup("g1", "nick", "m", error);
  ASSERT_TRUE(group);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // An open group needs no approval, so the application becomes a plain join: "nick" and "m" are
  // both dropped and the body equals the one joinPublicGroup sends.
  EXPECT_TRUE(lastBodyIs(R"({"nickname":"alice"})"));
  EXPECT_TRUE(isJoined("g1"));
  EXPECT_EQ(storedGroupIds(), Names{"g1"});
  EXPECT_EQ(groupListUpdates(), Names{"onUpdateMyGroupList g1"});
}

TEST_F(QVGroupMembershipTest, AFailedApplicationJoinsNothing) {
  answerPublicGroup("g1", QVMucSetting::PUBLIC_OPEN_JOIN, 10, 3);
  rest.answer("POST", at("g1", "/apply"), FakeHttpAnswer::withStatus(403));
  QVError error;
  EXPECT_FALSE(manager->applyJoinPublicGroup("g1", "", "", error));
  // The code comes from the 403 on the application, not from the look-up, which saw 3 of 10 places
  // taken.
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_CAPACITY_REACHED);
  EXPECT_FALSE(isJoined("g1"));
  EXPECT_EQ(storedGroupIds(), Names{});
}

TEST_F(QVGroupMembershipTest, AJoinedGroupIsNotJoinedAgain) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  // Each call gets its own error object, so a code left by one call cannot satisfy the check of
  // the next.
  QVError joining;
  EXPECT_EQ(manager->joinPublicGroup("g1", joining), g1);
  EXPECT_EQ(joining.mErrorCode, QVError::GROUP_ALREADY_JOINED);
  QVError applying;
  EXPECT_EQ(manager->applyJoinPublicGroup("g1", "", "", applying), g1);
  EXPECT_EQ(applying.mErrorCode, QVError::GROUP_ALREADY_JOINED);
  QVError accepting;
  EXPECT_EQ(manager->acceptInvitationFromGroup("g1", "bob", accepting), g1);
  EXPECT_EQ(accepting.mErrorCode, QVError::GROUP_ALREADY_JOINED);
  // Membership is checked before anything is sent. The three calls return the joined object
  // together with an error, so a caller must not read a non-null group as a fresh join.
  EXPECT_EQ(rest.requestCount(), 0u);
}

// --- Invitations ---

TEST_F(QVGroupMembershipTest, AnAcceptedInvitationJoinsTheGroupAlsoWhenItsSpecificationFails) {
  answerResult("POST", at("g1", "/invite_verify"));
  rest.answer("GET", at("g1"), FakeHttpAnswer::withStatus(500));
  QVError error;
  const std::shared_ptr<QVGroup> group = manager->acceptInvitationFromGroup("g1", "bob", error);
  // The accepted verification is what makes the user a member; the GET afterwards just fills the
  // object. Its 500 therefore shows in the error while the group is still returned, joined and
  // stored, and a caller must not take that error for a failed acceptance.
  ASSERT_TRUE(group);
  EXPECT_EQ(group->groupId(), "g1");
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(sent(), (Names{"POST " + at("g1", "/invite_verify") + kQuery,
                           "GET " + at("g1") + kQuery}));
  const rapidjson::Document body = jsonBody(rest.requests().at(0));
  // The invitee is the user who accepts, not the "bob" passed to the call.
  EXPECT_EQ(std::string(field(body, "invitee").GetString()), "alice");
  EXPECT_TRUE(field(body, "verifyResult").IsTrue());
  EXPECT_EQ(manager->joinedGroupById("g1"), group);
  EXPECT_EQ(storedGroupIds(), Names{"g1"});
}

TEST_F(QVGroupMembershipTest, ARefusedAcceptanceJoinsNothing) {
  rest.answer("POST", at("g1", "/invite_verify"), FakeHttpAnswer::withStatus(404));
  QVError error;
  EXPECT_FALSE(manager->acceptInvitationFromGroup("g1", "bob", error));
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_ID_INVALID);
  // The 404 ends the call at the verification, so the look-up that follows an accepted one is not
  // made.
  EXPECT_EQ(rest.requestCount(), 1u);
  EXPECT_FALSE(manager->joinedGroupById("g1"));
}

TEST_F(QVGroupMembershipTest, ADeclinedInvitationSendsTheReasonAndChangesNothing) {
  answerResult("POST", at("g1", "/invite_verify"));
  QVError error;
  manager->declineInvitationFromGroup("g1", "bob", "busy", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // Declining uses the same path as accepting, told apart by verifyResult in the body, and no GET
  // follows because no group is to be filled.
  EXPECT_EQ(sent(), Names{"POST " + at("g1", "/invite_verify") + kQuery});
  EXPECT_TRUE(lastBodyIs(R"({"invitee":"alice","verifyResult":false,"reason":"busy"})"));
  EXPECT_FALSE(manager->joinedGroupById("g1"));
  EXPECT_EQ(storedGroupIds(), Names{});
}

// --- Without a session ---

TEST_F(QVGroupMembershipTest, NothingIsSentWithoutASession) {
  session->logout();
  // Cleared after the logout, so that a request made by the logout itself would not count below.
  rest.clearRequests();
  const QVMucSetting setting(QVMucSetting::PRIVATE_OWNER_INVITE, 50, false, "");
  QVError creating;
  EXPECT_FALSE(manager->createGroup("s", "d", "", setting, {}, creating));
  EXPECT_EQ(creating.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  QVError joining;
  EXPECT_FALSE(manager->joinPublicGroup("g1", joining));
  EXPECT_EQ(joining.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(rest.requestCount(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
