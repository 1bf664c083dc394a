// The server's chat-room operations: which of them the manager acts on, what they change in
// the joined list and the rooms' state, and what its listeners hear.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ChatroomFixture.h"
#include "FakeWire.h"
#include "QVTaskQueueThread.h"
#include "TaskQueueHold.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

// Each test delivers one or more room operations as the server would and then checks the joined
// list, the stored rows, the room's own state and the listener calls the recorder kept. Some
// effects, such as the user's own join and leave, are there as soon as deliver returns. Listener
// calls come later on the session's callback thread, so a test has to wait for them or drain that
// thread before it reads them. Most tests start from joinedRoom, and their expected values are
// differences from the roles it sets up.
class QVChatroomEventsTest : public ChatroomFixture {
 protected:
  // Room r1, joined, owned by bob with carol as admin and dave as member.
  std::shared_ptr<QVChatroom> joinedRoom() {
    std::shared_ptr<QVChatroom> room = joinRoom("r1");
    // Writing the private state directly delivers no operation, so the room has its roles while
    // the recorded events are still empty.
    QVMucPrivate& state = *room->mPrivate;
    state.setOwner("bob");
    // This puts carol in mucAdmins() only. She appears in chatroomAdmins() once a presence event
    // for her has come, and several tests below rely on that difference.
    state.setAdmins({"carol"});
    state.setMemberType(QVMucMemberType::MEMBER);
    state.addMember("dave", true);
    // The login user is "alice". Member lists are compared in sorted order, so they read alice,
    // dave although dave was added first.
    state.addMember(kUser, true);
    return room;
  }
  // The listener events after the call of `deliver` have been handled.
  Texts eventsAfter(const pb::MUCBody& body) {
    deliver(body);
    // Without the drain the events would be read while the work may still be queued, and a test
    // expecting no events would pass too early.
    drainCallbackThread();
    return events();
  }
  // Call `index` (from 0) of the event, once the callback thread has nothing more before it.
  std::string call(const std::string& event, size_t index = 0) {
    // Index 1, for example, waits until two calls are there. The drain that follows lets a surplus
    // third call arrive, so that the exact count below catches it.
    EXPECT_TRUE(waitForCalls(event, index + 1)) << event;
    drainCallbackThread();
    const std::vector<std::string> calls = recorder.callsOf(event);
    EXPECT_EQ(calls.size(), index + 1) << event;
    // A missing call gives an empty string, so the caller's comparison fails with a readable
    // message instead of reading past the end.
    return calls.size() > index ? calls[index] : std::string();
  }
};

TEST_F(QVChatroomEventsTest, AKickRemovesTheRoomWithTheReasonItGives) {
  struct Case {
    const char* reason;
    int leaveReason;
  };
  // Of the three texts only the offline one maps to KICKED_OFFLINE. Free text and an empty reason
  // both give plain KICKED.
  const Case cases[] = {
      {"chatroom kick offline user", QVMuc::KICKED_OFFLINE},
      {"too loud", QVMuc::KICKED},
      {"", QVMuc::KICKED},
  };
  // The recorder is not cleared between rounds, so the rounds read calls 0, 1 and 2 of the same
  // event.
  size_t index = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.reason);
    // The kick of the previous round removed the room, so it has to be joined again.
    joinedRoom();
    deliver(roomBody(pb::MUCBody_Operation_KICK, "r1", "bob", {kUser}, each.reason));
    const std::string leave = "onLeaveChatroom r1 " + std::to_string(each.leaveReason);
    EXPECT_EQ(call("onLeaveChatroom", index++), leave);
    // The drain returns the thread it ran on, which makes this a check that the listener is called
    // on the callback thread and not on the delivering one.
    EXPECT_EQ(threadOf(leave), drainCallbackThread());
    EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
    EXPECT_TRUE(storedRooms().empty());
    EXPECT_TRUE(log.contains("User be kicked out for reason: " +
                             std::to_string(each.leaveReason)));
  }
  // One removal for each of the three rounds: the parentheses build three copies of the same text.
  // The reason for the kick makes no difference to the conversation.
  EXPECT_EQ(chatManager.calls(), Texts(3, "removeConversation r1 with messages"));
}

TEST_F(QVChatroomEventsTest, AKickWithoutTargetsIsTheLoginUsers) {
  joinedRoom();
  // The 0 is the value of QVMuc::KICKED, the reason given when the kick does not carry the offline
  // text.
  EXPECT_EQ(eventsAfter(roomBody(pb::MUCBody_Operation_KICK, "r1", "bob")),
            (Texts{"onLeaveChatroom r1 0"}));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
}

TEST_F(QVChatroomEventsTest, AKickNamingOtherUsersIsStillTheLoginUsers) {
  // The service may name the user in another form: a kick reaching this client is its own.
  joinedRoom();
  // Neither name equals "alice" exactly, since "Alice" differs in case, yet the room goes.
  // Comparing the targets with the login name would leave the client in a room it was put out of.
  EXPECT_EQ(eventsAfter(roomBody(pb::MUCBody_Operation_KICK, "r1", "bob", {"dave", "Alice"})),
            (Texts{"onLeaveChatroom r1 0"}));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
}

TEST_F(QVChatroomEventsTest, AKickThroughTheMessageServerReachesTheListener) {
  joinedRoom();
  pb::MUCBody body = roomBody(pb::MUCBody_Operation_KICK, "r1", "bob", {kUser},
                              "chatroom kick offline user");
  // The body travels inside a meta over the fake server's connection, so decoding and dispatch are
  // covered as well as the handling.
  ASSERT_TRUE(server.pushMetas(server.connectionOf(kUser),
                               {wire::meta(pb::Meta_NameSpace_MUC, &body, 41, body.from(),
                                           body.muc_id())}));
  // The push arrives asynchronously, and call() does the waiting before the joined list is read.
  EXPECT_EQ(call("onLeaveChatroom"), "onLeaveChatroom r1 " + std::to_string(QVMuc::KICKED_OFFLINE));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
}

TEST_F(QVChatroomEventsTest, EventsQueuedUnderOneLoginDoNothingUnderTheNext) {
  joinedRoom();
  {
    // While the hold is alive the callback thread runs nothing else, so the two events below stay
    // queued until the block ends.
    TaskQueueHold hold(*session->getCallbackThread());
    // If the hold had not taken the thread, the events could run before the logout and the test
    // would prove nothing.
    ASSERT_TRUE(hold.started());
    deliver(roomBody(pb::MUCBody_Operation_KICK, "r1", "bob", {kUser}));
    deliver(roomBody(pb::MUCBody_Operation_PRESENCE, "r1", "erin"));
    // The logout of the user the events were for, and the next login's own room r1.
    rooms->onDestroy();
    // The new login uses the same id on purpose: an old event that merely looked its room up by id
    // would find this one and remove it.
    joinRoom("r1");
  }
  // The hold is released by now, so the stale kick and presence have run when this returns.
  drainCallbackThread();
  EXPECT_TRUE(events().empty());
  EXPECT_NE(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
}

TEST_F(QVChatroomEventsTest, ADestroyByAnotherUserRemovesTheRoomAndOneByTheUserIsIgnored) {
  joinedRoom();
  // The sender decides here: the same operation on the same room removes it only when it comes
  // from somebody else.
  EXPECT_TRUE(eventsAfter(roomBody(pb::MUCBody_Operation_DESTROY, "r1", kUser)).empty());
  EXPECT_NE(rooms->joinedChatroomById("r1"), nullptr);

  deliver(roomBody(pb::MUCBody_Operation_DESTROY, "r1", "bob"));
  EXPECT_EQ(call("onLeaveChatroom"), "onLeaveChatroom r1 " + std::to_string(QVMuc::DESTROYED));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
}

TEST_F(QVChatroomEventsTest, TheUsersOwnJoinAndLeaveChangeTheListWithoutAListenerCall) {
  deliver(roomBody(pb::MUCBody_Operation_JOIN, "r1", kUser));
  EXPECT_NE(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
  // A list update names the rooms joined after the change. It is read without a wait, so it has to
  // be reported before deliver returns.
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate r1"}));
  // Joined already: nothing.
  deliver(roomBody(pb::MUCBody_Operation_DIRECT_JOINED, "r1", kUser));
  // A second join of the same room adds no update, so the count stays at the one from the first
  // join.
  EXPECT_EQ(listUpdates().size(), 1u);

  deliver(roomBody(pb::MUCBody_Operation_LEAVE, "r1", kUser));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate r1", "listUpdate"}));
  // A leave reported by the server clears the conversation just as a kick does.
  EXPECT_EQ(chatManager.calls(), (Texts{"removeConversation r1 with messages"}));
  drainCallbackThread();
  EXPECT_TRUE(events().empty());
  // The operation tells of something the service has already done, so the client must not answer
  // it with an apply or a quit.
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(QVChatroomEventsTest, AGroupOperationIsIgnoredEvenForAJoinedRoomsId) {
  joinedRoom();
  // Joining the room has already produced an update, so the check compares with this count and not
  // with zero.
  const std::size_t updates = listUpdates().size();
  EXPECT_TRUE(eventsAfter(roomBody(pb::MUCBody_Operation_KICK, "r1", "bob", {kUser}, "",
                                   /*chatroom=*/false))
                  .empty());
  // With the chat-room flag set this body would take r1 out of the list. The flag has to be looked
  // at before the id.
  deliver(roomBody(pb::MUCBody_Operation_LEAVE, "r1", kUser, {}, "", false));
  EXPECT_NE(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_EQ(listUpdates().size(), updates);
}

TEST_F(QVChatroomEventsTest, AMuteOfTwoIsOneCallWithTheFixedExpiry) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_ADD_MUTE, "r1", "bob", {"dave", "eve"}));
  // Both names come in one call, not one call each. The body is built without an expiry, so the
  // time reported is one the client supplies itself.
  EXPECT_EQ(call("onAddMutesFromChatroom"), "onAddMutesFromChatroom r1 4638873600000 dave eve");
  EXPECT_EQ(room->chatroomMutes(),
            (std::vector<std::pair<std::string, long long>>{{"dave", 4638873600000LL},
                                                            {"eve", 4638873600000LL}}));
  deliver(roomBody(pb::MUCBody_Operation_REMOVE_MUTE, "r1", "bob", {"dave"}));
  EXPECT_EQ(call("onRemoveMutesFromChatroom"), "onRemoveMutesFromChatroom r1 dave");
  // Only the named user is taken off, which leaves eve muted.
  EXPECT_EQ(room->chatroomMutes().size(), 1u);
}

TEST_F(QVChatroomEventsTest, TheWhiteListFollowsItsEvents) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_ADD_USER_WHITE_LIST, "r1", "bob", {"dave", "eve"}));
  EXPECT_EQ(call("onAddWhiteListFromChatroom"), "onAddWhiteListFromChatroom r1 dave eve");
  // The whole list is compared, so a name added twice or left behind would show.
  EXPECT_EQ(room->chatroomWhiteList(), (Texts{"dave", "eve"}));
  deliver(roomBody(pb::MUCBody_Operation_REMOVE_USER_WHITE_LIST, "r1", "bob", {"eve"}));
  EXPECT_EQ(call("onRemoveWhiteListFromChatroom"), "onRemoveWhiteListFromChatroom r1 eve");
  EXPECT_EQ(room->chatroomWhiteList(), (Texts{"dave"}));
}

TEST_F(QVChatroomEventsTest, TheAnnouncementIsCachedAndADeletionEmptiesIt) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_UPDATE_ANNOUNCEMENT, "r1", "bob", {}, "news"));
  EXPECT_EQ(call("onUpdateAnnouncementFromChatroom"), "onUpdateAnnouncementFromChatroom r1 news");
  EXPECT_EQ(room->chatroomAnnouncement(), "news");
  deliver(roomBody(pb::MUCBody_Operation_DELETE_ANNOUNCEMENT, "r1", "bob"));
  // A deletion reaches listeners through the update call with an empty text, hence index 1 and the
  // space at the end of the expected string.
  EXPECT_EQ(call("onUpdateAnnouncementFromChatroom", 1), "onUpdateAnnouncementFromChatroom r1 ");
  EXPECT_EQ(room->chatroomAnnouncement(), "");
}

TEST_F(QVChatroomEventsTest, PresenceAndAbsenceOfMembersAndAdmins) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_PRESENCE, "r1", "erin"));
  // The sender is the one who arrived. As carol is already an admin by role, her presence puts her
  // among the online admins and not among the members.
  deliver(roomBody(pb::MUCBody_Operation_PRESENCE, "r1", "carol"));
  ASSERT_TRUE(waitForCalls("onMemberJoinedChatroom", 2));
  EXPECT_EQ(room->chatroomMembers(), (Texts{"alice", "dave", "erin"}));
  EXPECT_EQ(room->chatroomAdmins(), (Texts{"carol"}));

  deliver(roomBody(pb::MUCBody_Operation_ABSENCE, "r1", "erin"));
  deliver(roomBody(pb::MUCBody_Operation_ABSENCE, "r1", "carol"));
  ASSERT_TRUE(waitForCalls("onMemberLeftChatroom", 2));
  // The state is read as soon as the listener has been called, so a room has to be changed before
  // its listeners are told.
  EXPECT_EQ(room->chatroomMembers(), (Texts{"alice", "dave"}));
  EXPECT_TRUE(room->chatroomAdmins().empty());
  // The four calls keep the order of delivery, for members and admins alike.
  EXPECT_EQ(events(), (Texts{"onMemberJoinedChatroom r1 erin", "onMemberJoinedChatroom r1 carol",
                             "onMemberLeftChatroom r1 erin", "onMemberLeftChatroom r1 carol"}));
}

TEST_F(QVChatroomEventsTest, AnAdminAddedFromTheMembersIsAnOnlineAdmin) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_ADD_ADMIN, "r1", "bob", {"dave"}));
  EXPECT_EQ(call("onAddAdminFromChatroom"), "onAddAdminFromChatroom r1 dave");
  EXPECT_EQ(room->mucAdmins(), (Texts{"carol", "dave"}));
  // Dave was present as a member and so counts as online at once, while carol, an admin by role
  // without a presence event, is missing here.
  EXPECT_EQ(room->chatroomAdmins(), (Texts{"dave"}));
  EXPECT_EQ(room->chatroomMembers(), (Texts{"alice"}));

  deliver(roomBody(pb::MUCBody_Operation_REMOVE_ADMIN, "r1", "bob", {"dave"}));
  EXPECT_EQ(call("onRemoveAdminFromChatroom"), "onRemoveAdminFromChatroom r1 dave");
  EXPECT_EQ(room->mucAdmins(), (Texts{"carol"}));
  EXPECT_TRUE(room->chatroomAdmins().empty());
  // Losing the role puts dave back among the members. Dropping him from the admins alone would
  // make him vanish from the room.
  EXPECT_EQ(room->chatroomMembers(), (Texts{"alice", "dave"}));
}

TEST_F(QVChatroomEventsTest, TheLoginUserMadeAdminAndBackChangesItsRole) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_ADD_ADMIN, "r1", "bob", {kUser}));
  ASSERT_TRUE(waitForCalls("onAddAdminFromChatroom", 1));
  // A change that names the login user has to update its own role as well as the lists.
  EXPECT_EQ(room->chatroomMemberType(), QVMucMemberType::ADMIN);
  deliver(roomBody(pb::MUCBody_Operation_REMOVE_ADMIN, "r1", "bob", {kUser}));
  ASSERT_TRUE(waitForCalls("onRemoveAdminFromChatroom", 1));
  EXPECT_EQ(room->chatroomMemberType(), QVMucMemberType::MEMBER);
}

TEST_F(QVChatroomEventsTest, AnOwnershipMovedToTheLoginUserMakesItOwner) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_ASSIGN_OWNER, "r1", "bob", {kUser}));
  // The new owner comes first and the sender second.
  EXPECT_EQ(call("onAssignOwnerFromChatroom"), "onAssignOwnerFromChatroom r1 alice bob");
  EXPECT_EQ(room->owner(), kUser);
  EXPECT_EQ(room->chatroomMemberType(), QVMucMemberType::OWNER);
  // The roles swap: alice leaves the members on becoming owner, and bob, no longer owner, joins
  // them.
  EXPECT_EQ(room->chatroomMembers(), (Texts{"bob", "dave"}));
}

TEST_F(QVChatroomEventsTest, AnOwnershipTakenFromTheLoginUserMakesItAMember) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  QVMucPrivate& state = *room->mPrivate;
  state.setOwner(kUser);
  state.setMemberType(QVMucMemberType::OWNER);
  // The setup made alice a member. Without this removal her place in the final list would not show
  // that the handover put her there.
  state.removeMember(kUser);
  // Moved by an admin of the service, not by the owner: the sender is no owner.
  deliver(roomBody(pb::MUCBody_Operation_ASSIGN_OWNER, "r1", "carol", {"dave"}));
  EXPECT_EQ(call("onAssignOwnerFromChatroom"), "onAssignOwnerFromChatroom r1 dave carol");
  EXPECT_EQ(room->owner(), "dave");
  EXPECT_EQ(room->chatroomMemberType(), QVMucMemberType::MEMBER);
  // The previous owner is taken from the room's state and not from the sender. Alice becomes a
  // member again, carol is added as the sender, and dave leaves the list as the new owner.
  EXPECT_EQ(room->chatroomMembers(), (Texts{"alice", "carol"}));
}

TEST_F(QVChatroomEventsTest, RoleChangesWithoutATargetAreDropped) {
  joinedRoom();
  for (pb::MUCBody_Operation operation :
       {pb::MUCBody_Operation_ASSIGN_OWNER, pb::MUCBody_Operation_ADD_ADMIN,
        pb::MUCBody_Operation_REMOVE_ADMIN}) {
    deliver(roomBody(operation, "r1", "bob"));
    // The log is read straight after the delivery, so the missing target has to be noticed before
    // anything is queued for the callback thread.
    EXPECT_TRUE(log.contains("handleMUCOperation: operation " +
                             std::to_string(static_cast<int>(operation)) +
                             " on chat room r1 without a target, dropped"));
  }
  drainCallbackThread();
  EXPECT_TRUE(events().empty());
}

TEST_F(QVChatroomEventsTest, MutingTheWholeRoomReportsTrueAndFalse) {
  std::shared_ptr<QVChatroom> room = joinedRoom();
  deliver(roomBody(pb::MUCBody_Operation_BAN_GROUP, "r1", "bob"));
  ASSERT_TRUE(waitForCalls("onAllMembersMuteChangedFromChatroom", 1));
  // The flag is set before the listener hears of it, so a listener may ask the room from inside
  // its call.
  EXPECT_TRUE(room->chatroomAllMembersMuted());
  deliver(roomBody(pb::MUCBody_Operation_REMOVE_BAN_GROUP, "r1", "bob"));
  ASSERT_TRUE(waitForCalls("onAllMembersMuteChangedFromChatroom", 2));
  EXPECT_FALSE(room->chatroomAllMembersMuted());
  EXPECT_EQ(recorder.callsOf("onAllMembersMuteChangedFromChatroom"),
            (Texts{"onAllMembersMuteChangedFromChatroom r1 true",
                   "onAllMembersMuteChangedFromChatroom r1 false"}));
}

TEST_F(QVChatroomEventsTest, AnEventOfARoomNotJoinedFetchesItsSpecificationFirst) {
  answerSpecification("r2", "none");
  deliver(roomBody(pb::MUCBody_Operation_PRESENCE, "r2", "erin"));
  EXPECT_EQ(call("onMemberJoinedChatroom"), "onMemberJoinedChatroom r2 erin");
  // The room and its roles are asked for once each, and the event is still passed on although the
  // user turns out not to be in the room.
  EXPECT_EQ(roomRequests(), (Texts{"GET /org/app/chatrooms/r2?version=v3&resource=r1",
                                   "GET /org/app/chatrooms/r2/roles?version=v3&resource=r1"}));
  // The user is in no role there: nobody becomes a member.
  EXPECT_TRUE(rooms->chatroomWithId("r2")->chatroomMembers().empty());
}

TEST_F(QVChatroomEventsTest, OperationsOfOtherKindsAndWithoutARoomAreIgnored) {
  joinedRoom();
  EXPECT_TRUE(eventsAfter(roomBody(pb::MUCBody_Operation_UPLOAD_FILE, "r1", "bob")).empty());
  EXPECT_TRUE(eventsAfter(roomBody(pb::MUCBody_Operation_PRESENCE, "", "bob")).empty());
  // A join by the login user would normally enter the list. With an empty id it must not, or a
  // room without an id would be listed.
  EXPECT_TRUE(eventsAfter(roomBody(pb::MUCBody_Operation_JOIN, "", kUser)).empty());
  EXPECT_EQ(joinedIds(), (Texts{"r1"}));
}

TEST_F(QVChatroomEventsTest, AnEventQueuedBeforeTheManagerGoesAwayDoesNothing) {
  joinedRoom();
  {
    TaskQueueHold hold(*session->getCallbackThread());
    ASSERT_TRUE(hold.started());
    // The event is queued while the manager is alive but runs only after it has stopped, so the
    // queued work must not rely on the manager still being there.
    deliver(roomBody(pb::MUCBody_Operation_PRESENCE, "r1", "erin"));
    stopManager();
  }
  // This runs the leftover event, so a call made through the stopped manager would come to light
  // here.
  drainCallbackThread();
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
