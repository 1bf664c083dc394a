// Group and chat-room rows: what each column holds, the list form of the name lists, which
// writes replace or keep a stored row, the all-or-nothing lists, and the loaders' one live
// object per id through the caller's cache.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "GroupStoreFixture.h"
#include "LogCapture.h"
#include "OldSchemaFile.h"
#include "QVChatroomTable.h"
#include "QVGroupTable.h"

namespace quorvex {
namespace {

using Names = std::vector<std::string>;

// The tests write and load through `database` and check the outcome through `file()`, the test's
// own connection to the same database file, which keeps working after `database` is closed. Loads
// share the fixture's groupCache, so what an earlier load left there, live or expired, takes part
// in the next one.
class QVDatabaseGroupRowTest : public test::GroupStoreFixture {
 protected:
  // The one group of the store, loaded through the cache.
  std::shared_ptr<QVGroup> loadOnlyGroup() {
    // The returned pointer keeps its object alive once the local vector is gone. A failed
    // expectation does not stop the test, so an empty result gives null and callers assert on it
    // before use.
    const auto groups = database->loadAllGroupsFromDB(groupCache);
    EXPECT_EQ(1u, groups.size());
    return groups.empty() ? nullptr : groups[0];
  }
  // BEGIN EXCLUSIVE fails while another connection holds a write transaction, so a false result
  // means an operation on `database` did not end its own. The lock is given back at once, or the
  // probe itself would block the next write.
  bool fileIsFree() {
    const bool free = file().tryExec("BEGIN EXCLUSIVE") == SQLITE_OK;
    if (free) file().exec("ROLLBACK");
    return free;
  }
};

TEST_F(QVDatabaseGroupRowTest, EveryColumnHoldsItsFieldAndTheListsAreSortedAndJoined) {
  // The members are given out of order on purpose: b, a, c must come out of the row as "a,b,c".
  auto written = group("g1", "subject", {"b", "a", "c"});
  written->mPrivate->setDescription("description");
  written->mPrivate->setSetting(
      std::make_shared<QVMucSetting>(QVMucSetting::PUBLIC_JOIN_APPROVAL, 500, true, "ext"));
  written->mPrivate->setAdmins({"y", "x"});
  written->mPrivate->setMemberType(QVMucMemberType::ADMIN);
  written->mPrivate->setBans({"mallory"});
  written->mPrivate->setIsMessageBlocked(true);
  written->mPrivate->setMembersCount(3);
  ASSERT_TRUE(database->insertGroup(written));

  // The values stand in column order: id, subject, description, the four setting fields, owner,
  // admins, member type, members, bans, blocked flag, count. Enumerations are stored as numbers,
  // here PUBLIC_JOIN_APPROVAL as 2 and ADMIN as 1, so renumbering them would change the meaning of
  // rows already on disk.
  EXPECT_EQ((Names{"g1", "subject", "description", "2", "500", "1", "ext", "alice", "x,y", "1",
                   "a,b,c", "mallory", "1", "3"}),
            groupRow("g1"));
  // The row above is compared as text, where a stored '1' and a stored 1 look alike; typeof tells
  // the two apart.
  EXPECT_EQ("integer", file().queryText("SELECT typeof(isblocked) FROM 'group'"));

  const auto read = loadOnlyGroup();
  ASSERT_NE(nullptr, read);
  EXPECT_NE(written, read);  // the cache was empty: a new object
  EXPECT_EQ("g1", read->groupId());
  EXPECT_EQ("subject", read->groupSubject());
  EXPECT_EQ("description", read->groupDescription());
  EXPECT_EQ("alice", read->groupOwner());
  EXPECT_EQ((Names{"a", "b", "c"}), read->groupMembers());
  EXPECT_EQ((Names{"x", "y"}), read->groupAdmins());
  EXPECT_EQ((Names{"mallory"}), read->groupBans());
  EXPECT_EQ(QVMucMemberType::ADMIN, read->groupMemberType());
  EXPECT_TRUE(read->isMessageBlocked());
  EXPECT_EQ(3, read->groupMembersCount());
  ASSERT_NE(nullptr, read->groupSetting());
  // The setting is rebuilt from its four columns, so it is a different object with equal fields,
  // which the next lines compare one by one.
  EXPECT_NE(written->groupSetting(), read->groupSetting());
  EXPECT_EQ(QVMucSetting::PUBLIC_JOIN_APPROVAL, read->groupSetting()->style());
  EXPECT_EQ(500, read->groupSetting()->maxUserCount());
  EXPECT_TRUE(read->groupSetting()->inviteNeedConfirm());
  EXPECT_EQ("ext", read->groupSetting()->extension());
}

TEST_F(QVDatabaseGroupRowTest, AGroupWithoutSettingIsStoredWithTheDefaults) {
  ASSERT_TRUE(database->insertGroup(group("g1")));
  // With no setting object the four setting columns still get values: style 0, at most 200 users,
  // no confirmation, empty extension.
  EXPECT_EQ((Names{"0", "200", "0", ""}),
            file().queryRow("SELECT groupstyle, maxuserscount, groupinviteneedconfirm, "
                            "groupcustom FROM 'group'"));
  // A new group: no lists, no role, not blocked, no members counted.
  EXPECT_EQ((Names{"", "-1", "", "", "0", "0"}),
            file().queryRow("SELECT groupadmins, groupmembertype, members, bannedlist, "
                            "isblocked, memberscount FROM 'group'"));
}

TEST_F(QVDatabaseGroupRowTest, AStoredListIsSplitAtEverySeparatorKeepingEmptyNames) {
  struct Case {
    const char* stored;  // an SQL literal
    Names names;         // as the group's sets hold them
  };
  // NULL and empty text both mean no names at all. Any other text gives one name more than it has
  // separators: 'a,' gives "a" and "", and the empty name sorts first.
  const Case cases[] = {
      {"NULL", {}},
      {"''", {}},
      {"'a'", {"a"}},
      {"'c,a,b'", {"a", "b", "c"}},
      {"'a,,b'", {"", "a", "b"}},  // three names, one of them empty
      {"'a,'", {"", "a"}},
  };
  // The same literal goes into all three list columns, so members, admins and bans must follow one
  // splitting rule. The row is deleted first because loadOnlyGroup expects exactly one. The object
  // of the previous round has been released by then, so each round builds a new one behind an
  // expired cache entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    file().exec("DELETE FROM 'group'");
    file().exec(std::string("INSERT INTO 'group' (groupid, members, groupadmins, bannedlist) "
                            "VALUES ('g1', ") +
                c.stored + ", " + c.stored + ", " + c.stored + ")");
    const auto read = loadOnlyGroup();
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(c.names, read->groupMembers());
    EXPECT_EQ(c.names, read->groupAdmins());
    EXPECT_EQ(c.names, read->groupBans());
  }
}

TEST_F(QVDatabaseGroupRowTest, AGroupIsRewrittenByItsSecondInsertAChatroomKeepsItsFirst) {
  ASSERT_TRUE(database->insertGroup(group("g1", "first")));
  ASSERT_TRUE(database->insertGroup(group("g1", "second")));
  EXPECT_EQ((Names{"g1"}), groupIds());
  EXPECT_EQ("second", file().queryText("SELECT groupsubject FROM 'group'"));

  ASSERT_TRUE(database->insertChatroom(chatroom("r1", "first")));
  // The second insert reports success although it changes nothing, so true from insertChatroom
  // does not mean that the given values are now in the row.
  EXPECT_TRUE(database->insertChatroom(chatroom("r1", "second")));
  EXPECT_EQ((Names{"r1"}), chatroomIds());
  EXPECT_EQ("first", file().queryText("SELECT chatroomsubject FROM 'chatroom'"));
}

TEST_F(QVDatabaseGroupRowTest, UpdateGroupRewritesItsRowAndMakesNone) {
  // An update that matches no row is still a success: the result says that the statement ran, not
  // that a group was changed.
  EXPECT_TRUE(database->updateGroup(group("g1", "subject")));
  EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM 'group'"));

  ASSERT_TRUE(database->insertGroup(group("g1", "first", {"a"})));
  ASSERT_TRUE(database->insertGroup(group("g2", "other")));
  // This is a new object, not the one inserted, and the update takes every column from it: member
  // "a" disappears, "c" and "b" become "b,c", and the style becomes 3 for PUBLIC_OPEN_JOIN. A
  // caller must therefore pass a fully filled group, not just the changed fields.
  auto changed = group("g1", "changed", {"c", "b"});
  changed->mPrivate->setSetting(
      std::make_shared<QVMucSetting>(QVMucSetting::PUBLIC_OPEN_JOIN, 10, true, "x"));
  changed->mPrivate->setMembersCount(2);
  EXPECT_TRUE(database->updateGroup(changed));
  EXPECT_EQ((Names{"g1", "changed", "", "3", "10", "1", "x", "alice", "", "-1", "b,c", "", "0",
                   "2"}),
            groupRow("g1"));
  // The second group guards the WHERE clause: an update without it would rename g2 as well.
  EXPECT_EQ("other", file().queryText("SELECT groupsubject FROM 'group' WHERE groupid = 'g2'"));
  EXPECT_EQ((Names{"g1", "g2"}), groupIds());
}

TEST_F(QVDatabaseGroupRowTest, RemoveGroupDeletesItsConversationRowWithoutRegardToCaseOnRequest) {
  for (const bool removeConversation : {true, false}) {
    SCOPED_TRACE(removeConversation);
    file().exec("DELETE FROM conversation");
    // The conversation is spelled G1 while the group is g1, so only a comparison that ignores case
    // can find it. The g2 row must survive in both rounds.
    file().exec("INSERT INTO conversation (id, type) VALUES ('G1', 1), ('g2', 1)");
    ASSERT_TRUE(database->insertGroup(group("g1")));
    // The message id differs between the rounds because the messages are not deleted with the
    // group. One message stays from each round, which gives the count of 2 at the end.
    ASSERT_TRUE(database->insertMessage(text("m-" + std::to_string(removeConversation), "G1"),
                                        false));
    test::LogCapture log;

    // The group id itself is compared exactly.
    EXPECT_TRUE(database->removeGroup("G1", false));
    // Removing "G1" succeeds without touching g1, since a delete that finds no row is not an
    // error.
    EXPECT_EQ((Names{"g1"}), groupIds());

    EXPECT_TRUE(database->removeGroup("g1", removeConversation));
    EXPECT_EQ(Names{}, groupIds());
    // With the flag set, removing g1 takes the G1 conversation along and leaves g2; without it
    // both conversations stay.
    EXPECT_EQ(removeConversation ? Names{"g2"} : (Names{"G1", "g2"}),
              file().queryColumn("SELECT id FROM conversation ORDER BY id"));
    EXPECT_TRUE(log.contains("QVDatabase::removeGroup: g1 removeConversation: " +
                             std::string(removeConversation ? "1" : "0")));
  }
  // The messages of the conversation stay.
  EXPECT_EQ(2, rowCount("conversation = 'G1'"));
}

TEST_F(QVDatabaseGroupRowTest, RemoveAndClearTouchOnlyTheirTable) {
  for (const char* id : {"g1", "g2"}) ASSERT_TRUE(database->insertGroup(group(id)));
  for (const char* id : {"r1", "r2"}) ASSERT_TRUE(database->insertChatroom(chatroom(id)));
  // This conversation has the id of the room about to be removed. It must still be there
  // afterwards, because removeChatroom, unlike removeGroup with its flag, leaves conversations
  // alone.
  file().exec("INSERT INTO conversation (id, type) VALUES ('r1', 2)");

  EXPECT_TRUE(database->removeChatroom("r1"));
  EXPECT_TRUE(database->removeChatroom("R2"));  // exactly: no row of that id
  EXPECT_EQ((Names{"r2"}), chatroomIds());
  EXPECT_EQ(1, file().queryInt("SELECT count(*) FROM conversation"));

  // The rooms are cleared while the groups are still stored, so a clear that reached the other
  // table would show in the next check.
  EXPECT_TRUE(database->clearAllChatrooms());
  EXPECT_EQ(Names{}, chatroomIds());
  EXPECT_EQ((Names{"g1", "g2"}), groupIds());
  EXPECT_TRUE(database->clearAllGroups());
  EXPECT_EQ(Names{}, groupIds());
}

TEST_F(QVDatabaseGroupRowTest, ALoadWhileTheFirstResultIsHeldRefreshesTheSameObjects) {
  ASSERT_TRUE(database->insertGroup(group("g1", "first", {"a", "b"})));
  ASSERT_TRUE(database->insertGroup(group("g2", "other")));
  // `first` must stay in scope for the whole test: the cache holds weak references only, and the
  // second load can find these objects only while something else owns them.
  const auto first = database->loadAllGroupsFromDB(groupCache);
  ASSERT_EQ(2u, first.size());
  EXPECT_EQ("g1", first[0]->groupId());
  EXPECT_EQ("g2", first[1]->groupId());
  // A field that no column holds.
  first[0]->mPrivate->setAnnouncement("kept");

  // The row is changed by plain SQL, behind the back of the live objects, so they can learn of the
  // new values only from the next load.
  file().exec("UPDATE 'group' SET groupsubject = 'changed', members = 'c', memberscount = 7, "
              "groupstyle = 3 WHERE groupid = 'g1'");
  const auto second = database->loadAllGroupsFromDB(groupCache);
  ASSERT_EQ(2u, second.size());
  EXPECT_EQ(first[0], second[0]);
  EXPECT_EQ(first[1], second[1]);
  EXPECT_EQ("changed", first[0]->groupSubject());
  EXPECT_EQ((Names{"c"}), first[0]->groupMembers());
  EXPECT_EQ(7, first[0]->groupMembersCount());
  EXPECT_EQ(QVMucSetting::PUBLIC_OPEN_JOIN, first[0]->groupSetting()->style());
  // The refresh sets the fields that have a column and leaves the others as they were. Swapping in
  // a state freshly built from the row would lose the announcement.
  EXPECT_EQ("kept", first[0]->groupAnnouncement());
  EXPECT_EQ(2u, groupCache.size());
}

TEST_F(QVDatabaseGroupRowTest, AnObjectNobodyHoldsIsBuiltAnewAndTakesItsEntry) {
  ASSERT_TRUE(database->insertGroup(group("g1", "subject")));
  std::weak_ptr<QVGroup> gone;
  {
    auto held = loadOnlyGroup();
    ASSERT_NE(nullptr, held);
    held->mPrivate->setAnnouncement("only on the old object");
    // A weak reference lets the test watch the object without keeping it alive. After the block it
    // must have expired, which also shows that neither the cache nor the store keeps an owner of
    // its own.
    gone = held;
  }
  ASSERT_TRUE(gone.expired());
  ASSERT_EQ(1u, groupCache.size());  // the stale entry

  const auto rebuilt = loadOnlyGroup();
  ASSERT_NE(nullptr, rebuilt);
  EXPECT_EQ("subject", rebuilt->groupSubject());
  // The announcement was never in the row, so it ends with the object that held it.
  EXPECT_EQ("", rebuilt->groupAnnouncement());
  ASSERT_EQ(1u, groupCache.size());
  // The loader has to overwrite the expired entry. A plain map insert would leave the old entry in
  // place, and the next load would miss the live object and build a second one for the same id.
  EXPECT_EQ(rebuilt, groupCache.find("g1")->second.lock());
}

TEST_F(QVDatabaseGroupRowTest, TheObjectTheCacheOwnerRegisteredIsTheOneRefreshed) {
  ASSERT_TRUE(database->insertGroup(group("g1", "stored")));
  ASSERT_TRUE(database->insertChatroom(chatroom("r1", "stored")));
  auto managersGroup = std::make_shared<QVGroup>("g1");
  auto managersRoom = std::make_shared<QVChatroom>("r1");
  // The objects are registered before any load and know only their ids. The load must fill these
  // very objects, so that code already holding them sees the stored values.
  groupCache.insert({"g1", managersGroup});
  chatroomCache.insert({"r1", managersRoom});

  const auto groups = database->loadAllGroupsFromDB(groupCache);
  const auto rooms = database->loadAllChatroomsFromDB(chatroomCache);
  ASSERT_EQ(1u, groups.size());
  ASSERT_EQ(1u, rooms.size());
  EXPECT_EQ(managersGroup, groups[0]);
  EXPECT_EQ(managersRoom, rooms[0]);
  EXPECT_EQ("stored", managersGroup->groupSubject());
  EXPECT_EQ("stored", managersRoom->chatroomSubject());
}

TEST_F(QVDatabaseGroupRowTest, RowsWithoutAnIdGiveNoObject) {
  file().exec("INSERT INTO 'group' (groupid, groupsubject) VALUES ('', 'no id'), ('g1', 's')");
  file().exec("INSERT INTO 'chatroom' (chatroomid) VALUES (''), ('r1')");
  const auto groups = database->loadAllGroupsFromDB(groupCache);
  ASSERT_EQ(1u, groups.size());
  EXPECT_EQ("g1", groups[0]->groupId());
  const auto rooms = database->loadAllChatroomsFromDB(chatroomCache);
  ASSERT_EQ(1u, rooms.size());
  EXPECT_EQ("r1", rooms[0]->chatroomId());
  // A row without an id is skipped before it reaches the cache too, so no entry with an empty key
  // is left behind.
  EXPECT_EQ(1u, groupCache.size());
  EXPECT_EQ(1u, chatroomCache.size());
}

TEST_F(QVDatabaseGroupRowTest, RowsFromBeforeTheLaterColumnsReadAsEmpty) {
  // A file of version 3, whose group and chat-room rows were written before the admin,
  // member-type, confirmation and extension columns existed.
  database->close();
  // The directory goes away first so that nothing of the file opened by the fixture mixes with the
  // old one. The store has to be closed before this.
  std::filesystem::remove_all(dir.path() + "/quorvexDB");
  std::filesystem::create_directories(dir.path() + "/quorvexDB");
  test::OldSchemaFile::write(dbFile(user), 3);
  ASSERT_TRUE(database->open(user, "device", false));
  // The column can be queried now, so opening the file has added it, and the old row holds NULL
  // there. The checks below depend on that NULL.
  ASSERT_EQ("<NULL>", file().queryText("SELECT groupadmins FROM 'group'"));

  const auto read = loadOnlyGroup();
  ASSERT_NE(nullptr, read);
  EXPECT_EQ("g1", read->groupId());
  EXPECT_EQ("subject", read->groupSubject());
  EXPECT_EQ((Names{"alice", "bob"}), read->groupMembers());
  EXPECT_EQ(Names{}, read->groupAdmins());
  // A NULL member type reads as MEMBER, which is not what a new group stores: its column holds -1.
  EXPECT_EQ(QVMucMemberType::MEMBER, read->groupMemberType());
  ASSERT_NE(nullptr, read->groupSetting());
  EXPECT_FALSE(read->groupSetting()->inviteNeedConfirm());
  EXPECT_EQ("", read->groupSetting()->extension());

  const auto rooms = database->loadAllChatroomsFromDB(chatroomCache);
  ASSERT_EQ(1u, rooms.size());
  EXPECT_EQ("carol", rooms[0]->owner());
  EXPECT_EQ(Names{}, rooms[0]->mucAdmins());
  EXPECT_EQ(QVMucMemberType::MEMBER, rooms[0]->chatroomMemberType());
}

TEST_F(QVDatabaseGroupRowTest, ReplaceAllGroupsKeepsTheStoredListWholeOnAnyFailure) {
  ASSERT_TRUE(database->insertGroup(group("old1", "kept")));
  ASSERT_TRUE(database->insertGroup(group("old2", "kept")));
  const Names before = tableRows("group");

  // The refusal hits the second of three groups, so the failure comes after work has already
  // begun, and the rows old1 and old2 must come back with it.
  refuseInsert("group", "groupid", "new2");
  test::LogCapture log;
  EXPECT_FALSE(database->replaceAllGroups({group("new1"), group("new2"), group("new3")}));
  EXPECT_EQ(before, tableRows("group"));
  // The position in the log counts from zero: new1 is 0, so the refused new2 is "group 1 of 3".
  EXPECT_TRUE(log.contains("QVDatabase::replaceAllGroups failed at group 1 of 3"));
  EXPECT_TRUE(fileIsFree());

  // A null pointer or an empty id fails the whole call, just like a refused insert; the bad entry
  // is not skipped.
  EXPECT_FALSE(database->replaceAllGroups({group("new1"), nullptr}));
  EXPECT_FALSE(database->replaceAllGroups({group("new1"), group("")}));
  EXPECT_EQ(before, tableRows("group"));

  EXPECT_TRUE(database->replaceAllGroups({group("new3", "x"), group("new1", "y")}));
  // The ids come back in the order of the list passed in, not sorted, so the stored order is the
  // caller's order.
  EXPECT_EQ((Names{"new3", "new1"}), groupIds());

  // An empty list is a valid new state and removes every stored group. Callers must not pass one
  // to mean that they have no news.
  EXPECT_TRUE(database->replaceAllGroups({}));
  EXPECT_EQ(Names{}, groupIds());

  database->close();
  // On a closed store even the empty list fails, so true always means that the table now matches
  // the list.
  EXPECT_FALSE(database->replaceAllGroups({}));
  EXPECT_FALSE(database->replaceAllGroups({group("new1")}));
}

TEST_F(QVDatabaseGroupRowTest, InsertGroupsAndInsertChatroomsStoreAllOrNone) {
  ASSERT_TRUE(database->insertGroup(group("g0", "stored")));
  ASSERT_TRUE(database->insertChatroom(chatroom("r0", "stored")));
  refuseInsert("group", "groupid", "g2");
  refuseInsert("chatroom", "chatroomid", "r2");
  // The snapshots hold whole rows, so a changed field in g0 or r0 would be noticed as well as an
  // added or missing row.
  const Names groupsBefore = tableRows("group");
  const Names roomsBefore = tableRows("chatroom");

  test::LogCapture log;
  EXPECT_FALSE(database->insertGroups({group("g1"), group("g2"), group("g3")}));
  EXPECT_FALSE(database->insertGroups({group("g1"), nullptr}));
  EXPECT_FALSE(database->insertChatrooms({chatroom("r1"), chatroom("r2"), chatroom("r3")}));
  EXPECT_FALSE(database->insertChatrooms({chatroom("r1"), chatroom("")}));
  EXPECT_EQ(groupsBefore, tableRows("group"));
  EXPECT_EQ(roomsBefore, tableRows("chatroom"));
  EXPECT_TRUE(log.contains("QVDatabase::insertGroups failed at group 1 of 3, nothing changed"));
  EXPECT_TRUE(
      log.contains("QVDatabase::insertChatrooms failed at chat room 1 of 3, nothing changed"));
  // A failed list must also end its transaction; left open, it would keep other connections from
  // writing.
  EXPECT_TRUE(fileIsFree());

  // Inserting nothing succeeds and keeps what is stored, unlike replaceAllGroups with an empty
  // list.
  EXPECT_TRUE(database->insertGroups({}));
  EXPECT_TRUE(database->insertChatrooms({}));
  EXPECT_TRUE(database->insertGroups({group("g1"), group("g0", "replaced")}));
  EXPECT_TRUE(database->insertChatrooms({chatroom("r1"), chatroom("r0", "not replaced")}));
  EXPECT_EQ((Names{"g1", "g0"}), groupIds());  // a replaced row is a new row
  // The stored room was kept, not written anew, so r0 keeps its place before r1, while the
  // replaced g0 moved behind g1.
  EXPECT_EQ((Names{"r0", "r1"}), chatroomIds());
  EXPECT_EQ("stored", file().queryText("SELECT chatroomsubject FROM 'chatroom' WHERE "
                                       "chatroomid = 'r0'"));
}

TEST_F(QVDatabaseGroupRowTest, AChatroomRowHoldsItsOnlineAdminsAndReadsThemAsItsAdmins) {
  auto written = chatroom("r1", "subject");
  written->mPrivate->setDescription("description");
  written->mPrivate->setOnlineAdmins({"z", "y"});
  // These names must not reach the file: the one admin column of a room takes the online admins,
  // so "y,z" is stored, and after a load mucAdmins() returns y and z.
  written->mPrivate->setAdmins({"not", "stored"});
  written->mPrivate->setMemberType(QVMucMemberType::OWNER);
  ASSERT_TRUE(database->insertChatroom(written));
  EXPECT_EQ((Names{"r1", "carol", "y,z", "2", "subject", "description"}), chatroomRow("r1"));

  const auto rooms = database->loadAllChatroomsFromDB(chatroomCache);
  ASSERT_EQ(1u, rooms.size());
  EXPECT_EQ((Names{"y", "z"}), rooms[0]->mucAdmins());
  EXPECT_EQ(QVMucMemberType::OWNER, rooms[0]->chatroomMemberType());
  EXPECT_EQ("carol", rooms[0]->owner());
  EXPECT_EQ("description", rooms[0]->chatroomDescription());

  // A live room keeps what the row does not hold.
  rooms[0]->mPrivate->setMembersCount(40);
  rooms[0]->mPrivate->setSetting(
      std::make_shared<QVMucSetting>(QVMucSetting::PUBLIC_OPEN_JOIN, 300, false, ""));
  file().exec("UPDATE 'chatroom' SET chatroomsubject = 'renamed'");
  // `rooms` still owns the room, so this load refreshes it in place. The member count 40 and the
  // limit 300 have no column and must survive the refresh.
  ASSERT_EQ(rooms[0], database->loadAllChatroomsFromDB(chatroomCache).at(0));
  EXPECT_EQ("renamed", rooms[0]->chatroomSubject());
  EXPECT_EQ(40, rooms[0]->chatroomMemberCount());
  EXPECT_EQ(300, rooms[0]->chatroomMemberMaxCount());
}

TEST_F(QVDatabaseGroupRowTest, NullObjectsEmptyIdsAndAClosedStoreChangeNothing) {
  ASSERT_TRUE(database->insertGroup(group("g1")));
  ASSERT_TRUE(database->insertChatroom(chatroom("r1")));
  const std::vector<std::pair<const char*, std::function<bool()>>> refused = {
      {"insertGroup null", [&] { return database->insertGroup(nullptr); }},
      {"insertGroup no id", [&] { return database->insertGroup(group("")); }},
      {"updateGroup null", [&] { return database->updateGroup(nullptr); }},
      {"updateGroup no id", [&] { return database->updateGroup(group("")); }},
      {"removeGroup no id", [&] { return database->removeGroup("", true); }},
      {"insertChatroom null", [&] { return database->insertChatroom(nullptr); }},
      {"insertChatroom no id", [&] { return database->insertChatroom(chatroom("")); }},
      {"removeChatroom no id", [&] { return database->removeChatroom(""); }},
  };
  // Each refusal is a plain false, without a crash on null, and the counts below show that neither
  // table gained or lost a row.
  for (const auto& [name, run] : refused) EXPECT_FALSE(run()) << name;
  EXPECT_EQ(1, file().queryInt("SELECT count(*) FROM 'group'"));
  EXPECT_EQ(1, file().queryInt("SELECT count(*) FROM 'chatroom'"));

  database->close();
  // Once the store is closed every write returns false, including the empty lists that succeed on
  // an open store.
  const std::vector<std::pair<const char*, std::function<bool()>>> closed = {
      {"insertGroup", [&] { return database->insertGroup(group("g2")); }},
      {"insertGroups", [&] { return database->insertGroups({group("g2")}); }},
      {"insertGroups empty", [&] { return database->insertGroups({}); }},
      {"updateGroup", [&] { return database->updateGroup(group("g1")); }},
      {"removeGroup", [&] { return database->removeGroup("g1", true); }},
      {"clearAllGroups", [&] { return database->clearAllGroups(); }},
      {"insertChatroom", [&] { return database->insertChatroom(chatroom("r2")); }},
      {"insertChatrooms", [&] { return database->insertChatrooms({chatroom("r2")}); }},
      {"insertChatrooms empty", [&] { return database->insertChatrooms({}); }},
      {"removeChatroom", [&] { return database->removeChatroom("r1"); }},
      {"clearAllChatrooms", [&] { return database->clearAllChatrooms(); }},
  };
  for (const auto& [name, run] : closed) EXPECT_FALSE(run()) << name;
  // The loaders return a list and not a success flag, so a closed store looks the same as an empty
  // one; a caller that must tell them apart needs another check.
  EXPECT_TRUE(database->loadAllGroupsFromDB(groupCache).empty());
  EXPECT_TRUE(database->loadAllChatroomsFromDB(chatroomCache).empty());
  EXPECT_TRUE(groupCache.empty());
  EXPECT_EQ((Names{"g1"}), groupIds());
  EXPECT_EQ((Names{"r1"}), chatroomIds());
}

TEST_F(QVDatabaseGroupRowTest, NoOperationLeavesTheFileLockedAndEachFindsItsRowByIndex) {
  file().exec("INSERT INTO conversation (id, type) VALUES ('g2', 1)");
  // The operations run in this order on one store and build on each other: insertGroups stores the
  // g2 that removeGroup deletes later, together with the conversation row added above.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"insertGroup", [&] { database->insertGroup(group("g1")); }},
      {"insertGroups", [&] { database->insertGroups({group("g2"), group("g3")}); }},
      {"updateGroup", [&] { database->updateGroup(group("g1", "s")); }},
      {"loadAllGroupsFromDB", [&] { database->loadAllGroupsFromDB(groupCache); }},
      {"removeGroup", [&] { database->removeGroup("g2", true); }},
      {"replaceAllGroups", [&] { database->replaceAllGroups({group("g4")}); }},
      {"clearAllGroups", [&] { database->clearAllGroups(); }},
      {"insertChatroom", [&] { database->insertChatroom(chatroom("r1")); }},
      {"insertChatrooms", [&] { database->insertChatrooms({chatroom("r2")}); }},
      {"loadAllChatroomsFromDB", [&] { database->loadAllChatroomsFromDB(chatroomCache); }},
      {"removeChatroom", [&] { database->removeChatroom("r1"); }},
      {"clearAllChatrooms", [&] { database->clearAllChatrooms(); }},
  };
  for (const auto& [name, run] : operations) {
    run();
    // The check follows each operation, so a lock left behind is reported under the name of the
    // operation that left it.
    EXPECT_TRUE(fileIsFree()) << name;
  }
  // SQLite gives the name sqlite_autoindex_<table>_1 to the index it makes for a table's first
  // UNIQUE or PRIMARY KEY constraint. The plan must be this single step; a SCAN would mean reading
  // the whole table for each update or delete.
  const std::vector<std::pair<std::string, std::string>> byId = {
      {QVGroupTable::updateSql(), "SEARCH group USING INDEX sqlite_autoindex_group_1 (groupid=?)"},
      {QVGroupTable::deleteSql(), "SEARCH group USING INDEX sqlite_autoindex_group_1 (groupid=?)"},
      {QVChatroomTable::deleteSql(),
       "SEARCH chatroom USING INDEX sqlite_autoindex_chatroom_1 (chatroomid=?)"},
  };
  for (const auto& [sql, search] : byId) EXPECT_EQ(Names{search}, file().plan(sql)) << sql;
}

TEST_F(QVDatabaseGroupRowTest, AWriteOfAnEarlierLoginIsRefusedAndOneOfTheFileOpenIsWritten) {
  ASSERT_TRUE(database->insertGroup(group("g1", "kept")));
  ASSERT_TRUE(database->insertChatroom(chatroom("r1", "kept")));
  // The session number belongs to one opening of the store. Opening again gives a new number even
  // for the same user and file, so a write queued before the close can be recognised as late.
  const unsigned long long earlier = database->session();
  database->close();
  ASSERT_TRUE(database->open(user, "device", false));
  const unsigned long long now = database->session();
  ASSERT_NE(earlier, now);
  struct Write {
    const char* name;
    std::function<bool(unsigned long long session)> write;
  };
  const std::vector<Write> writes = {
      {"insertGroup", [&](unsigned long long s) { return database->insertGroup(group("g2"), s); }},
      {"updateGroup",
       [&](unsigned long long s) { return database->updateGroup(group("g1", "changed"), s); }},
      {"removeGroup", [&](unsigned long long s) { return database->removeGroup("g1", true, s); }},
      {"replaceAllGroups",
       [&](unsigned long long s) {
         QVVector<std::shared_ptr<QVGroup>> groups;
         groups.push_back(group("g3"));
         return database->replaceAllGroups(groups, s);
       }},
      {"insertChatroom",
       [&](unsigned long long s) { return database->insertChatroom(chatroom("r2"), s); }},
      {"removeChatroom", [&](unsigned long long s) { return database->removeChatroom("r1", s); }},
  };
  const Names groupsBefore = tableRows("group");
  const Names chatroomsBefore = tableRows("chatroom");
  test::LogCapture log;
  for (const Write& each : writes) {
    SCOPED_TRACE(each.name);
    // A late write is turned away before it changes anything, so the second loop starts from the
    // same rows. The log line carries the name of the operation, which keeps the seven checks
    // apart.
    EXPECT_FALSE(each.write(earlier));
    EXPECT_TRUE(log.contains(std::string("QVDatabase::") + each.name +
                             ": the write of an earlier login is refused"));
  }
  EXPECT_EQ(tableRows("group"), groupsBefore);
  EXPECT_EQ(tableRows("chatroom"), chatroomsBefore);
  // The order of the list decides the final rows: g2 is added, g1 is changed and then removed, and
  // replaceAllGroups leaves g3 alone. For the rooms, r2 is added and r1 removed, which leaves r2.
  for (const Write& each : writes) EXPECT_TRUE(each.write(now)) << each.name;
  EXPECT_EQ(groupIds(), Names{"g3"});
  EXPECT_EQ(chatroomIds(), Names{"r2"});
}

}  // namespace
}  // namespace quorvex
