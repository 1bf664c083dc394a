// Leaving chat rooms: on request, and in the background, at each login (every room the
// previous login stored) and at each connection (the leaves still pending).
#include <gtest/gtest.h>

#include <future>

#include "ChatroomFixture.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

// These tests follow a room from the leave request, through the quit sent to the service, to its
// removal from the joined list, the stored rows and the conversations. A quit that fails or cannot
// be sent leaves the room in place and pending, and a later connection sends it again. Background
// leaves run on their own, so the tests wait for a number of list updates or quits before
// checking. The quits counted are those the REST fake has received, answered or not.
class QVChatroomLeaveTest : public ChatroomFixture {
 protected:
  // The session is down and every attempt to connect again fails.
  void takeTheServerDown() {
    // Connecting has to fail before the connection is closed. The other way round, a quick
    // reconnect could succeed and the session would be up again.
    journal->failConnectsWith(protocol::ConnRefused);
    // Counted before the close, so that an earlier disconnect cannot be taken for this one.
    const size_t disconnects = listener.disconnects().size();
    ASSERT_TRUE(server.closeConnection(server.connectionOf(kUser)));
    ASSERT_TRUE(listener.waitForDisconnects(disconnects + 1));
    ASSERT_TRUE(eventually([&] { return !session->isConnected(); }));
  }
  size_t quitsOf(const std::string& id) const {
    return requestsTo(roomPath(id, "/quit"));
  }
  bool waitForQuits(const std::string& id, size_t count) const {
    // At least this many, so a retry arriving early does not make the wait fail. Tests check the
    // exact number afterwards.
    return eventually([&] { return quitsOf(id) >= count; });
  }
};

TEST_F(QVChatroomLeaveTest, ALeaveQuitsTheRoomAndRemovesItsConversation) {
  ASSERT_NE(joinRoom("r1"), nullptr);
  answerResult("DELETE", roomPath("r1", "/quit"));
  QVError error;
  rooms->leaveChatroom("r1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
  EXPECT_EQ(chatManager.calls(), (Texts{"removeConversation r1 with messages"}));
  EXPECT_EQ(rest.lastRequest().target, "/org/app/chatrooms/r1/quit?version=v3&resource=r1");
  // The second update is empty because r1 was the only room, and it shows that the leave changed
  // the list once.
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate r1", "listUpdate"}));
}

TEST_F(QVChatroomLeaveTest, TheConversationStaysWhenTheSettingSaysSo) {
  // The setting decides only about the conversation. The room is quit and removed as usual.
  configs->setDeleteMessageAsExitChatRoom(false);
  ASSERT_NE(joinRoom("r1"), nullptr);
  answerResult("DELETE", roomPath("r1", "/quit"));
  QVError error;
  rooms->leaveChatroom("r1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(chatManager.calls().empty());
}

TEST_F(QVChatroomLeaveTest, LeavesRefusedBeforeAnyRequest) {
  struct Case {
    const char* name;
    std::string room;
    int code;
  };
  const Case cases[] = {
      {"no id", "", QVError::CHATROOM_ID_INVALID},
      {"not joined", "r2", QVError::CHATROOM_NOT_JOINED},
  };
  for (const Case& each : cases) {
    QVError error;
    rooms->leaveChatroom(each.room, error);
    EXPECT_EQ(error.mErrorCode, each.code) << each.name;
  }
  session->logout();
  QVError loggedOut;
  rooms->leaveChatroom("r2", loggedOut);
  // The same room gave CHATROOM_NOT_JOINED a moment ago, so the login is checked before the joined
  // list.
  EXPECT_EQ(loggedOut.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(QVChatroomLeaveTest, AnOwnerWhoMayNotLeaveIsRefusedWith703AndNothingIsSent) {
  configs->setIsChatroomOwnerLeaveAllowed(false);
  std::shared_ptr<QVChatroom> room = joinRoom("r1");
  ASSERT_NE(room, nullptr);
  // The owner is written "Alice" and the user is "alice". The refusal therefore shows that the
  // comparison ignores case, without which the owner would be let out.
  room->mPrivate->setOwner("Alice");
  const size_t sent = rest.requestCount();
  QVError error;
  rooms->leaveChatroom("r1", error);
  EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_NO_PERMISSION);
  // The refusal is decided locally, so the service never hears of the attempt.
  EXPECT_EQ(rest.requestCount(), sent);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), room);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
}

TEST_F(QVChatroomLeaveTest, AnOwnerMayLeaveWhenAllowed) {
  std::shared_ptr<QVChatroom> room = joinRoom("r1");
  ASSERT_NE(room, nullptr);
  room->mPrivate->setOwner("alice");
  answerResult("DELETE", roomPath("r1", "/quit"));
  QVError error;
  rooms->leaveChatroom("r1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The owner setting is left as the fixture has it, and the quit goes out like that of any
  // member.
  EXPECT_EQ(quitsOf("r1"), 1u);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
}

// The service no longer knowing the room (404) counts as the user being out of it.
TEST_F(QVChatroomLeaveTest, TheQuitsAnswerDecidesWhetherTheRoomIsLeft) {
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
    int code;
    bool left;
  };
  // The error and the outcome are separate: an unknown room reports an error and is left all the
  // same, while a successful status with a false result counts as a failure and keeps the room.
  const Case cases[] = {
      {"done", FakeHttpAnswer::ok("{\"data\":{\"result\":true}}", "application/json"),
       QVError::NO_ERROR, true},
      {"unknown room", FakeHttpAnswer::withStatus(404, "{}"), QVError::CHATROOM_ID_INVALID, true},
      {"refused", FakeHttpAnswer::withStatus(500, "{}"), QVError::SERVER_UNKNOWN_ERROR, false},
      {"not done", FakeHttpAnswer::ok("{\"data\":{\"result\":false}}", "application/json"),
       QVError::SERVER_UNKNOWN_ERROR, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // After a failed round the room is still joined. Joining again is harmless then and gives each
    // round the same start.
    ASSERT_NE(joinRoom("r1"), nullptr);
    rest.answer("DELETE", roomPath("r1", "/quit"), each.answer);
    QVError error;
    rooms->leaveChatroom("r1", error);
    EXPECT_EQ(error.mErrorCode, each.code);
    EXPECT_EQ(rooms->joinedChatroomById("r1") == nullptr, each.left);
    // The stored row has to follow the joined list. A row kept after a leave would be quit again
    // at the next login.
    EXPECT_EQ(storedRooms().empty(), each.left);
  }
}

TEST_F(QVChatroomLeaveTest, AFailedQuitKeepsTheRoomAndSendsItAgainAtTheNextConnection) {
  ASSERT_NE(joinRoom("r1"), nullptr);
  answerFailure("DELETE", roomPath("r1", "/quit"), 500);
  QVError error;
  rooms->leaveChatroom("r1", error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  // Removing the room now would leave the user in it at the service with nothing left here to show
  // it.
  EXPECT_NE(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));

  answerResult("DELETE", roomPath("r1", "/quit"));
  // The answer is replaced before the reconnect, as the pending quit goes out as soon as the
  // connection is back.
  session->reconnect();
  // The list update ends the leave.
  ASSERT_TRUE(waitForCalls("listUpdate", 2));
  EXPECT_EQ(listUpdates().back(), "listUpdate");
  // One failed quit from the caller and one from the background. The failure itself reported no
  // list update, so the second update belongs to the retry.
  EXPECT_EQ(quitsOf("r1"), 2u);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
}

TEST_F(QVChatroomLeaveTest, OfflineALeaveIsSentFromTheBackgroundOnceConnectedAgain) {
  ASSERT_NE(joinRoom("r1"), nullptr);
  answerResult("DELETE", roomPath("r1", "/quit"));
  takeTheServerDown();

  QVError error;
  rooms->leaveChatroom("r1", error);
  // The caller gets the connection's error, but the request is remembered: the background leave
  // below needs no second call.
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_NE(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
  EXPECT_EQ(quitsOf("r1"), 0u);

  // The next planned reconnect gets through.
  journal->failConnectsWith(protocol::ConnOk);
  ASSERT_TRUE(waitForCalls("listUpdate", 2));
  EXPECT_EQ(listUpdates().back(), "listUpdate");
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
  // The background leave clears the conversation too, and not before the quit has gone through.
  EXPECT_EQ(chatManager.calls(), (Texts{"removeConversation r1 with messages"}));
  EXPECT_EQ(quitsOf("r1"), 1u);
  EXPECT_EQ(roomRequests().back(), "DELETE /org/app/chatrooms/r1/quit?version=v3&resource=r1");
}

// --- At login ---

// Logs in itself, with the manager listening.
class QVChatroomLoginLeaveTest : public QVChatroomLeaveTest {
 protected:
  // Set in the constructor because the test framework runs SetUp after it. The tests need to store
  // rows and answers before the login begins.
  QVChatroomLoginLeaveTest() { logInAtSetUp = false; }
  // The rooms "a" and "b" stored, the login, and its leave of them waiting on the quit of
  // "a", which the REST fake holds ("b"'s is answered).
  void logInWithTheQuitOfAHeld() {
    storeRoom("a", "bob");
    storeRoom("b", "bob");
    // The delay keeps the leave waiting on "a", so a test can act while "b" is still to be quit.
    rest.answer("DELETE", roomPath("a", "/quit"),
                FakeHttpAnswer::ok("{\"data\":{\"result\":true}}", "application/json")
                    .delayed(kLongEnough));
    answerResult("DELETE", roomPath("b", "/quit"));
    logIn();
    // This starts the leave of the stored rooms, so rows and answers have to be in place by now.
    rooms->onInit();
    // Waiting for the request to arrive makes sure the leave is under way and not merely about to
    // start.
    ASSERT_TRUE(waitForQuits("a", 1));
  }
};

TEST_F(QVChatroomLoginLeaveTest, ConnectedTheStoredRoomsAreQuitExceptTheOwnersAndAFailedOne) {
  // The second argument of storeRoom is the owner, so with this setting "b", owned by alice, may
  // not be left.
  configs->setIsChatroomOwnerLeaveAllowed(false);
  storeRoom("a", "bob");
  storeRoom("b", "alice");
  storeRoom("c", "bob");
  answerResult("DELETE", roomPath("a", "/quit"));
  answerFailure("DELETE", roomPath("c", "/quit"), 500);
  logIn();
  rooms->onInit();

  ASSERT_TRUE(waitForCalls("listUpdate", 1));
  // Once, after every room was handled.
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate b c"}));
  EXPECT_EQ(quitsOf("a"), 1u);
  EXPECT_EQ(quitsOf("b"), 0u);
  EXPECT_EQ(quitsOf("c"), 1u);
  // The row of the owner's room stays by rule and that of "c" because its quit failed. Only "a"
  // has gone.
  EXPECT_EQ(storedRooms(), (Texts{"b", "c"}));
  EXPECT_EQ(joinedIds(), (Texts{"b", "c"}));
  EXPECT_EQ(chatManager.calls(), (Texts{"removeConversation a with messages"}));

  // The failed one is still pending: the next connection quits it; the owner's is not.
  answerResult("DELETE", roomPath("c", "/quit"));
  // Of the two rooms kept, only "c" is waiting for another quit. The count for "b" stays at 0 to
  // the end.
  session->reconnect();
  ASSERT_TRUE(waitForCalls("listUpdate", 2));
  EXPECT_EQ(listUpdates().back(), "listUpdate b");
  EXPECT_EQ(quitsOf("c"), 2u);
  EXPECT_EQ(storedRooms(), (Texts{"b"}));
  EXPECT_EQ(joinedIds(), (Texts{"b"}));
  EXPECT_EQ(quitsOf("b"), 0u);
}

TEST_F(QVChatroomLoginLeaveTest, TheConversationsStayWhenTheSettingSaysSo) {
  configs->setDeleteMessageAsExitChatRoom(false);
  storeRoom("a", "bob");
  answerResult("DELETE", roomPath("a", "/quit"));
  logIn();
  rooms->onInit();
  ASSERT_TRUE(waitForCalls("listUpdate", 1));
  // The update is empty since the only stored room was left, and keeping the conversation does not
  // hold that back.
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate"}));
  EXPECT_TRUE(storedRooms().empty());
  EXPECT_TRUE(chatManager.calls().empty());
}

TEST_F(QVChatroomLoginLeaveTest, NothingStoredNothingReported) {
  logIn();
  rooms->onInit();
  drainCallbackThread();
  // With no rows there is nothing to leave, so listeners are not told of a list that has not
  // changed.
  EXPECT_TRUE(roomRequests().empty());
  EXPECT_TRUE(listUpdates().empty());
}

TEST_F(QVChatroomLoginLeaveTest, OfflineTheStoredRoomsShowAsJoinedUntilTheFirstConnection) {
  storeRoom("a", "bob");
  storeRoom("b", "bob");
  answerResult("DELETE", roomPath("a", "/quit"));
  answerResult("DELETE", roomPath("b", "/quit"));
  // Connecting fails from the start, so the login below succeeds without a connection and no quit
  // can be sent yet.
  journal->failConnectsWith(protocol::ConnRefused);
  answerTokens();
  ASSERT_EQ(session->autoLogin(kUser, kPassword, false)->mErrorCode, QVError::NO_ERROR);
  rooms->onInit();
  ASSERT_TRUE(waitForCalls("listUpdate", 1));
  EXPECT_EQ(listUpdates().front(), "listUpdate a b");
  // The rooms count as joined for now because the user is still in them at the service.
  EXPECT_EQ(joinedIds(), (Texts{"a", "b"}));
  EXPECT_TRUE(roomRequests().empty());

  journal->failConnectsWith(protocol::ConnOk);
  // One update per room left.
  ASSERT_TRUE(waitForCalls("listUpdate", 3));
  // The pending leaves report room by room: a and b, then b, then none. The leave at a connected
  // login reports once at the end instead.
  EXPECT_EQ(listUpdates(), (Texts{"listUpdate a b", "listUpdate b", "listUpdate"}));
  EXPECT_EQ(quitsOf("a"), 1u);
  EXPECT_EQ(quitsOf("b"), 1u);
  EXPECT_TRUE(joinedIds().empty());
  EXPECT_TRUE(storedRooms().empty());
}

TEST_F(QVChatroomLoginLeaveTest, AJoinWhileAnotherRoomsQuitIsUnderWayTakesItsRoomOutOfTheLeave) {
  answerResult("POST", roomPath("b", "/apply"));
  ASSERT_NO_FATAL_FAILURE(logInWithTheQuitOfAHeld());

  // The join runs on a thread of its own because it blocks until the background leave lets it go
  // on, and this thread has to release that leave.
  auto join = std::async(std::launch::async, [&] {
    QVError error;
    std::shared_ptr<QVChatroom> room = rooms->joinChatroom("b", error);
    return room && error.mErrorCode == QVError::NO_ERROR;
  });
  ASSERT_TRUE(eventually([&] { return log.contains("joinChatroom: b waits for a background leave"); }));
  // Released only after the log shows the join waiting. Earlier, the leave could reach "b" and
  // quit it before the join had claimed it.
  rest.releaseDelays();
  // The time limit turns a join that is never woken into a failed check instead of a wait without
  // end.
  ASSERT_EQ(join.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_TRUE(join.get());

  ASSERT_TRUE(waitForCalls("listUpdate", 1));
  EXPECT_EQ(listUpdates().back(), "listUpdate b");
  // A quit for "b" was answered and ready but never sent. Had it gone out after the apply, the
  // user would be out of a room shown as joined.
  EXPECT_EQ(quitsOf("b"), 0u);
  EXPECT_EQ(requestsTo(roomPath("b", "/apply")), 1u);
  EXPECT_EQ(joinedIds(), (Texts{"b"}));
  EXPECT_EQ(storedRooms(), (Texts{"b"}));
}

// The leave of one login's stored rooms is still waiting on a quit when the user logs out and
// in again, and the next login's own leave has the same rooms to quit: once the quit is
// answered, the earlier leave touches none of them, and the next login's leave quits and
// forgets each.
TEST_F(QVChatroomLoginLeaveTest, ALeaveOfAnEarlierLoginLeavesTheNextLoginsRoomsToItsOwnLeave) {
  ASSERT_NO_FATAL_FAILURE(logInWithTheQuitOfAHeld());
  // The logout's order, then the next login.
  session->logout();
  // The first login's leave is still waiting on its quit here, while the rooms and then the
  // database are taken away from under it.
  rooms->onDestroy();
  database->close();
  ASSERT_TRUE(database->open(kUser, "", false));
  logIn();
  // This replaces the delayed answer, so the second login's quit of "a" is answered at once while
  // the first one stays held.
  answerResult("DELETE", roomPath("a", "/quit"));
  rooms->onInit();
  // Only now does the earlier leave go on, with the next login's rooms already in place under the
  // same ids.
  rest.releaseDelays();

  // A room leaves memory before its row leaves the file.
  EXPECT_TRUE(eventually([&] { return joinedIds().empty() && storedRooms().empty(); }))
      << "still joined or stored";
  EXPECT_EQ(quitsOf("a"), 2u);
  // Each login quit "a" once, which makes two. "b" is quit by the second login alone, and a count
  // of 2 would mean that the earlier leave had carried on.
  EXPECT_EQ(quitsOf("b"), 1u);
}

TEST_F(QVChatroomLoginLeaveTest, ALogoutForgetsTheRoomsButKeepsTheirRows) {
  logIn();
  ASSERT_NE(joinRoom("r1"), nullptr);
  rooms->onDestroy();
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  // The row has to outlive the logout, because the next login finds the rooms it must quit from
  // these rows.
  EXPECT_EQ(storedRooms(), (Texts{"r1"}));
  // The one update is from the join. Forgetting the rooms at logout is not reported as a change of
  // the list.
  EXPECT_EQ(listUpdates().size(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
