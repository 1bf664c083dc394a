// The chat-room manager's administration and queries: one request after the joined-room
// check each, creation and destruction, and the room lists of the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ChatroomFixture.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

// Drives the chat-room manager against scripted answers of the fake server and judges a call by
// its error code, the exact requests sent and the state it leaves in memory and in the database. A
// test scripts its answers first, joins a room through specifiedRoom or joinRoom where it needs
// one, forgets the requests of that preparation and then calls the manager. The guards common to
// the room operations are checked by running one table of calls twice, for a room not joined and
// for an empty id. GoogleTest builds a new fixture object for each test, so only that constant
// table is shared.
class QVChatroomAdminTest : public ChatroomFixture {
 protected:
  // A joined room with a subject, a description and a setting, as a specification leaves it.
  std::shared_ptr<QVChatroom> specifiedRoom(const std::string& id) {
    // Must come before the fetch below, which reads this answer. It makes the login user the
    // owner, and the fetch alone is enough to leave the room joined.
    answerSpecification(id, "owner", kUser);
    QVError error;
    std::shared_ptr<QVChatroom> room = rooms->fetchChatroomSpecification(id, error, false);
    // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(rooms->joinedChatroomById(id), room);
    // Drops the specification requests, so that a caller can expect an empty list or exactly the
    // request of its own operation.
    rest.clearRequests();
    return room;
  }
  // Builds the body of a room list in the order of the ids: {"r1", "r2"} gives records named "nr1"
  // and "nr2", both owned by bob, and no ids give an empty data array. The ids go in unescaped, so
  // they must not contain quotes or backslashes.
  static std::string roomListAnswer(const Texts& ids) {
    std::string entries;
    for (const std::string& id : ids) {
      // The text is still empty only before the first record, so commas fall between records and
      // never lead or trail.
      if (!entries.empty()) entries += ",";
      entries += "{\"id\":\"" + id + "\",\"name\":\"n" + id + "\",\"owner\":\"bob\"}";
    }
    return "{\"data\":[" + entries + "]}";
  }
};

// An operation of the table, called on a room with an error to fill.
struct Operation {
  // Added to the failure message, because a loop over the table would otherwise not tell which
  // operation broke the rule.
  const char* name;
  // Gives methods with different parameters one shape. What a method returns is dropped here, so a
  // test that cares about the result has to call the method itself.
  std::function<void(QVChatroomManager&, const std::string&, QVError&)> call;
};

// Built once at the first call and handed out by reference. An entry added here is covered by both
// the not-joined and the empty-id test. The arguments stay clear of the calls that end early for
// other reasons, such as an empty name list or the login user as the target, so that only the room
// id decides the outcome.
const std::vector<Operation>& operationsOnARoom() {
  static const std::vector<Operation> kOperations = {
      {"changeChatroomSubject",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.changeChatroomSubject(id, "new", e);
       }},
      {"changeChatroomDescription",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.changeChatroomDescription(id, "new", e);
       }},
      {"changeChatroomExtension",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.changeChatroomExtension(id, "new", e);
       }},
      {"muteChatroomMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.muteChatroomMembers(id, {"bob"}, 1000, e);
       }},
      {"unmuteChatroomMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.unmuteChatroomMembers(id, {"bob"}, e);
       }},
      {"addWhiteListMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.addWhiteListMembers(id, {"bob"}, e);
       }},
      {"removeWhiteListMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.removeWhiteListMembers(id, {"bob"}, e);
       }},
      {"muteAllChatroomMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.muteAllChatroomMembers(id, e);
       }},
      {"unmuteAllChatroomMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.unmuteAllChatroomMembers(id, e);
       }},
      {"removeChatroomMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.removeChatroomMembers(id, {"bob"}, e);
       }},
      {"blockChatroomMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.blockChatroomMembers(id, {"bob"}, e);
       }},
      {"unblockChatroomMembers",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.unblockChatroomMembers(id, {"bob"}, e);
       }},
      {"transferChatroomOwner",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.transferChatroomOwner(id, "bob", e);
       }},
      {"addChatroomAdmin",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.addChatroomAdmin(id, "bob", e);
       }},
      {"removeChatroomAdmin",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.removeChatroomAdmin(id, "bob", e);
       }},
      {"updateChatroomAnnouncement",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.updateChatroomAnnouncement(id, "hello", e);
       }},
      {"fetchChatroomAnnouncement",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.fetchChatroomAnnouncement(id, e);
       }},
      {"fetchChatroomMutes",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.fetchChatroomMutes(id, 1, 20, e);
       }},
      {"fetchChatroomWhiteList",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.fetchChatroomWhiteList(id, e);
       }},
      {"fetchIsMemberInWhiteList",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.fetchIsMemberInWhiteList(id, e);
       }},
      {"fetchChatroomBans",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.fetchChatroomBans(id, 1, 20, e);
       }},
      {"destroyChatroom",
       [](QVChatroomManager& m, const std::string& id, QVError& e) {
         m.destroyChatroom(id, e);
       }},
  };
  return kOperations;
}

// The manager does not refuse an unknown room at once: it asks the service for the specification
// and the role first, and gives up when the answer does not make the user a member. The
// operation's own request must then not appear.
TEST_F(QVChatroomAdminTest, OnARoomNotJoinedOnlyTheSpecificationIsAskedAndTheAnswerIs702) {
  answerSpecification("r2", "none");
  for (const Operation& operation : operationsOnARoom()) {
    // Cleared for each operation, because each one asks again: the refusal of the one before is
    // not remembered.
    rest.clearRequests();
    QVError error;
    operation.call(*rooms, "r2", error);
    EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_NOT_JOINED) << operation.name;
    // The "r1" in the query is the device resource of the login, not a room; the room is the "r2"
    // in the path. The comparison also fixes the order, specification before roles.
    EXPECT_EQ(roomRequests(),
              (Texts{"GET /org/app/chatrooms/r2?version=v3&resource=r1",
                     "GET /org/app/chatrooms/r2/roles?version=v3&resource=r1"}))
        << operation.name;
  }
  EXPECT_EQ(rooms->joinedChatroomById("r2"), nullptr);
}

// The id is checked before anything is sent, even before the specification request that a room not
// joined would cause. Requests are not cleared between the operations, so the one check at the end
// covers them all.
TEST_F(QVChatroomAdminTest, WithoutAnIdEveryOperationIs700WithoutARequest) {
  for (const Operation& operation : operationsOnARoom()) {
    QVError error;
    operation.call(*rooms, "", error);
    EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_ID_INVALID) << operation.name;
  }
  QVError error;
  // Called once more outside the table, whose entry drops the returned value: with the error the
  // answer must be false.
  EXPECT_FALSE(rooms->fetchIsMemberInWhiteList("", error));
  EXPECT_EQ(error.mErrorCode, QVError::CHATROOM_ID_INVALID);
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(QVChatroomAdminTest, ChangingToTheCurrentValueSendsNothing) {
  std::shared_ptr<QVChatroom> room = specifiedRoom("r1");
  // Set directly on the room object, so that the call below has an equal value to compare with. It
  // relies on specifiedRoom leaving a setting; a room from joinRoom has none.
  room->chatroomSetting()->setExtension("ext");
  QVError error;
  // "n" and "d" are the subject and description the room already has from its specification. The
  // unchanged call still returns the joined room object and counts as a success.
  EXPECT_EQ(rooms->changeChatroomSubject("r1", "n", error), room);
  EXPECT_EQ(rooms->changeChatroomDescription("r1", "d", error), room);
  EXPECT_EQ(rooms->changeChatroomExtension("r1", "ext", error), room);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(roomRequests().empty());
}

// The scripted answer only confirms the name and does not repeat it. As the PUT is the only
// request, the new subject on the room object comes from the argument and not from a second fetch.
TEST_F(QVChatroomAdminTest, ASubjectChangeIsSentAndStored) {
  std::shared_ptr<QVChatroom> room = specifiedRoom("r1");
  answerJson("PUT", roomPath("r1"), "{\"data\":{\"name\":true}}");
  QVError error;
  EXPECT_EQ(rooms->changeChatroomSubject("r1", "other", error), room);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(room->chatroomSubject(), "other");
  EXPECT_EQ(roomRequests(), (Texts{"PUT /org/app/chatrooms/r1?version=v3&resource=r1"}));
}

// Without a setting there is no current extension to compare with, so even an empty one has to be
// sent. Treating the missing setting as an empty extension would make this call look like no
// change and skip the request.
TEST_F(QVChatroomAdminTest, AnExtensionChangeOfARoomWithoutASettingIsSent) {
  std::shared_ptr<QVChatroom> room = joinRoom("r1");
  // Guards the premise of the test: if joining began to leave a setting, the checks below would no
  // longer exercise this case.
  ASSERT_EQ(room->chatroomSetting(), nullptr);
  rest.clearRequests();
  answerJson("PUT", roomPath("r1"), "{\"data\":{\"custom\":true}}");
  QVError error;
  rooms->changeChatroomExtension("r1", "", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(roomRequests(), (Texts{"PUT /org/app/chatrooms/r1?version=v3&resource=r1"}));
  // Compares the whole body, so the empty value must be sent as an empty string and not left out
  // or sent as null.
  EXPECT_EQ(rest.lastRequest().body, "{\"custom\":\"\"}");
}

// Naming oneself in these three calls is a success without effect, not an error. The user is the
// owner here, so a missing right cannot be the reason that nothing is sent.
TEST_F(QVChatroomAdminTest, RoleOperationsNamingTheLoginUserSendNothing) {
  specifiedRoom("r1");
  const std::vector<std::function<void(QVError&)>> calls = {
      [&](QVError& e) { rooms->transferChatroomOwner("r1", kUser, e); },
      [&](QVError& e) { rooms->addChatroomAdmin("r1", kUser, e); },
      [&](QVError& e) { rooms->removeChatroomAdmin("r1", kUser, e); },
  };
  for (const auto& call : calls) {
    QVError error;
    call(error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  }
  EXPECT_TRUE(roomRequests().empty());
}

// An empty list means there is nothing to do and ends without an error. The next test keeps it
// apart from a list that has entries, all of them empty, which is refused.
TEST_F(QVChatroomAdminTest, ListOperationsWithoutNamesSendNothing) {
  specifiedRoom("r1");
  const std::vector<std::function<void(QVError&)>> calls = {
      [&](QVError& e) { rooms->unmuteChatroomMembers("r1", {}, e); },
      [&](QVError& e) { rooms->removeWhiteListMembers("r1", {}, e); },
      [&](QVError& e) { rooms->removeChatroomMembers("r1", {}, e); },
      [&](QVError& e) { rooms->blockChatroomMembers("r1", {}, e); },
      [&](QVError& e) { rooms->unblockChatroomMembers("r1", {}, e); },
  };
  for (const auto& call : calls) {
    QVError error;
    call(error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  }
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(QVChatroomAdminTest, RemovalsNamingOnlyEmptyNamesAreRefusedUnsent) {
  // Sent, they would address the whole member, mute, block or white list.
  specifiedRoom("r1");
  const std::vector<std::function<void(QVError&)>> calls = {
      [&](QVError& e) { rooms->removeChatroomMembers("r1", {""}, e); },
      [&](QVError& e) { rooms->unmuteChatroomMembers("r1", {"", ""}, e); },
      [&](QVError& e) { rooms->unblockChatroomMembers("r1", {""}, e); },
      [&](QVError& e) { rooms->removeWhiteListMembers("r1", {"", ""}, e); },
  };
  for (const auto& call : calls) {
    QVError error;
    call(error);
    // A list of empty names must not be filtered down to an empty list and then pass as a success,
    // hence the error code in place of NO_ERROR.
    EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
  }
  EXPECT_EQ(rest.requestCount(), 0u);
}

// Reads the body that was sent, not the result of the call; the scripted answer names bob alone
// although two users are muted.
TEST_F(QVChatroomAdminTest, AMuteSendsTheDurationAsGiven) {
  specifiedRoom("r1");
  answerJson("POST", roomPath("r1", "/mute"), "{\"data\":[{\"user\":\"bob\",\"result\":true}]}");
  QVError error;
  rooms->muteChatroomMembers("r1", {"bob", "alice"}, 60000, error);
  ASSERT_EQ(roomRequests(), (Texts{"POST /org/app/chatrooms/r1/mute?version=v3&resource=r1"}));
  // Kept in a variable because field() returns references into it, which must not outlive the
  // document.
  const rapidjson::Document body = jsonBody(rest.lastRequest());
  // Checks the type first: a duration sent as the string "60000" fails here, and GetInt64 may only
  // be called on a number.
  ASSERT_TRUE(field(body, "mute_duration").IsInt64());
  EXPECT_EQ(field(body, "mute_duration").GetInt64(), 60000);
  // Sent as given: the login user too.
  ASSERT_TRUE(field(body, "usernames").IsArray());
  // Both names count, bob and alice. The role operations drop a call that names the login user,
  // but a mute does not filter the list.
  EXPECT_EQ(field(body, "usernames").Size(), 2u);
}

// Without a network, what the room object already holds is returned together with the error, so a
// caller can show the old list and still see that it was not refreshed.
TEST_F(QVChatroomAdminTest, OfflineTheCachedListsComeWithTheConnectionCode) {
  std::shared_ptr<QVChatroom> room = specifiedRoom("r1");
  // Written straight into the room's private part, since no list has been fetched. The names
  // differ, so a mix-up of the block list and the white list would show.
  room->mPrivate->setBans({"eve"});
  room->mPrivate->addWhiteListMember("carol");
  session->onNetworkChanged(QVNetworkListener::NONE, false);
  QVError bansError;
  EXPECT_EQ(rooms->fetchChatroomBans("r1", 1, 20, bansError), (Texts{"eve"}));
  EXPECT_EQ(bansError.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  QVError whiteListError;
  EXPECT_EQ(rooms->fetchChatroomWhiteList("r1", whiteListError), (Texts{"carol"}));
  EXPECT_EQ(whiteListError.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  QVError memberError;
  // The false comes with an error code, so a caller has to look at the error before taking it as
  // an answer about membership.
  EXPECT_FALSE(rooms->fetchIsMemberInWhiteList("r1", memberError));
  EXPECT_EQ(memberError.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(QVChatroomAdminTest, TheAnnouncementIsFetched) {
  specifiedRoom("r1");
  answerJson("GET", roomPath("r1", "/announcement"), "{\"data\":{\"announcement\":\"hi all\"}}");
  QVError error;
  EXPECT_EQ(rooms->fetchChatroomAnnouncement("r1", error), "hi all");
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The fetched text is also kept on the joined room, not just returned.
  EXPECT_EQ(rooms->joinedChatroomById("r1")->chatroomAnnouncement(), "hi all");
}

// --- Creation and destruction ---

TEST_F(QVChatroomAdminTest, CreationSendsEveryOtherMemberOnceAndJoinsTheNewRoom) {
  // The answer to the creation carries nothing but the new id. The rest comes from the
  // specification scripted next, without which the room could not be filled or joined.
  answerJson("POST", kRoomList, "{\"data\":{\"id\":\"new1\"}}");
  answerSpecification("new1", "owner", kUser);
  QVMucSetting setting(QVMucSetting::PUBLIC_OPEN_JOIN, 100, false, "");
  QVError error;
  // The list holds the login user and names bob twice. Expected in the body are bob, carol and
  // dave: the creator is left out and the second bob dropped.
  std::shared_ptr<QVChatroom> room = rooms->createChatroom(
      "s", "d", "welcome", setting, {"bob", kUser, "carol", "bob", "dave"}, error);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->chatroomId(), "new1");
  EXPECT_EQ(rooms->joinedChatroomById("new1"), room);
  EXPECT_EQ(storedRooms(), (Texts{"new1"}));

  // A copy held for the rest of the test, because the iterator found below points into it.
  const std::vector<FakeHttpRecord> sent = rest.requests();
  // Searched for and not taken as the last request, since the specification is asked after the
  // creation.
  auto create = std::find_if(sent.begin(), sent.end(), [](const FakeHttpRecord& request) {
    return request.method == "POST" && request.path == kRoomList;
  });
  ASSERT_NE(create, sent.end());
  const rapidjson::Document body = jsonBody(*create);
  ASSERT_TRUE(field(body, "members").IsArray());
  Texts members;
  for (const auto& member : field(body, "members").GetArray()) {
    // GetString may only be called on a string. The marker keeps a wrongly typed member visible in
    // the comparison below.
    members.push_back(member.IsString() ? member.GetString() : "<no string>");
  }
  EXPECT_EQ(members, (Texts{"bob", "carol", "dave"}));
}

// A 500 from the service becomes SERVER_UNKNOWN_ERROR with a null room, and no row is left in the
// database for a room that does not exist.
TEST_F(QVChatroomAdminTest, AFailedCreationGivesNoRoom) {
  answerFailure("POST", kRoomList, 500);
  QVMucSetting setting(QVMucSetting::PUBLIC_OPEN_JOIN, 100, false, "");
  QVError error;
  EXPECT_EQ(rooms->createChatroom("s", "d", "w", setting, {"bob"}, error), nullptr);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_TRUE(storedRooms().empty());
}

TEST_F(QVChatroomAdminTest, DestructionRemovesTheConversationWhateverTheSetting) {
  // Switches off the deletion of messages on leaving a room. The conversation must go all the
  // same, as the room itself no longer exists.
  configs->setDeleteMessageAsExitChatRoom(false);
  specifiedRoom("r1");
  answerJson("DELETE", roomPath("r1"), "{\"data\":{\"id\":\"r1\"}}");
  QVError error;
  rooms->destroyChatroom("r1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
  EXPECT_TRUE(storedRooms().empty());
  // The full list of recorded calls is compared, so a second removal or one that keeps the
  // messages fails too.
  EXPECT_EQ(chatManager.calls(), (Texts{"removeConversation r1 with messages"}));
}

// --- Room lists ---

TEST_F(QVChatroomAdminTest, TheWholeListIsAskedInOneRequest) {
  answerJson("GET", kRoomList, roomListAnswer({"r1", "r2"}));
  QVError error;
  const std::vector<std::shared_ptr<QVChatroom>> all = rooms->fetchAllChatrooms(error);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->chatroomId(), "r1");
  EXPECT_EQ(all[1]->chatroomId(), "r2");
  // The query holds no page size, page number or cursor, which is what sets this call apart from
  // the two paged ones.
  EXPECT_EQ(roomRequests(), (Texts{"GET /org/app/chatrooms?version=v3&resource=r1"}));
  // Lists do not join.
  EXPECT_EQ(rooms->joinedChatroomById("r1"), nullptr);
}

// The three calls read the same scripted list, since answers are chosen by the path without its
// query. They must hand out the same room objects, so that a change made through one list is seen
// through the others.
TEST_F(QVChatroomAdminTest, TwoListsGiveOneObjectPerId) {
  answerJson("GET", kRoomList, roomListAnswer({"r1", "r2"}));
  QVError error;
  const std::vector<std::shared_ptr<QVChatroom>> first = rooms->fetchAllChatrooms(error);
  QVCursorResultRaw<std::shared_ptr<QVBaseObject>> page =
      rooms->fetchChatroomsWithCursor("", 10, error);
  QVPageResultRaw<std::shared_ptr<QVBaseObject>> numbered =
      rooms->fetchChatroomsWithPage(1, 10, error);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(page.result().size(), 2u);
  ASSERT_EQ(numbered.result().size(), 2u);
  // Compares pointers, not contents: two equal copies of "r1" would fail. The vector from the
  // first call holds its rooms until the end of the test, so they stay alive for these
  // comparisons.
  EXPECT_EQ(page.result()[0], first[0]);
  EXPECT_EQ(numbered.result()[1], first[1]);
  // A lookup by id gives that object as well, although none of the lists joined the room.
  EXPECT_EQ(rooms->chatroomWithId("r1"), first[0]);
}

// The login is checked before anything is sent. Each kind of list has its own empty result: an
// empty vector, a cursor result without entries and a page with a count of 0.
TEST_F(QVChatroomAdminTest, ListsWhileLoggedOutAre201WithoutARequest) {
  session->logout();
  QVError all;
  EXPECT_TRUE(rooms->fetchAllChatrooms(all).empty());
  EXPECT_EQ(all.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(all.mDescription, "User is not login");
  QVError cursor;
  EXPECT_TRUE(rooms->fetchChatroomsWithCursor("", 10, cursor).result().empty());
  EXPECT_EQ(cursor.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  QVError page;
  EXPECT_EQ(rooms->fetchChatroomsWithPage(1, 10, page).count(), 0);
  EXPECT_EQ(page.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_TRUE(roomRequests().empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
