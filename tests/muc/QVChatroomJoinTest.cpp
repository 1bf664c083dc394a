// The chat-room manager's room objects, joining, specifications and member pages.
#include <gtest/gtest.h>

#include "ChatroomFixture.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

// These tests call the manager as an application would and compare its result and error with the
// HTTP requests sent, the rows stored and the list updates reported. Answers are registered with
// the REST fake before each call, as the calls under test send their requests and return only when
// they are done. A join enters the local list before the service is asked, so the failure cases
// check what is taken back. The list and the rows must agree after each outcome.
class QVChatroomJoinTest : public ChatroomFixture {};

TEST_F(QVChatroomJoinTest, OneLiveRoomPerIdWhileAnybodyHoldsIt) {
  std::shared_ptr<QVChatroom> held = rooms->chatroomWithId("r1");
  EXPECT_EQ(rooms->chatroomWithId("r1"), held);
  EXPECT_EQ(rooms->createChatroomWithId("r1"), held);
  // The weak pointer shows that the manager itself does not keep a room alive that is not joined:
  // dropping the last outside holder frees it.
  std::weak_ptr<QVChatroom> released = held;
  held.reset();
  EXPECT_TRUE(released.expired());
  EXPECT_NE(rooms->chatroomWithId("r1"), nullptr);
  // Asking for a room object neither joins it nor contacts the service.
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(QVChatroomJoinTest, JoiningWithoutAnIdIsRefusedWithoutARequest) {
  QVError error;
  // The id is checked first, so neither the list nor the service is touched and the caller gets
  // null with the reason in the error.
  EXPECT_EQ(rooms->joinChatroom("", error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_ID_INVALID);
  EXPECT_EQ(error.mDescription, "Chat room id is invalid");
  EXPECT_TRUE(roomRequests().empty());
  EXPECT_TRUE(listUpdates().empty());
}

TEST_F(QVChatroomJoinTest, AJoinIsStoredAndReportedAndAppliesWithTheUserAsNickname) {
  answerResult("POST", roomPath("r1", "/apply"));
  QVError error;
  std::shared_ptr<QVChatroom> room = rooms->joinChatroom("r1", error);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The returned room is the shared object for that id, so later changes to it are seen by
  // everyone who holds it.
  EXPECT_EQ(room, rooms->chatroomWithId("r1"));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), room);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate r1"}));
  ASSERT_EQ(roomRequests(), (Texts{"POST /org/app/chatrooms/r1/apply?version=v3&resource=r1"}));
  // The nickname is the login name, which the caller does not pass.
  EXPECT_EQ(rest.lastRequest().body, "{\"nickname\":\"alice\"}");
  EXPECT_TRUE(log.contains("QVChatroomManager::joinChatroom"));
}

TEST_F(QVChatroomJoinTest, AFailedApplyForANewRoomIsRolledBackAndKeepsTheConversation) {
  answerFailure("POST", roomPath("r1", "/apply"), 500);
  QVError error;
  EXPECT_EQ(rooms->joinChatroom("r1", error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
  // Taking back a join differs from leaving: the user may have had messages under this id before,
  // and a failed join must not delete them.
  EXPECT_TRUE(chatManager.calls().empty());
  // Joined locally before the service was asked, then taken back.
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate r1", "listUpdate"}));
}

TEST_F(QVChatroomJoinTest, AFailedApplyForARoomJoinedAlreadyKeepsIt) {
  std::shared_ptr<QVChatroom> joined = joinRoom("r1");
  ASSERT_NE(joined, nullptr);
  answerFailure("POST", roomPath("r1", "/apply"), 500);
  QVError error;
  // The room comes back together with an error, so callers have to look at the error and not just
  // for null.
  EXPECT_EQ(rooms->joinChatroom("r1", error), joined);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), joined);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
  // One apply comes from joinRoom above and one from the failing call: a room joined already is
  // still applied for again.
  EXPECT_EQ(requestsTo(roomPath("r1", "/apply")), 2u);
  // Neither the second join nor its failure changed the list, so the first update stays the only
  // one.
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate r1"}));
}

TEST_F(QVChatroomJoinTest, AJoinWhileLoggedOutSendsNothing) {
  session->logout();
  QVError error;
  std::shared_ptr<QVChatroom> room = rooms->joinChatroom("r1", error);
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  // The caller still gets the room object here, unlike with an empty id. It is simply not in the
  // joined list.
  EXPECT_EQ(room, rooms->chatroomWithId("r1"));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(QVChatroomJoinTest, ASpecificationShowingTheUserInTheRoomJoinsIt) {
  answerSpecification("r1", "member");
  QVError error;
  // The last argument asks for the specification without the member list, which is why no request
  // for members follows.
  std::shared_ptr<QVChatroom> room = rooms->fetchChatroomSpecification("r1", error, false);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(room->chatroomSubject(), "n");
  // The role in the answer is enough to join the room locally, and no apply is sent.
  EXPECT_EQ(rooms->joinedChatroomById("r1"), room);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
  // The login user, an ordinary member, is among the members.
  EXPECT_EQ(room->chatroomMembers(), (Texts{"alice"}));
  EXPECT_EQ(roomRequests(), (Texts{"GET /org/app/chatrooms/r1?version=v3&resource=r1",
                                   "GET /org/app/chatrooms/r1/roles?version=v3&resource=r1"}));
}

TEST_F(QVChatroomJoinTest, ASpecificationWithMembersOfARoomNotJoinedEndsWith702) {
  answerSpecification("r1", "none");
  QVError error;
  std::shared_ptr<QVChatroom> room = rooms->fetchChatroomSpecification("r1", error, true);
  // The specification itself succeeded. The error comes from the member step after it, and the
  // room is returned all the same.
  EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_NOT_JOINED);
  EXPECT_EQ(room, rooms->chatroomWithId("r1"));
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  // The member page's own check asks for the specification once more, and no page is asked.
  const std::string specification = "GET /org/app/chatrooms/r1?version=v3&resource=r1";
  const std::string roles = "GET /org/app/chatrooms/r1/roles?version=v3&resource=r1";
  EXPECT_EQ(roomRequests(), (Texts{specification, roles, specification, roles}));
}

TEST_F(QVChatroomJoinTest, MembersOfAJoinedRoomComeByCursor) {
  ASSERT_NE(joinRoom("r1"), nullptr);
  answerJson("GET", roomPath("r1", "/users"),
             "{\"data\":[\"bob\",\"carol\"],\"cursor\":\"c2\"}");
  QVError error;
  QVCursorResultRaw<std::string> page = rooms->fetchChatroomMembers("r1", "c1", 2, error);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The names keep the order of the answer, and its cursor is handed back for the next call.
  EXPECT_EQ(page.result(), (Texts{"bob", "carol"}));
  EXPECT_EQ(page.nextPageCursor(), "c2");
  EXPECT_EQ(rest.lastRequest().target,
            "/org/app/chatrooms/r1/users?version=v3&resource=r1&limit=2&cursor=c1");
}

// Offline, a joined room answers the pages it holds, with the connection's code.
TEST_F(QVChatroomJoinTest, OfflineAJoinedRoomAnswersItsCachedMembersAndMutes) {
  std::shared_ptr<QVChatroom> room = joinRoom("r1");
  ASSERT_NE(room, nullptr);
  // The cached lists are filled directly, so what comes back offline can only be these values.
  room->mPrivate->setMembers({"bob", "carol"});
  room->mPrivate->setMutes({{"bob", 99}});
  // Joining has sent a request of its own, so the count is taken after it and compared at the end.
  const size_t sent = rest.requestCount();
  session->onNetworkChanged(QVNetworkListener::NONE, false);

  QVError membersError;
  QVCursorResultRaw<std::string> members = rooms->fetchChatroomMembers("r1", "c1", 20, membersError);
  EXPECT_EQ(membersError.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // Cursor and page size play no part offline: the whole cached list is returned.
  EXPECT_EQ(members.result(), (Texts{"bob", "carol"}));
  // The empty cursor ends the paging, so a caller that loops over pages does not ask for the same
  // cached list again.
  EXPECT_EQ(members.nextPageCursor(), "");

  QVError mutesError;
  const auto mutes = rooms->fetchChatroomMutes("r1", 1, 20, mutesError);
  EXPECT_EQ(mutesError.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // The mutes follow the same rule as the members, with cached entries next to a connection error.
  // A filled result is therefore no sign of success.
  EXPECT_EQ(mutes, (std::vector<std::pair<std::string, long long>>{{"bob", 99}}));
  EXPECT_EQ(rest.requestCount(), sent);
}

TEST_F(QVChatroomJoinTest, TheMembersOfARoomNotJoinedAreNone) {
  QVError error;
  QVCursorResultRaw<std::string> page = rooms->fetchChatroomMembers("", "", 20, error);
  // The empty id is refused before the joined list or the service is asked, and the page is empty
  // instead of holding old names.
  EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_ID_INVALID);
  EXPECT_TRUE(page.result().empty());
  EXPECT_TRUE(roomRequests().empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
