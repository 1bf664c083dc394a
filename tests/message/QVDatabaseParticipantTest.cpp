// Conversations, groups and chat rooms built from plain fields, their import into rows, and a
// participant's id replaced in the message, conversation, contact and block-list rows, all of
// them or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "GroupStoreFixture.h"
#include "LogCapture.h"
#include "QVConversation.h"

namespace quorvex {
namespace {

using Names = std::vector<std::string>;

// Gives the rename tests a full set of rows for one id, and a snapshot of the file to compare
// before and after a call.
class QVDatabaseParticipantTest : public test::GroupStoreFixture {
 protected:
  // Every table of the file, row by row.
  Names everyRow() {
    Names rows;
    for (const char* table : {"message", "conversation", "contact", "blacklist", "group",
                              "chatroom", "group_acks", "profile"}) {
      // The table name in front, as in "contact: ...", keeps equal rows of different tables apart.
      // The inner parentheses are needed: without them two character pointers would be added,
      // which does not compile.
      for (const std::string& row : tableRows(table)) rows.push_back(table + (": " + row));
    }
    return rows;
  }

  // Messages between alice and "a", the conversation, contact and block-list rows of "a", a
  // group "a" whose member is "a", and a group ack.
  void storeParticipantA() {
    // A failing ASSERT in here leaves this helper but not the test that called it.
    ASSERT_TRUE(database->insertMessage(text("m1", "a"), false));
    ASSERT_TRUE(database->insertMessage(text("m2", "a", QVMessage::SEND), false));
    // This message and the contact "c" below belong to another id. They show whether a rename
    // reaches rows it should leave alone.
    ASSERT_TRUE(database->insertMessage(text("other", "c"), false));
    ASSERT_TRUE(database->insertConversation(
        std::make_shared<QVConversation>("a", QVConversation::CHAT, "ext")));
    database->saveContact("a");
    database->saveContact("c");
    database->addToBlackList("a");
    // The group, its member and the chat room share the id "a" on purpose, so a rename that
    // matched too widely would show up in their rows.
    ASSERT_TRUE(database->insertGroup(group("a", "group a", {"a"})));
    ASSERT_TRUE(database->insertChatroom(chatroom("a")));
    ASSERT_TRUE(database->updateGroupReadAckCount(text("m1", "a"), 2, true));
  }
};

TEST_F(QVDatabaseParticipantTest, TheBuildersFillNewObjectsFromTheirFields) {
  const auto conversation =
      QVDatabase::createConversation("Bob", QVConversation::GROUP_CHAT, "ext");
  // The id is stored in lower case: "Bob" goes in and "bob" comes out.
  EXPECT_EQ("bob", conversation->conversationId());
  EXPECT_EQ(QVConversation::GROUP_CHAT, conversation->conversationType());
  EXPECT_EQ("ext", conversation->extField());

  const auto built = database->createGroup("g1", "subject", "description",
                                           QVMucSetting::PRIVATE_MEMBER_INVITE, 300, true, "x",
                                           "owner", {"ad2", "ad1"}, QVMucMemberType::ADMIN,
                                           {"m2", "m1"}, {"banned"}, true);
  EXPECT_EQ("g1", built->groupId());
  EXPECT_EQ("subject", built->groupSubject());
  EXPECT_EQ("description", built->groupDescription());
  EXPECT_EQ("owner", built->groupOwner());
  ASSERT_NE(nullptr, built->groupSetting());
  EXPECT_EQ(QVMucSetting::PRIVATE_MEMBER_INVITE, built->groupSetting()->style());
  EXPECT_EQ(300, built->groupSetting()->maxUserCount());
  EXPECT_TRUE(built->groupSetting()->inviteNeedConfirm());
  EXPECT_EQ("x", built->groupSetting()->extension());
  // The names were passed as ad2, ad1 and come back sorted. The same goes for the members m2, m1
  // below.
  EXPECT_EQ((Names{"ad1", "ad2"}), built->groupAdmins());
  EXPECT_EQ(QVMucMemberType::ADMIN, built->groupMemberType());
  EXPECT_EQ((Names{"m1", "m2"}), built->groupMembers());
  EXPECT_EQ((Names{"banned"}), built->groupBans());
  EXPECT_TRUE(built->isMessageBlocked());
  // The count is separate from the member list: two members were given and it still reads 0.
  EXPECT_EQ(0, built->groupMembersCount());

  const auto room = QVDatabase::createChatroom("r1", "subject", "description", "owner",
                                               {"ad"}, QVMucMemberType::MEMBER);
  EXPECT_EQ("r1", room->chatroomId());
  EXPECT_EQ("subject", room->chatroomSubject());
  EXPECT_EQ("description", room->chatroomDescription());
  EXPECT_EQ("owner", room->owner());
  EXPECT_EQ((Names{"ad"}), room->mucAdmins());
  EXPECT_EQ(QVMucMemberType::MEMBER, room->chatroomMemberType());

  // Nothing reached the file.
  EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM 'group'"));
  EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM conversation"));
}

TEST_F(QVDatabaseParticipantTest, AnImportedGroupCountsItsMembersWithoutKeepingThem) {
  // An empty id is refused before anything is written, as the row count after it shows.
  EXPECT_FALSE(database->importGroup("", 1, "owner", "s", "d", {"a"}, false, 100));
  EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM 'group'"));

  EXPECT_TRUE(database->importGroup("g1", QVMucSetting::PUBLIC_OPEN_JOIN, "owner", "subject",
                                    "description", {"a", "b", "c"}, true, 100));
  // Three names went in and none of them is in the row: it keeps how many members there were, not
  // who they were.
  EXPECT_EQ((Names{"g1", "subject", "description", "3", "100", "1", "", "owner", "", "-1", "",
                   "", "1", "3"}),
            groupRow("g1"));

  // A stored row of the id is replaced.
  EXPECT_TRUE(database->importGroup("g1", 0, "other", "again", "", {}, false, 50));
  // The whole row comes from the second call. The empty description overwrites the old text
  // instead of leaving it, and the empty member list brings the count down to 0.
  EXPECT_EQ((Names{"g1", "again", "", "0", "50", "1", "", "other", "", "-1", "", "", "0", "0"}),
            groupRow("g1"));
}

TEST_F(QVDatabaseParticipantTest, AnImportedChatroomLeavesAStoredRowAsItIs) {
  EXPECT_FALSE(database->importChatroom("", "owner", "s", "d", {}, 0));
  EXPECT_TRUE(database->importChatroom("r1", "owner", "subject", "description", {"a", "b"}, 7));
  // Neither the two member names nor the 7 leaves a trace in the row.
  EXPECT_EQ((Names{"r1", "owner", "", "-1", "subject", "description"}), chatroomRow("r1"));

  // The result is true although the stored row wins and nothing changes, so it does not tell a
  // caller that the values were written. importGroup() differs here: it replaces the row.
  EXPECT_TRUE(database->importChatroom("r1", "other", "changed", "", {}, 0));
  EXPECT_EQ((Names{"r1", "owner", "", "-1", "subject", "description"}), chatroomRow("r1"));
}

TEST_F(QVDatabaseParticipantTest, ARenameReachesTheFourTablesAndNothingElse) {
  storeParticipantA();
  // These three tables also hold the id "a", so they are recorded first to prove that the rename
  // passes them by.
  const Names groupsBefore = tableRows("group");
  const Names roomsBefore = tableRows("chatroom");
  const Names acksBefore = tableRows("group_acks");
  const std::string body1 = column("m1", "msgbody");
  const std::string body2 = column("m2", "msgbody");
  test::LogCapture log;

  EXPECT_TRUE(database->updateParticipant("a", "b"));

  // In msgid order the rows are m1, m2 and other, so both messages with "a" have moved to "b" and
  // the one with "c" has not.
  EXPECT_EQ((Names{"b", "b", "c"}),
            file().queryColumn("SELECT conversation FROM message ORDER BY msgid"));
  EXPECT_EQ((Names{"b"}), file().queryColumn("SELECT id FROM conversation"));
  EXPECT_EQ("ext", file().queryText("SELECT ext FROM conversation"));
  EXPECT_EQ((Names{"b", "c"}), file().queryColumn("SELECT username FROM contact ORDER BY 1"));
  EXPECT_EQ((Names{"b"}), file().queryColumn("SELECT username FROM blacklist"));
  // The bodies keep who sent them to whom.
  EXPECT_EQ(body1, column("m1", "msgbody"));
  EXPECT_EQ(body2, column("m2", "msgbody"));
  // Makes the two checks above meaningful: the body does contain the old id, so a rename that
  // rewrote bodies would have changed it.
  EXPECT_NE(std::string::npos, body1.find("\"a\""));
  EXPECT_EQ(groupsBefore, tableRows("group"));
  EXPECT_EQ(roomsBefore, tableRows("chatroom"));
  EXPECT_EQ(acksBefore, tableRows("group_acks"));

  EXPECT_TRUE(log.contains("updateParticipant run : 1"));
  const Names texts = log.texts();
  // std::find wants an entry equal to the whole text, with nothing before or after it. The missing
  // space in front of the new id is part of what is expected.
  EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "from a changeTob"));
}

TEST_F(QVDatabaseParticipantTest, ARenameOntoAnIdTheStoreHoldsChangesNothing) {
  struct Case {
    const char* holder;
    std::function<void(QVDatabase&)> store;
  };
  const Case cases[] = {
      {"a conversation row",
       [](QVDatabase& db) {
         db.insertConversation(std::make_shared<QVConversation>("b", QVConversation::CHAT, ""));
       }},
      {"a contact", [](QVDatabase& db) { db.saveContact("b"); }},
      {"a blocked user", [](QVDatabase& db) { db.addToBlackList("b"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    // Each case starts over, because storeParticipantA() inserts the same ids every time and a "b"
    // row left by the case before would cause the refusal in place of the one under test.
    database->resetDB();
    storeParticipantA();
    c.store(*database);
    const Names before = everyRow();
    test::LogCapture log;

    EXPECT_FALSE(database->updateParticipant("a", "b"));
    // The message table has no rule against two rows with one conversation id, so its rows could
    // be renamed before another table refuses. Comparing the whole file shows that no such partial
    // change stays behind.
    EXPECT_EQ(before, everyRow());
    EXPECT_TRUE(log.contains("updateParticipant run : 0"));
    // The text in brackets is SQLite's own error, so the clash is reported by the table's
    // constraint.
    EXPECT_TRUE(log.contains("refused the new id (UNIQUE constraint failed"));
  }
}

TEST_F(QVDatabaseParticipantTest, ARenameOntoItselfCompletes) {
  storeParticipantA();
  const Names before = everyRow();
  // Writing a unique column's own value back breaks no constraint, so this succeeds where a clash
  // with another row's id is refused.
  EXPECT_TRUE(database->updateParticipant("a", "a"));
  EXPECT_EQ(before, everyRow());
  // Case counts: no row is "A".
  EXPECT_TRUE(database->updateParticipant("A", "b"));
  // A rename that matches no row still reports true, so the result means that the call completed,
  // not that something was renamed.
  EXPECT_EQ(before, everyRow());
}

TEST_F(QVDatabaseParticipantTest, AClosedStoreAndEmptyIdsRenameNothing) {
  storeParticipantA();
  const Names before = everyRow();
  test::LogCapture log;
  EXPECT_FALSE(database->updateParticipant("", "b"));
  EXPECT_FALSE(database->updateParticipant("a", ""));
  EXPECT_EQ(before, everyRow());
  // Refused calls are logged too, one line each. The count runs on through the test and reaches 3
  // after the call on the closed store.
  EXPECT_EQ(2u, log.count("updateParticipant run : 0"));

  database->close();
  EXPECT_FALSE(database->updateParticipant("a", "b"));
  EXPECT_EQ(3u, log.count("updateParticipant run : 0"));
  // The id is not empty here, so it is the closed store that makes this call fail, unlike the
  // refusals of empty ids in the import tests.
  EXPECT_FALSE(database->importGroup("g1", 0, "", "", "", {}, false, 200));
  EXPECT_FALSE(database->importChatroom("r1", "", "", "", {}, 0));
}

}  // namespace
}  // namespace quorvex
