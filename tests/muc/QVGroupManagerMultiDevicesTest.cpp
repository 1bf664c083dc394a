// Group operations the user made on another device: the value each is reported with, what
// each changes in a joined group and its row, joining and leaving, and the reports without
// a callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeWire.h"
#include "GroupEventsFixture.h"
#include "QVChatConfigs.h"
#include "QVMucPrivate.h"
#include "QVTaskQueueThread.h"
#include "TaskQueueHold.h"

namespace quorvex {
namespace test {
namespace {

using Mutes = std::vector<std::pair<std::string, long long>>;

// Adds nothing to the fixture. The tests deliver an operation, call settle(), then compare what
// multiDevices recorded: the reported value, the group id and the names in the order delivered, as
// in "20 g9 bob carol". An operation that names nobody ends after the id, as in "23 g1".
class QVGroupManagerMultiDevicesTest : public GroupEventsFixture {};

TEST_F(QVGroupManagerMultiDevicesTest, OperationOfTheUsersOtherDeviceReachesOnlyThisSide) {
  std::shared_ptr<QVGroup> g1 = storeJoined("g1");
  const int connection = server.connectionOf(kUser);
  ASSERT_GE(connection, 0);
  // This device is "r1"; alice mutes carol from "r2". Then dave arrives, which only the
  // group listener hears: once it has, the mute has been handled.
  ASSERT_TRUE(server.pushMetas(
      connection,
      {wire::mucMeta(pb::MUCBody_Operation_ADD_MUTE, wire::jid("g1"), wire::jid(kUser, "", "r2"),
                     {wire::jid("carol")}, 1),
       wire::mucMeta(pb::MUCBody_Operation_PRESENCE, wire::jid("g1"), wire::jid("dave"), {}, 2)}));

  ASSERT_TRUE(groupListener.waitForCalls(1));
  ASSERT_TRUE(multiDevices.waitForCalls(1));
  // The waits end at the first call, so the queues are drained before the exact comparisons; a
  // second report would show up there.
  settle();
  EXPECT_EQ(multiDevices.calls(), Texts{"28 g1 carol"});
  EXPECT_EQ(g1->groupMutes(), (Mutes{{"carol", -1}}));
  // The exact match also shows that the mute was not told to the group listener, although it came
  // first in the same push.
  EXPECT_EQ(groupListener.calls(), Texts{"onMemberJoinedGroup g1 dave"});
}

// Each pair is the wire value and the value reported for it. A wire value without a counterpart is
// still reported, as -1: 11 gives "-1 g11 bob".
TEST_F(QVGroupManagerMultiDevicesTest, EveryOperationIsReportedWithItsValue) {
  // By wire value: creation to the end of the list, then one the wire does not know.
  const std::vector<std::pair<int, int>> reported = {
      {0, 10},  {1, 11},  {2, 12},  {3, 13},  {4, 14},  {5, 15},  {6, 16},  {7, 17},
      {8, 18},  {9, 19},  {10, 20}, {11, -1}, {12, 21}, {13, 22}, {14, -1}, {15, 23},
      {16, 24}, {17, -1}, {18, -1}, {19, -1}, {20, 25}, {21, 26}, {22, 27}, {23, 28},
      {24, 29}, {25, -1}, {26, -1}, {27, -1}, {28, -1}, {29, 30}, {30, 31}, {31, 32},
      {32, 33}, {40, -1}};
  Texts expected;
  for (const auto& entry : reported) {
    // Each operation gets a group of its own, so that a join or leave earlier in the table cannot
    // influence a later entry.
    const std::string id = "g" + std::to_string(entry.first);
    deliverFromOtherDevice(entry.first, id, {"bob"});
    expected.push_back(std::to_string(entry.second) + " " + id + " bob");
  }
  // settle() returns the id of the callback thread, which the reports are then checked against.
  const std::thread::id callbackThread = settle();

  EXPECT_EQ(multiDevices.calls(), expected);
  for (const std::thread::id& thread : multiDevices.threads()) EXPECT_EQ(thread, callbackThread);
  // The log keeps the wire value, 40, where the callback was given -1.
  EXPECT_TRUE(log.contains("handleMultiDevicesGroupEvent: 40  groupId:g40"));
}

// The names begin with the login user, so the operation is handled as a join: it is reported as
// 12, like JOIN, not as the 15 that the next test sees, and the log shows 2, the wire value that
// the table above pairs with 12.
TEST_F(QVGroupManagerMultiDevicesTest, AcceptedApplicationOfTheUserIsAJoin) {
  answerJson("GET", kGroups + std::string("g1"), specification("g1", ",\"permission\":\"member\""));
  deliverFromOtherDevice(pb::MUCBody_Operation_APPLY_ACCEPT, "g1", {kUser, "bob"});
  settle();

  EXPECT_EQ(multiDevices.calls(), Texts{"12 g1 alice bob"});
  EXPECT_TRUE(log.contains("handleMultiDevicesGroupEvent: 2  groupId:g1"));
  EXPECT_TRUE(isJoined("g1"));
  EXPECT_EQ(storedColumn("g1", "groupsubject"), "n");
  // One fetch is enough: the same specification supplies the subject that is stored in the row.
  EXPECT_EQ(requestsTo(kGroups + std::string("g1")), 1u);
}

// alice is named here too, but second and in a group already joined. The operation stays an
// acceptance of others, reported as 15, and the names are added to the members.
TEST_F(QVGroupManagerMultiDevicesTest, AcceptedApplicationOfAnotherAddsTheMembers) {
  std::shared_ptr<QVGroup> g1 = storeJoined("g1");
  deliverFromOtherDevice(pb::MUCBody_Operation_APPLY_ACCEPT, "g1", {"carol", kUser});
  settle();

  EXPECT_EQ(multiDevices.calls(), Texts{"15 g1 carol alice"});
  EXPECT_EQ(g1->groupMembers(), (Texts{"alice", "bob", "carol"}));
  EXPECT_EQ(storedColumn("g1", "members"), "alice,bob,carol");
  // The change is made from the operation alone, without asking the service.
  EXPECT_TRUE(rest.requests().empty());
}

TEST_F(QVGroupManagerMultiDevicesTest, KickInAGroupNotJoinedChangesNothingAndIsReported) {
  std::shared_ptr<QVGroup> known = group("g9", QVMucMemberType::NONE);
  // bob is put in the group so that a kick applied by mistake would show as a missing member.
  known->mPrivate->addMember("bob", false);
  deliverFromOtherDevice(pb::MUCBody_Operation_KICK, "g9", {"bob", "carol"});
  settle();

  EXPECT_EQ(multiDevices.calls(), Texts{"20 g9 bob carol"});
  EXPECT_EQ(known->groupMembers(), Texts{"bob"});
  EXPECT_EQ(storedRows("g9"), 0);
  EXPECT_FALSE(isJoined("g9"));
}

// bob gets the mute without an end. carol is already muted with 1000, and adding her again leaves
// that value as it was.
TEST_F(QVGroupManagerMultiDevicesTest, MuteLastsUntilLiftedAndAnEarlierMuteIsKept) {
  std::shared_ptr<QVGroup> g1 =
      storeJoined("g1", [](QVMucPrivate& state) { state.addMute({"carol", 1000ULL}); });
  deliverFromOtherDevice(pb::MUCBody_Operation_ADD_MUTE, "g1", {"bob", "carol"});
  settle();

  EXPECT_EQ(multiDevices.calls(), Texts{"28 g1 bob carol"});
  // 18446744073709551615, every bit set, reads back as -1.
  EXPECT_EQ(g1->groupMutes(), (Mutes{{"bob", -1}, {"carol", 1000}}));
}

// The handover moves three things at once: bob goes from admin to owner, alice from owner to plain
// member, and her own member type follows. The row is read back to show that the result was
// written as a whole, with type 0 for a member and an empty admin column.
TEST_F(QVGroupManagerMultiDevicesTest, OwnershipGivenAwayMakesTheUserAMemberAndIsStored) {
  std::shared_ptr<QVGroup> g1 = storeJoined("g1", [](QVMucPrivate& state) {
    state.setOwner(kUser);
    state.addAdmin("bob", false);
  }, QVMucMemberType::OWNER);
  deliverFromOtherDevice(pb::MUCBody_Operation_ASSIGN_OWNER, "g1", {"bob"});
  settle();

  EXPECT_EQ(multiDevices.calls(), Texts{"25 g1 bob"});
  EXPECT_EQ(g1->groupOwner(), "bob");
  EXPECT_EQ(g1->groupMembers(), Texts{kUser});
  EXPECT_TRUE(g1->groupAdmins().empty());
  EXPECT_EQ(g1->groupMemberType(), QVMucMemberType::MEMBER);
  EXPECT_EQ(file()->queryRow("SELECT groupowner, groupmembertype, members, groupadmins FROM "
                             "'group' WHERE groupid = 'g1'"),
            (Texts{"bob", "0", kUser, ""}));
}

// A handover needs exactly one new owner. With two names neither is chosen, and owner and member
// type stay as they were, yet the group is written to its row again and the report still goes out.
TEST_F(QVGroupManagerMultiDevicesTest, OwnershipNamingSeveralChangesNothingButIsStored) {
  std::shared_ptr<QVGroup> g1 = storeJoined("g1", {}, QVMucMemberType::OWNER);
  ASSERT_TRUE(isJoined("g1"));
  // The row says otherwise than the group, so that the write shows.
  file()->exec("UPDATE 'group' SET groupsubject = 'stale' WHERE groupid = 'g1'");
  deliverFromOtherDevice(pb::MUCBody_Operation_ASSIGN_OWNER, "g1", {"bob", "carol"});
  settle();
  EXPECT_EQ(multiDevices.calls(), Texts{"25 g1 bob carol"});
  EXPECT_EQ(g1->groupOwner(), "olga");
  EXPECT_EQ(g1->groupMemberType(), QVMucMemberType::OWNER);
  EXPECT_EQ(storedColumn("g1", "groupsubject"), "subject of g1");
}

TEST_F(QVGroupManagerMultiDevicesTest, BlockingTheGroupsMessagesIsStored) {
  std::shared_ptr<QVGroup> g1 = storeJoined("g1");
  deliverFromOtherDevice(pb::MUCBody_Operation_BLOCK, "g1", {});
  // Flag and column are read before settle(): the change is complete when the delivery returns,
  // and settle() is needed just for the reports.
  EXPECT_TRUE(g1->isMessageBlocked());
  EXPECT_EQ(storedColumn("g1", "isblocked"), "1");
  deliverFromOtherDevice(pb::MUCBody_Operation_UNBLOCK, "g1", {});
  settle();
  EXPECT_FALSE(g1->isMessageBlocked());
  EXPECT_EQ(storedColumn("g1", "isblocked"), "0");
  EXPECT_EQ(multiDevices.calls(), (Texts{"23 g1", "24 g1"}));
}

TEST_F(QVGroupManagerMultiDevicesTest, LeaveRemovesTheRowAndTheConversationOnlyWhenConfigured) {
  for (const bool deleteOnExit : {false, true}) {
    SCOPED_TRACE(deleteOnExit);
    configs->setDeleteMessageAsExitGroup(deleteOnExit);
    // Each pass uses another id, so that the second does not start from what the first left
    // behind.
    const std::string id = deleteOnExit ? "g2" : "g1";
    storeJoined(id);
    // The chat manager's record grows over both passes; this count marks where the calls of this
    // pass begin.
    const size_t removals = chatManager.calls().size();
    deliverFromOtherDevice(pb::MUCBody_Operation_LEAVE, id, {});
    EXPECT_FALSE(isJoined(id));
    EXPECT_EQ(storedRows(id), 0);
    const Texts calls = chatManager.calls();
    EXPECT_EQ(Texts(calls.begin() + removals, calls.end()),
              deleteOnExit ? Texts{"removeConversation g2 with messages"} : Texts{});
  }
  settle();
  EXPECT_EQ(multiDevices.calls(), (Texts{"13 g1", "13 g2"}));
}

TEST_F(QVGroupManagerMultiDevicesTest, JoinAndLeaveTellOnlyTheJoinedGroups) {
  storeJoined("g1");
  answerJson("GET", kGroups + std::string("g2"), specification("g2", ",\"permission\":\"member\""));
  deliverFromOtherDevice(pb::MUCBody_Operation_JOIN, "g2", {});
  // The join is settled before the leave is delivered, so the two list updates have a fixed order:
  // first g1 and g2, then g2 alone.
  settle();
  EXPECT_TRUE(isJoined("g2"));
  EXPECT_EQ(storedRows("g2"), 1);
  deliverFromOtherDevice(pb::MUCBody_Operation_LEAVE, "g1", {});
  settle();

  // The group listener gets the new list after each change and no event for the join or the leave
  // itself.
  EXPECT_EQ(groupListener.calls(),
            (Texts{"onUpdateMyGroupList g1 g2", "onUpdateMyGroupList g2"}));
  EXPECT_EQ(multiDevices.calls(), (Texts{"12 g2", "13 g1"}));
}

// The four operations that can end in a join are tried with an empty id. None may leave a group or
// a row under "", ask the service, or reach either listener; the warning is the one trace.
TEST_F(QVGroupManagerMultiDevicesTest, AJoinWithoutAGroupIdIsDroppedWithAWarning) {
  for (const int operation : {pb::MUCBody_Operation_CREATE, pb::MUCBody_Operation_JOIN,
                              pb::MUCBody_Operation_INVITE_ACCEPT}) {
    deliverFromOtherDevice(operation, "", {"bob"});
  }
  // The user's own accepted application is a join too.
  deliverFromOtherDevice(pb::MUCBody_Operation_APPLY_ACCEPT, "", {kUser});
  settle();
  EXPECT_FALSE(isJoined(""));
  EXPECT_EQ(storedRows(""), 0);
  EXPECT_TRUE(groupListener.calls().empty());
  EXPECT_TRUE(multiDevices.calls().empty());
  EXPECT_TRUE(rest.requests().empty());
  EXPECT_TRUE(log.contains("handleMultiDevicesGroupEvent: a join without a group id, dropped"));
}

TEST_F(QVGroupManagerMultiDevicesTest, JoinFailingToFetchTheGroupStillJoinsIt) {
  // Nothing is scripted for g3: the service answers 404.
  deliverFromOtherDevice(pb::MUCBody_Operation_INVITE_ACCEPT, "g3", {"bob"});
  settle();
  // At least one request is asked for, since the number of attempts after a failure does not
  // matter here.
  EXPECT_GE(requestsTo(kGroups + std::string("g3")), 1u);
  // The failed fetch costs the details, not the membership: the group is joined, stored and
  // reported as usual.
  EXPECT_TRUE(isJoined("g3"));
  EXPECT_EQ(storedRows("g3"), 1);
  EXPECT_EQ(multiDevices.calls(), Texts{"18 g3 bob"});
}

TEST_F(QVGroupManagerMultiDevicesTest, WithoutCallbackAJoinStillJoinsAndNothingElseIsQueued) {
  manager->setMultiDevicesCallback(nullptr);
  storeJoined("g1");
  answerJson("GET", kGroups + std::string("g2"), specification("g2", ",\"permission\":\"member\""));
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> callbackThread = session->getCallbackThread();
  {
    // While the hold occupies the callback thread, queued tasks stay in the queue and can be
    // counted.
    TaskQueueHold hold(*callbackThread);
    ASSERT_TRUE(hold.started());
    // Taken once the hold is running, so that the count does not shift when the thread picks the
    // hold up.
    const size_t queued = callbackThread->taskCount();
    deliverFromOtherDevice(pb::MUCBody_Operation_KICK, "g1", {"bob"});
    deliverFromOtherDevice(pb::MUCBody_Operation_UPDATE_ANNOUNCEMENT, "g1", {});
    // The kick and the announcement have nobody to be reported to, so they add no task.
    EXPECT_EQ(callbackThread->taskCount(), queued);
    deliverFromOtherDevice(pb::MUCBody_Operation_JOIN, "g2", {});
    // A join has work on the callback thread even when nobody takes the report, so one task is
    // added.
    EXPECT_EQ(callbackThread->taskCount(), queued + 1);
  }
  // This must come after the hold is released, because settle() waits for the callback thread.
  settle();
  EXPECT_TRUE(isJoined("g2"));
  EXPECT_EQ(storedRows("g2"), 1);
  EXPECT_TRUE(multiDevices.calls().empty());
  EXPECT_EQ(groupListener.calls(), Texts{"onUpdateMyGroupList g1 g2"});
}

}  // namespace
}  // namespace test
}  // namespace quorvex
