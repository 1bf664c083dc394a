// Group operations from the server: which bodies reach the group manager, the login user's
// own answers, the events of other users with the change each makes before the listeners
// hear it, groups not joined yet, and events still queued when the manager goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeWire.h"
#include "GroupEventsFixture.h"
#include "QVChatConfigs.h"
#include "QVMucPrivate.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Op = pb::MUCBody_Operation;

// Adds a record of the group's state at the moment of each listener call. Checks made after
// settle() would see the final state whatever the order was, so this record is what proves that a
// change came before the call.
class QVGroupManagerEventsTest : public GroupEventsFixture {
 protected:
  // The text in more is put into the JSON as it stands, so callers pass it with its leading comma,
  // as in ",\"permission\":\"member\"".
  void answerSpecification(const std::string& id, const std::string& more = "") {
    answerJson("GET", kGroups + id, specification(id, more));
  }
  // Whether the group was joined, and how many rows it had, each time a listener was called.
  struct Seen {
    bool joined;
    long long rows;
  };
  // Has to be called before the events are delivered, or the first calls go unrecorded. The id is
  // captured by value because the callback outlives this function.
  void watchGroup(const std::string& id) {
    groupListener.onCall([this, id] {
      // Read before the lock is taken, so that the mutex is not held while the manager and the
      // store are asked.
      const Seen seen{isJoined(id), storedRows(id)};
      std::lock_guard<std::mutex> lock(mSeenMutex);
      mSeen.push_back(seen);
    });
  }
  // Returns a copy made under the lock, so the caller can walk it while further calls come in.
  // Each use makes a new copy, so iterators from two calls must not be mixed.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mSeenMutex);
    return mSeen;
  }

 private:
  // Guards mSeen, which the listener's thread fills and the test's thread reads.
  std::mutex mSeenMutex;
  // One entry for each listener call since watchGroup(). If that was set up before the first call,
  // entry i belongs to groupListener.calls()[i].
  std::vector<Seen> mSeen;
};

// --- What reaches the group manager ---

TEST_F(QVGroupManagerEventsTest, ChatRoomBodyReachesNoGroupListener) {
  // The room shares its id with a joined group. If the chat room flag were overlooked, this body
  // would destroy g1.
  storeJoined("g1");
  pb::MUCBody room = groupBody(pb::MUCBody_Operation_DESTROY, "g1", "bob");
  room.set_is_chatroom(true);
  const int connection = server.connectionOf(kUser);
  ASSERT_GE(connection, 0);
  // Both metas go out in one push, with the group's presence second. It serves as a marker: once
  // bob's arrival has been reported, the room body ahead of it has been handled too, so its
  // silence means something.
  ASSERT_TRUE(server.pushMetas(
      connection,
      {wire::meta(pb::Meta_NameSpace_MUC, &room, 1, room.from(), room.muc_id()),
       wire::mucMeta(pb::MUCBody_Operation_PRESENCE, wire::jid("g1"), wire::jid("bob"), {}, 2)}));

  ASSERT_TRUE(groupListener.waitForCalls(1));
  // The wait above ends at the first call. Settling as well gives a wrongly reported destroy the
  // time to show up before the calls are compared.
  settle();
  EXPECT_EQ(groupListener.calls(), Texts{"onMemberJoinedGroup g1 bob"});
  EXPECT_TRUE(isJoined("g1"));
}

TEST_F(QVGroupManagerEventsTest, ChatRoomBodiesOfEveryOperationAreLeftAlone) {
  storeJoined("g1");
  // Runs over the bounds protobuf generates for the enum, so an operation added at either end is
  // covered without touching this test.
  for (int operation = pb::MUCBody_Operation_Operation_MIN;
       operation <= pb::MUCBody_Operation_Operation_MAX; ++operation) {
    // A body from the user herself and one from somebody else are handled in different ways, so
    // each operation is tried with both senders.
    for (const char* sender : {"olga", kUser}) {
      pb::MUCBody room = groupBody(static_cast<Op>(operation), "g1", sender, {kUser}, "r");
      room.set_is_chatroom(true);
      deliver(room);
    }
  }
  settle();
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(rest.requests().empty());
  // The loop included kicks and destroys that name or come from the user, so a group still joined
  // with its row in place shows that they had no effect.
  EXPECT_TRUE(isJoined("g1"));
  EXPECT_EQ(storedRows("g1"), 1);
}

// --- Leaving: kicked, destroyed, or the user's own doing ---

TEST_F(QVGroupManagerEventsTest, KickOfOtherMembersOnlyChangesNothing) {
  storeJoined("g1", [](QVMucPrivate& state) { state.addMember("carol", false); });
  // Both names are members of the group, but the user is not among them, so there is neither a
  // call nor a loss of the group.
  deliver(groupBody(Op::MUCBody_Operation_KICK, "g1", "olga", {"bob", "carol"}));
  settle();
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(isJoined("g1"));
  EXPECT_EQ(storedRows("g1"), 1);
}

// The user stands in the middle of the targets, so looking at just the first or the last name
// would miss her. The call's second value is 0 for a kick, where a destroyed group gives 1.
TEST_F(QVGroupManagerEventsTest, KickNamingTheUserAmongOthersLeavesTheGroupBeforeTheCall) {
  storeJoined("g1");
  watchGroup("g1");
  deliver(groupBody(Op::MUCBody_Operation_KICK, "g1", "olga", {"bob", kUser, "carol"}));
  // settle() returns the id of the callback thread, which is compared below with the thread the
  // listener was called on.
  const std::thread::id callbackThread = settle();

  EXPECT_EQ(groupListener.callsOf("onLeaveGroup"), Texts{"onLeaveGroup g1 0"});
  ASSERT_FALSE(seen().empty());
  // The first call already found the group gone from memory and from the store, so a listener that
  // asks the manager inside onLeaveGroup gets the new state.
  EXPECT_FALSE(seen().front().joined);
  EXPECT_EQ(seen().front().rows, 0);
  EXPECT_EQ(groupListener.threads().front(), callbackThread);
  // The order counts: first the reason for leaving, then the list update, which names no group
  // because g1 was the only one.
  EXPECT_EQ(groupListener.calls(), (Texts{"onLeaveGroup g1 0", "onUpdateMyGroupList"}));
}

TEST_F(QVGroupManagerEventsTest, DestroyByAnotherRemovesTheRowThenTellsTheListener) {
  storeJoined("g1");
  watchGroup("g1");
  deliver(groupBody(Op::MUCBody_Operation_DESTROY, "g1", "olga"));
  settle();

  // Stops the test if the call is missing, because front() on the empty record below would be
  // undefined behaviour.
  ASSERT_EQ(groupListener.callsOf("onLeaveGroup"), Texts{"onLeaveGroup g1 1"});
  EXPECT_FALSE(seen().front().joined);
  EXPECT_EQ(seen().front().rows, 0);
  // A group destroyed by somebody else takes its conversation and messages along, just as leaving
  // does with the setting for it turned on.
  EXPECT_EQ(chatManager.calls(), Texts{"removeConversation g1 with messages"});
}

// The user did this herself, so telling her that she left would be redundant: onLeaveGroup is not
// called, and just the updated list is reported. Compare the destroy by olga above, which does
// raise the event.
TEST_F(QVGroupManagerEventsTest, OwnDestroyOrLeaveRemovesTheGroupWithoutLeaveEvent) {
  for (const Op operation : {Op::MUCBody_Operation_DESTROY, Op::MUCBody_Operation_LEAVE}) {
    SCOPED_TRACE(operation);
    storeJoined("g1");
    // Taken after joining and before delivery, so the comparison below covers this round's calls
    // and nothing from joining or the earlier round.
    const size_t before = groupListener.calls().size();
    deliver(groupBody(operation, "g1", kUser));
    settle();
    EXPECT_FALSE(isJoined("g1"));
    EXPECT_EQ(storedRows("g1"), 0);
    const Texts calls = groupListener.calls();
    EXPECT_EQ(Texts(calls.begin() + before, calls.end()), Texts{"onUpdateMyGroupList"});
  }
}

// The creation arrives twice, and the second must change nothing: one list update is expected, not
// two. Unlike a join, a creation makes the sender the owner, in memory as well as in the row.
TEST_F(QVGroupManagerEventsTest, OwnCreationJoinsOnceWithTheUserAsOwner) {
  deliver(groupBody(Op::MUCBody_Operation_CREATE, "g1", kUser));
  deliver(groupBody(Op::MUCBody_Operation_CREATE, "g1", kUser));
  settle();

  ASSERT_TRUE(isJoined("g1"));
  EXPECT_EQ(manager->groupWithId("g1")->groupOwner(), kUser);
  EXPECT_EQ(storedColumn("g1", "groupowner"), kUser);
  EXPECT_EQ(groupListener.calls(), Texts{"onUpdateMyGroupList g1"});
}

TEST_F(QVGroupManagerEventsTest, OwnJoinOrAcceptedInvitationJoinsAndKeepsTheOwner) {
  // Needed for the leaveGroup() at the end of each round, which sends a real quit.
  answerJson("DELETE", kGroups + std::string("g1/quit"), R"({"data":{"result":true}})");
  for (const Op operation :
       {Op::MUCBody_Operation_JOIN, Op::MUCBody_Operation_INVITE_ACCEPT}) {
    SCOPED_TRACE(operation);
    // The group is known but not joined, and its owner is already set. Joining must keep that
    // owner instead of putting the user in, as a creation would.
    std::shared_ptr<QVGroup> known = group("g1", QVMucMemberType::NONE);
    known->mPrivate->setOwner("olga");
    deliver(groupBody(operation, "g1", kUser));
    settle();

    ASSERT_TRUE(isJoined("g1"));
    EXPECT_EQ(known->groupOwner(), "olga");
    EXPECT_EQ(storedColumn("g1", "groupowner"), "olga");
    // Not taken for the owner, the user may leave the group again.
    QVError error;
    // leaveGroup() refuses the owner, so its success is a second proof of the role. It also leaves
    // the group not joined, which the second operation needs as its starting point.
    manager->leaveGroup("g1", error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_FALSE(isJoined("g1"));
  }
  // The list update of the last leave may still be queued, so the calls are compared only after
  // the queue has run.
  settle();
  // Each round adds two updates: one naming g1 after the join, and one naming nothing after the
  // leave.
  EXPECT_EQ(groupListener.calls(), (Texts{"onUpdateMyGroupList g1", "onUpdateMyGroupList",
                                          "onUpdateMyGroupList g1", "onUpdateMyGroupList"}));
}

TEST_F(QVGroupManagerEventsTest, OwnAnswerWithAFailedStatusIsIgnored) {
  // The status is written into the serialized body, so the bytes are delivered instead of a
  // message object. Without it, the same acceptance would join g1, as the test above shows.
  deliverBytes(withStatusCode(groupBody(Op::MUCBody_Operation_INVITE_ACCEPT, "g1", kUser), 603));
  settle();
  EXPECT_FALSE(isJoined("g1"));
  EXPECT_EQ(storedRows("g1"), 0);
  EXPECT_TRUE(groupListener.calls().empty());
}

// --- Invitations ---

TEST_F(QVGroupManagerEventsTest, InvitationAcceptedAutomaticallyJoinsBeforeTheCall) {
  answerJson("POST", kGroups + std::string("g1/invite_verify"), "{\"data\":{\"result\":true}}");
  answerSpecification("g1", ",\"permission\":\"member\"");
  // Set up before delivery, so that the positions in seen() match those in calls(), which the
  // look-up further down relies on.
  watchGroup("g1");
  deliver(groupBody(Op::MUCBody_Operation_INVITE, "g1", "bob", {kUser}, "join us"));
  settle();

  const std::vector<FakeHttpRecord> requests = rest.requests();
  // The records are indexed below, so a wrong count has to end the test. The order matters too:
  // the invitation is accepted first, and only then is the group asked for, when the user counts
  // as a member.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, kGroups + std::string("g1/invite_verify"));
  const rapidjson::Document body = jsonBody(requests[0]);
  // RapidJSON asserts on the type inside GetString(), so a missing or different field would abort
  // the whole run instead of failing this one test.
  ASSERT_TRUE(field(body, "invitee").IsString());
  EXPECT_STREQ(field(body, "invitee").GetString(), kUser);
  ASSERT_TRUE(field(body, "verifyResult").IsBool());
  EXPECT_TRUE(field(body, "verifyResult").GetBool());
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].path, kGroups + std::string("g1"));

  EXPECT_EQ(groupListener.callsOf("onAutoAcceptInvitationFromGroup"),
            Texts{"onAutoAcceptInvitationFromGroup g1 bob join us"});
  EXPECT_TRUE(groupListener.callsOf("onReceiveInviteFromGroup").empty());
  const Texts calls = groupListener.calls();
  // List updates may come before or after the acceptance, so its position is searched for instead
  // of assumed. If it is missing, the result is calls.size(), which the bound check below turns
  // away before indexing.
  const size_t accepted = std::find(calls.begin(), calls.end(),
                                    "onAutoAcceptInvitationFromGroup g1 bob join us") -
                          calls.begin();
  ASSERT_LT(accepted, seen().size());
  // At the moment of the call the group was joined and had its row, so the listener can use it
  // straight away.
  EXPECT_TRUE(seen()[accepted].joined);
  EXPECT_EQ(seen()[accepted].rows, 1);
}

// With the setting off, the invitation goes to the application under another call. Nothing is sent
// and nothing joined until the application decides.
TEST_F(QVGroupManagerEventsTest, InvitationWithoutAutomaticAcceptanceAsksTheApplication) {
  configs->setAutoAcceptGroup(false);
  deliver(groupBody(Op::MUCBody_Operation_INVITE, "g1", "bob", {kUser}, "join us"));
  settle();
  EXPECT_EQ(groupListener.calls(), Texts{"onReceiveInviteFromGroup g1 bob join us"});
  EXPECT_TRUE(rest.requests().empty());
  EXPECT_FALSE(isJoined("g1"));
}

// --- Changes other users make in a joined group ---

TEST_F(QVGroupManagerEventsTest, EachEventReachesTheListenersAsItsCall) {
  // All cases run against this one group in sequence, so the state checked at the end is the sum
  // of their changes.
  std::shared_ptr<QVGroup> g1 = storeJoined("g1");
  struct Case {
    pb::MUCBody body;
    const char* call;
  };
  const std::vector<Case> cases = {
      {groupBody(Op::MUCBody_Operation_APPLY, "g1", "erin", {}, "let me in"),
       "onReceiveJoinGroupApplication g1 erin let me in"},
      {groupBody(Op::MUCBody_Operation_APPLY_DECLINE, "g1", "olga", {}, "no"),
       "onReceiveRejectionFromGroup g1 no"},
      // The one event that needs no group: an empty id is reported as it came.
      {groupBody(Op::MUCBody_Operation_APPLY_DECLINE, "", "olga", {}, "no"),
       "onReceiveRejectionFromGroup  no"},
      {groupBody(Op::MUCBody_Operation_INVITE_ACCEPT, "g1", "erin"),
       "onReceiveInviteAcceptionFromGroup g1 erin"},
      {groupBody(Op::MUCBody_Operation_INVITE_DECLINE, "g1", "fay", {}, "busy"),
       "onReceiveInviteDeclineFromGroup g1 fay busy"},
      {groupBody(Op::MUCBody_Operation_PRESENCE, "g1", "gus"), "onMemberJoinedGroup g1 gus"},
      {groupBody(Op::MUCBody_Operation_REMOVE_MUTE, "g1", "olga", {"bob", "erin"}),
       "onRemoveMutesFromGroup g1 bob erin"},
      {groupBody(Op::MUCBody_Operation_UPDATE_ANNOUNCEMENT, "g1", "olga", {}, "hello"),
       "onUpdateAnnouncementFromGroup g1 hello"},
      {groupBody(Op::MUCBody_Operation_BAN_GROUP, "g1", "olga"),
       "onAllMembersMuteChangedFromGroup g1 true"},
      {groupBody(Op::MUCBody_Operation_REMOVE_BAN_GROUP, "g1", "olga"),
       "onAllMembersMuteChangedFromGroup g1 false"},
  };
  // Filled in the order of delivery, so the comparison checks that events are neither reordered
  // nor merged.
  Texts expected;
  for (const Case& c : cases) {
    deliver(c.body);
    expected.push_back(c.call);
  }
  // All bodies are delivered before this, so they queue up together, and one settle() has to see
  // them all through.
  const std::thread::id callbackThread = settle();

  EXPECT_EQ(groupListener.calls(), expected);
  for (const std::thread::id& thread : groupListener.threads()) EXPECT_EQ(thread, callbackThread);
  // bob was there from the start, erin came with her accepted invitation and gus with his
  // presence. Fay declined and is absent, and erin's application alone would not have made her a
  // member.
  EXPECT_EQ(g1->groupMembers(), (Texts{"bob", "erin", "gus"}));
  EXPECT_EQ(g1->groupAnnouncement(), "hello");
  // The ban and its removal follow each other, so the flag ends up false. The two calls compared
  // above show that it was true in between.
  EXPECT_FALSE(g1->groupAllMembersMuted());
  // Only the accepted invitation is written.
  EXPECT_EQ(storedColumn("g1", "members"), "bob,erin");
  EXPECT_TRUE(rest.requests().empty());
}

TEST_F(QVGroupManagerEventsTest, OperationsWithoutAnEventOfTheirOwnAreIgnored) {
  storeJoined("g1");
  // Built as a kick of the user, then stripped of its operation. A cleared protobuf field reads
  // back as its default value, so the code must not act on what the getter returns; nothing may
  // happen to g1.
  pb::MUCBody withoutOperation = groupBody(Op::MUCBody_Operation_KICK, "g1", "olga", {kUser});
  withoutOperation.clear_operation();
  deliver(withoutOperation);
  // Sent by olga, these have no event. Some of them do matter from the user herself: her own
  // CREATE, JOIN and LEAVE change the joined groups in the tests above.
  for (const Op operation :
       {Op::MUCBody_Operation_CREATE, Op::MUCBody_Operation_JOIN, Op::MUCBody_Operation_LEAVE,
        Op::MUCBody_Operation_GET_BLACKLIST, Op::MUCBody_Operation_BAN, Op::MUCBody_Operation_ALLOW,
        Op::MUCBody_Operation_UPDATE, Op::MUCBody_Operation_BLOCK, Op::MUCBody_Operation_UNBLOCK}) {
    deliver(groupBody(operation, "g1", "olga", {kUser}));
  }
  // These need a group id.
  for (const Op operation :
       {Op::MUCBody_Operation_APPLY, Op::MUCBody_Operation_INVITE,
        Op::MUCBody_Operation_INVITE_ACCEPT, Op::MUCBody_Operation_INVITE_DECLINE,
        Op::MUCBody_Operation_DIRECT_JOINED}) {
    // Tried with an empty id both from another user and from the login user, since the two senders
    // take different paths. APPLY_DECLINE is not listed because it is reported even without an id.
    deliver(groupBody(operation, "", "olga", {kUser}));
    deliver(groupBody(operation, "", kUser));
  }
  settle();
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(rest.requests().empty());
  EXPECT_TRUE(isJoined("g1"));
}

TEST_F(QVGroupManagerEventsTest, AdminRoleOfTheUserComesAndGoesWithItsRow) {
  // The user is put among the members first, so the test can show that the role change moves her
  // from one list to the other instead of listing her twice.
  std::shared_ptr<QVGroup> g1 = storeJoined("g1", [](QVMucPrivate& state) {
    state.addMember(kUser, false);
  });
  Texts rolesAtCalls;
  // Reads the row from inside the call, so the values collected are those a listener would find.
  // The vector is written on the callback thread and read here after settle().
  groupListener.onCall([&] { rolesAtCalls.push_back(storedColumn("g1", "groupmembertype")); });
  deliver(groupBody(Op::MUCBody_Operation_ADD_ADMIN, "g1", "olga", {kUser}));
  settle();
  EXPECT_EQ(g1->groupMemberType(), QVMucMemberType::ADMIN);
  EXPECT_EQ(g1->groupAdmins(), Texts{kUser});
  EXPECT_EQ(g1->groupMembers(), Texts{"bob"});
  deliver(groupBody(Op::MUCBody_Operation_REMOVE_ADMIN, "g1", "olga", {kUser}));
  settle();

  EXPECT_EQ(groupListener.calls(),
            (Texts{"onAddAdminFromGroup g1 alice", "onRemoveAdminFromGroup g1 alice"}));
  EXPECT_EQ(g1->groupMemberType(), QVMucMemberType::MEMBER);
  EXPECT_TRUE(g1->groupAdmins().empty());
  EXPECT_EQ(g1->groupMembers(), (Texts{kUser, "bob"}));
  // The row held 1, the admin, when the first call came and 0, the member, at the second. Both
  // rows were therefore written before the listener was told.
  EXPECT_EQ(rolesAtCalls, (Texts{"1", "0"}));
}

TEST_F(QVGroupManagerEventsTest, MuteOfThreeGivesEachTheServersExpiryAndKeepsAnEarlierOne) {
  // carol already has a mute ending at 1000. The new one must not replace it, though bob and dave
  // receive the expiry sent by the server.
  std::shared_ptr<QVGroup> g1 =
      storeJoined("g1", [](QVMucPrivate& state) { state.addMute({"carol", 1000ULL}); });
  deliver(groupBody(Op::MUCBody_Operation_ADD_MUTE, "g1", "olga", {"bob", "carol", "dave"}));
  settle();

  using Mutes = std::vector<std::pair<std::string, long long>>;
  EXPECT_EQ(g1->groupMutes(),
            (Mutes{{"bob", 4638873600000LL}, {"carol", 1000LL}, {"dave", 4638873600000LL}}));
  // The call reports the event as it came: carol is listed with the new expiry, although her
  // stored mute still ends at 1000. A listener that needs the real end has to ask the group.
  EXPECT_EQ(groupListener.calls(), Texts{"onAddMutesFromGroup g1 4638873600000 bob carol dave"});
}

TEST_F(QVGroupManagerEventsTest, WhiteListAddedToThenTakenFrom) {
  std::shared_ptr<QVGroup> g1 = storeJoined("g1");
  // Copies of the list taken inside each call. They hold bob and carol at the first call and
  // nobody at the second, so the list was changed before each call.
  std::vector<Texts> listsAtCalls;
  groupListener.onCall([&] { listsAtCalls.push_back(g1->groupWhiteList()); });
  deliver(groupBody(Op::MUCBody_Operation_ADD_USER_WHITE_LIST, "g1", "olga", {"bob", "carol"}));
  settle();
  EXPECT_EQ(g1->groupWhiteList(), (Texts{"bob", "carol"}));
  deliver(groupBody(Op::MUCBody_Operation_REMOVE_USER_WHITE_LIST, "g1", "olga", {"bob", "carol"}));
  settle();

  EXPECT_TRUE(g1->groupWhiteList().empty());
  EXPECT_EQ(groupListener.calls(), (Texts{"onAddWhiteListFromGroup g1 bob carol",
                                          "onRemoveWhiteListFromGroup g1 bob carol"}));
  EXPECT_EQ(listsAtCalls, (std::vector<Texts>{{"bob", "carol"}, {}}));
}

TEST_F(QVGroupManagerEventsTest, DeletedAnnouncementIsStoredAndReportedEmpty) {
  std::shared_ptr<QVGroup> g1 =
      storeJoined("g1", [](QVMucPrivate& state) { state.setAnnouncement("old news"); });
  // The body carries a text that must not become the announcement: a deletion always stores and
  // reports an empty one.
  deliver(groupBody(Op::MUCBody_Operation_DELETE_ANNOUNCEMENT, "g1", "olga", {}, "ignored"));
  settle();
  EXPECT_EQ(g1->groupAnnouncement(), "");
  // The space at the end belongs to the expected text. It is the separator before the empty
  // announcement.
  EXPECT_EQ(groupListener.calls(), Texts{"onUpdateAnnouncementFromGroup g1 "});
}

TEST_F(QVGroupManagerEventsTest, OwnershipGivenToTheUserIsStoredBeforeTheCall) {
  // Puts the user where an admin belongs, in the admins and not in the members, to match the role
  // passed below. Otherwise the final lists would show leftovers of the setup.
  std::shared_ptr<QVGroup> g1 = storeJoined("g1", [](QVMucPrivate& state) {
    state.addAdmin(kUser, false);
    state.removeMember(kUser);
  }, QVMucMemberType::ADMIN);
  Texts rowAtCall;
  groupListener.onCall([&] {
    // All four columns are read within the call. Reading them after settle() would not show
    // whether the row was written before or after the listener heard of it.
    rowAtCall = {storedColumn("g1", "groupowner"), storedColumn("g1", "groupmembertype"),
                 storedColumn("g1", "members"), storedColumn("g1", "groupadmins")};
  });
  // The sender is the old owner and the target the new one. The call names them as new owner, then
  // old owner.
  deliver(groupBody(Op::MUCBody_Operation_ASSIGN_OWNER, "g1", "olga", {kUser}));
  settle();

  EXPECT_EQ(groupListener.calls(), Texts{"onAssignOwnerFromGroup g1 alice olga"});
  EXPECT_EQ(g1->groupOwner(), kUser);
  EXPECT_EQ(g1->groupMemberType(), QVMucMemberType::OWNER);
  // The former owner steps down to an ordinary member, and the new owner is in neither the members
  // nor the admins.
  EXPECT_EQ(g1->groupMembers(), (Texts{"bob", "olga"}));
  EXPECT_TRUE(g1->groupAdmins().empty());
  // The row had the new owner, role 2, olga among the members and no admins by the time of the
  // call.
  EXPECT_EQ(rowAtCall, (Texts{kUser, "2", "bob,olga", ""}));
}

// An absence removes the user from one list. For adam, who is in both, that is the admins, and his
// member entry stays. For bob it is the members, and adam's entries are untouched.
TEST_F(QVGroupManagerEventsTest, AbsenceTakesAnAdminOutOfTheAdminsOnly) {
  struct Case {
    const char* group;
    const char* user;
    Texts members;
    Texts admins;
  };
  // Each case has a group of its own, so the second starts from the full lists and not from what
  // the first left behind.
  for (const Case& c : {Case{"g1", "adam", {"adam", "bob"}, {}},
                        Case{"g2", "bob", {"adam"}, {"adam"}}}) {
    SCOPED_TRACE(c.user);
    // adam is an admin and, as a stale list may have it, also a member; bob a member.
    std::shared_ptr<QVGroup> joined = storeJoined(c.group, [](QVMucPrivate& state) {
      state.addAdmin("adam", false);
      state.addMember("adam", false);
    });
    deliver(groupBody(Op::MUCBody_Operation_ABSENCE, c.group, c.user));
    settle();
    EXPECT_EQ(joined->groupMembers(), c.members);
    EXPECT_EQ(joined->groupAdmins(), c.admins);
    EXPECT_EQ(groupListener.calls().back(),
              "onMemberLeftGroup " + std::string(c.group) + " " + c.user);
  }
}

// The user is in the group already, so the acceptance brings no news: no call, just a log line.
// The three spaces in the expected line are part of the text.
TEST_F(QVGroupManagerEventsTest, AcceptedApplicationForAJoinedGroupIsOnlyLogged) {
  storeJoined("g1");
  deliver(groupBody(Op::MUCBody_Operation_APPLY_ACCEPT, "g1", "olga", {kUser}));
  settle();
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(log.contains("group already in mMyGroup:   groupId:g1"));
}

TEST_F(QVGroupManagerEventsTest, RoleChangeWithoutTargetIsDroppedWithALogLine) {
  storeJoined("g1");
  // These operations need a name to act on. An empty target list must be caught before its first
  // entry is read, and the log line names the operation that was dropped.
  for (const Op operation : {Op::MUCBody_Operation_ASSIGN_OWNER, Op::MUCBody_Operation_ADD_ADMIN,
                             Op::MUCBody_Operation_REMOVE_ADMIN}) {
    deliver(groupBody(operation, "g1", "olga"));
  }
  settle();
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(log.contains("handleMUCOperation: ASSIGN_OWNER without a target"));
  EXPECT_TRUE(log.contains("handleMUCOperation: ADD_ADMIN without a target"));
  EXPECT_TRUE(log.contains("handleMUCOperation: REMOVE_ADMIN without a target"));
  // The owner in the row is still olga: the assignment without a target neither cleared it nor put
  // an empty name there.
  EXPECT_EQ(storedColumn("g1", "groupowner"), "olga");
}

TEST_F(QVGroupManagerEventsTest, SharedFileEventAddsTheFileItDescribes) {
  std::shared_ptr<QVGroup> g1 = storeJoined("g1");
  const std::string file =
      "{\"data\":{\"file_id\":\"f1\",\"file_name\":\"a.txt\",\"file_owner\":\"bob\","
      "\"created\":1700000000000,\"file_size\":5}}";
  // This text is not JSON, so no file can be read from it. The event is dropped without a call,
  // and the good one after it still gets through.
  deliver(groupBody(Op::MUCBody_Operation_UPLOAD_FILE, "g1", "bob", {}, "not a file"));
  deliver(groupBody(Op::MUCBody_Operation_UPLOAD_FILE, "g1", "bob", {}, file));
  settle();
  EXPECT_EQ(groupListener.calls(),
            Texts{"onUploadSharedFileFromGroup g1 f1 a.txt bob 1700000000000 5"});
  // One file after two uploads, which confirms that the unreadable one left no empty entry behind.
  ASSERT_EQ(g1->groupSharedFiles().size(), 1u);
  // For a deletion the text is the bare file id, not the JSON document an upload carries.
  deliver(groupBody(Op::MUCBody_Operation_DELETE_FILE, "g1", "bob", {}, "f1"));
  settle();
  EXPECT_TRUE(g1->groupSharedFiles().empty());
  EXPECT_EQ(groupListener.calls().back(), "onDeleteSharedFileFromGroup g1 f1");
}

// --- Groups not joined yet ---

TEST_F(QVGroupManagerEventsTest, GroupNotJoinedIsAskedForOnTheCallbackThread) {
  answerSpecification("g1", ",\"permission\":\"member\"");
  watchGroup("g1");
  {
    // Keeps the callback thread busy until the end of the block, so that work queued for it can't
    // start and the check below sees what the connection thread did by itself.
    TaskQueueHold hold(*session->getCallbackThread());
    // If the hold had not begun, the callback thread could already have sent the request, and the
    // count of zero would depend on timing.
    ASSERT_TRUE(hold.started());
    deliver(groupBody(Op::MUCBody_Operation_DIRECT_JOINED, "g1", "bob", {kUser}, "welcome"));
    // The connection thread is done; the request waits for the callback thread.
    EXPECT_EQ(requestsTo(kGroups + std::string("g1")), 0u);
  }
  // The hold ended with the block, so the queued event now runs, and the request with it.
  settle();

  EXPECT_EQ(requestsTo(kGroups + std::string("g1")), 1u);
  EXPECT_TRUE(isJoined("g1"));
  EXPECT_EQ(storedRows("g1"), 1);
  ASSERT_EQ(groupListener.calls().front(), "onAutoAcceptInvitationFromGroup g1 bob welcome");
  // The group was joined before the first call, which means the event waited for the answer to the
  // request.
  EXPECT_TRUE(seen().front().joined);
  EXPECT_EQ(groupListener.callsOf("onUpdateMyGroupList"), Texts{"onUpdateMyGroupList g1"});
}

TEST_F(QVGroupManagerEventsTest, FailedRequestForAGroupNotJoinedStillLetsTheEventThrough) {
  // Makes the group known without joining it, and keeps the object so that its members can be read
  // afterwards.
  std::shared_ptr<QVGroup> known = manager->groupWithId("g9");
  // Nothing is scripted for g9: the service answers 404.
  deliver(groupBody(Op::MUCBody_Operation_PRESENCE, "g9", "bob"));
  settle();
  // At least one request, because the number of attempts is not part of what is promised here.
  EXPECT_GE(requestsTo(kGroups + std::string("g9")), 1u);
  EXPECT_EQ(groupListener.calls(), Texts{"onMemberJoinedGroup g9 bob"});
  // The event is applied to the known group even though its specification could not be fetched.
  // That does not make the group joined, as the next check shows.
  EXPECT_EQ(known->groupMembers(), Texts{"bob"});
  EXPECT_FALSE(isJoined("g9"));
}

// --- Lifetime ---

TEST_F(QVGroupManagerEventsTest, EventsQueuedWhenTheManagerGoesAwayDoNothing) {
  storeJoined("g1");
  {
    // With the callback thread held, the events below are certain to be still queued when the
    // manager is destroyed.
    TaskQueueHold hold(*session->getCallbackThread());
    ASSERT_TRUE(hold.started());
    deliver(groupBody(Op::MUCBody_Operation_PRESENCE, "g1", "bob"));
    deliver(groupBody(Op::MUCBody_Operation_KICK, "g1", "olga", {kUser}));
    // The other device's operations take a path of their own to a different listener, so both
    // kinds of queued work are covered.
    deliverFromOtherDevice(pb::MUCBody_Operation_BLOCK, "g1", {});
    deliverFromOtherDevice(pb::MUCBody_Operation_JOIN, "g2", {});
    // From here on, a queued task that used the manager without first making sure it still exists
    // would touch freed memory.
    manager.reset();
  }
  settle();
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(multiDevices.calls().empty());
  // The join of g2 from the other device would have asked the service for the group, so an empty
  // record shows that it stopped before its request.
  EXPECT_TRUE(rest.requests().empty());
}

TEST_F(QVGroupManagerEventsTest, EventsQueuedUnderOneLoginDoNothingUnderTheNext) {
  storeJoined("g1");
  // Scripted so that the queued join of g2 would succeed if it ran. A missing answer would hide
  // the mistake, because g2 would not be joined either way.
  answerJson("GET", kGroups + std::string("g2"), specification("g2", ",\"permission\":\"member\""));
  {
    TaskQueueHold hold(*session->getCallbackThread());
    ASSERT_TRUE(hold.started());
    deliver(groupBody(Op::MUCBody_Operation_PRESENCE, "g1", "bob"));
    deliver(groupBody(Op::MUCBody_Operation_KICK, "g1", "olga", {kUser}));
    deliverFromOtherDevice(pb::MUCBody_Operation_JOIN, "g2", {});
    // The logout of the user the events were for; the session stands for the next login.
    manager->onDestroy();
  }
  settle();
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(multiDevices.calls().empty());
  EXPECT_TRUE(rest.requests().empty());
  // The queued kick named the user and would have removed g1 and its row. Both are still there,
  // and g2 was neither joined nor stored.
  EXPECT_TRUE(isJoined("g1"));
  EXPECT_FALSE(isJoined("g2"));
  EXPECT_EQ(storedGroupIds(), Texts{"g1"});
}

// The acceptance of an invitation is answered only after the user has logged out: the group
// is hers no longer, and nobody hears of it.
TEST_F(QVGroupManagerEventsTest, AnInvitationAcceptedForALoginThatEndedMeanwhileIsNobodysNews) {
  // The answer is held back until releaseDelays(), which places the logout between the request and
  // its answer without relying on timing.
  rest.answer("POST", kGroups + std::string("g1/invite_verify"),
              FakeHttpAnswer::ok("{\"data\":{\"result\":true}}", "application/json")
                  .delayed(kLongEnough));
  answerSpecification("g1", ",\"permission\":\"member\"");
  deliver(groupBody(Op::MUCBody_Operation_INVITE, "g1", "bob", {kUser}, "join us"));
  // Makes sure the acceptance is already under way. If the logout came first, the event would be
  // dropped while queued, which is the case of the test above.
  ASSERT_TRUE(rest.waitForRequests(1, kLongEnough));
  // The logout's order: the session, the managers, then the file.
  session->logout();
  manager->onDestroy();
  database->close();
  // The answer arrives now, with the session logged out and the file closed. The code that waited
  // for it has to check the login again before it joins, stores or reports the group.
  rest.releaseDelays();
  settle();
  EXPECT_TRUE(groupListener.callsOf("onAutoAcceptInvitationFromGroup").empty());
  EXPECT_FALSE(isJoined("g1"));
  EXPECT_EQ(storedGroupIds(), Texts{});
}

}  // namespace
}  // namespace test
}  // namespace quorvex
