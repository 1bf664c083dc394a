// Group and chat-room objects: the handle's getters over its state, the state's operations,
// copies, and the default creator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVChatroom.h"
#include "QVGroup.h"
#include "QVMucCreator.h"
#include "QVMucPrivate.h"

namespace quorvex {
namespace test {
namespace {

using Mutes = std::vector<std::pair<std::string, long long>>;
using Names = std::vector<std::string>;

// A shared file for which the tests choose the id and the creation time, the two values that
// decide identity and order. The other values are fillers.
std::shared_ptr<QVMucSharedFile> file(const std::string& id, uint64_t created) {
  return std::make_shared<QVMucSharedFile>(id, id + ".txt", "owner", created, 10);
}

// Reduces a list of files to their creation times in the same order, so that a sorted list can be
// compared with plain numbers.
std::vector<uint64_t> creationTimes(const std::vector<std::shared_ptr<QVMucSharedFile>>& files) {
  std::vector<uint64_t> times;
  for (const auto& each : files) times.push_back(each->create());
  return times;
}

TEST(QVMucObjectsTest, ANewGroupHasItsIdAndNothingElse) {
  QVGroup group("g1");
  EXPECT_EQ(group.groupId(), "g1");
  EXPECT_FALSE(group.mPrivate->mIsChatroom);
  EXPECT_EQ(group.groupSubject(), "");
  EXPECT_EQ(group.groupDescription(), "");
  EXPECT_EQ(group.groupOwner(), "");
  EXPECT_EQ(group.groupAnnouncement(), "");
  // A new group has no setting object at all. The maximum count on the next line comes from the
  // setting, so its getter has to cope with a null one and gives 0.
  EXPECT_EQ(group.groupSetting(), nullptr);
  EXPECT_EQ(group.mucMemberMaxCount(), 0);
  EXPECT_EQ(group.groupMembersCount(), 0);
  EXPECT_EQ(group.groupMemberType(), QVMucMemberType::NONE);
  EXPECT_FALSE(group.isPushEnabled());
  EXPECT_FALSE(group.isMessageBlocked());
  EXPECT_FALSE(group.groupAllMembersMuted());
  EXPECT_TRUE(group.groupMembers().empty());
  EXPECT_TRUE(group.groupBans().empty());
  EXPECT_TRUE(group.groupAdmins().empty());
  EXPECT_TRUE(group.groupMutes().empty());
  EXPECT_TRUE(group.groupWhiteList().empty());
  EXPECT_TRUE(group.groupSharedFiles().empty());
  // Group and room share the same kind of state, and this flag tells them apart.
  EXPECT_TRUE(QVChatroom("r1").mPrivate->mIsChatroom);
}

TEST(QVMucObjectsTest, ACountBelowOneReadsAsZero) {
  QVGroup group("g1");
  // The state may hold any number, and the getter does the clamping: -3 and 0 read as 0, while 1
  // and 250 come back unchanged.
  for (const int stored : {-3, 0, 1, 250}) {
    {
      std::lock_guard<std::recursive_mutex> lock(group.mPrivate->mMutex);
      group.mPrivate->mMembersCount = stored;
    }
    EXPECT_EQ(group.groupMembersCount(), stored < 1 ? 0 : stored) << stored;
  }
}

// The maximum is no field of the room. It is read from the setting, whose second argument is 300
// here.
TEST(QVMucObjectsTest, TheMaximumCountIsTheSettings) {
  QVChatroom room("r1");
  room.mPrivate->setSetting(
      std::make_shared<QVMucSetting>(QVMucSetting::PUBLIC_OPEN_JOIN, 300, false, ""));
  EXPECT_EQ(room.chatroomMemberMaxCount(), 300);
}

// Adding "alice" twice and removing an unknown name change nothing. Byte order puts capitals
// first, so "Bob" precedes "alice", and callers must not expect alphabetical order. setMembers
// replaces the whole list.
TEST(QVMucObjectsTest, ListsHoldEachUserOnceInByteOrder) {
  QVGroup group("g1");
  group.mPrivate->addMembers({"carol", "Bob", "alice"}, true);
  group.mPrivate->addMember("alice", true);
  group.mPrivate->removeMember("nobody");
  EXPECT_EQ(group.groupMembers(), (Names{"Bob", "alice", "carol"}));
  group.mPrivate->setMembers({"zed"});
  EXPECT_EQ(group.groupMembers(), (Names{"zed"}));
}

// An expiry already stored is not overwritten: bob stays at 100 although 200 follows. To change
// one, the mute has to be removed first, as carol's step from 5 to 9 shows.
TEST(QVMucObjectsTest, AMutedUserKeepsTheFirstExpiry) {
  QVGroup group("g1");
  group.mPrivate->addMute({"bob", 100});
  group.mPrivate->addMute({"bob", 200});
  EXPECT_EQ(group.groupMutes(), (Mutes{{"bob", 100}}));

  // Replacing the list drops bob, and the first entry wins inside the given list too, so carol
  // gets 5 and not 6. The expiry -1 is stored as it is.
  group.mPrivate->setMutes({{"carol", 5}, {"carol", 6}, {"alice", -1}});
  EXPECT_EQ(group.groupMutes(), (Mutes{{"alice", -1}, {"carol", 5}}));

  group.mPrivate->addMutes({{"alice", 7}, {"dave", 8}}, true);
  EXPECT_EQ(group.groupMutes(), (Mutes{{"alice", -1}, {"carol", 5}, {"dave", 8}}));

  group.mPrivate->removeMute("carol");
  group.mPrivate->addMute({"carol", 9});
  EXPECT_EQ(group.groupMutes(), (Mutes{{"alice", -1}, {"carol", 9}, {"dave", 8}}));
}

// The files go in with the times 5, 9, 7 and come out as 9, 7, 5, so the order of insertion does
// not matter.
TEST(QVMucObjectsTest, SharedFilesComeOutNewestFirst) {
  QVGroup group("g1");
  group.mPrivate->setSharedFiles({file("a", 5), file("b", 9), file("c", 7)});
  EXPECT_EQ(creationTimes(group.groupSharedFiles()), (std::vector<uint64_t>{9, 7, 5}));
}

TEST(QVMucObjectsTest, AFileIdAlreadyPresentKeepsItsObject) {
  QVGroup group("g1");
  const auto first = file("a", 5);
  group.mPrivate->addSharedFile(first);
  // The second file "a" is dropped because its id is present, and the null pointer is skipped. Two
  // files remain, and the first object leads because its time 5 is newer than 1.
  group.mPrivate->addSharedFiles({file("a", 6), nullptr, file("b", 1)});
  const auto files = group.groupSharedFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], first);
  // The same rule holds inside one replacing list: of two files "c", the one with time 1 stays
  // although the other is newer.
  group.mPrivate->setSharedFiles({file("c", 1), file("c", 2)});
  EXPECT_EQ(creationTimes(group.groupSharedFiles()), (std::vector<uint64_t>{1}));
  group.mPrivate->removeSharedFile("c");
  EXPECT_TRUE(group.groupSharedFiles().empty());
}

TEST(QVMucObjectsTest, TheCreationOrderComparesUnsigned) {
  // Read as a signed number, UINT64_MAX would be -1 and sort behind 1. Compared unsigned, it is
  // the newest.
  EXPECT_TRUE(sharedFileSort(file("a", UINT64_MAX), file("b", 1)));
  // Equal times must give false, because std::sort requires a strict ordering.
  EXPECT_FALSE(sharedFileSort(file("a", 1), file("b", 1)));
}

// Copying makes a new state with lists and owner of its own, but the pointers in it are copied as
// pointers. A change to the setting through the copy is therefore visible in the source.
TEST(QVMucObjectsTest, ACopyIsIndependentButSharesItsSetting) {
  QVGroup source("g1");
  source.mPrivate->setSetting(
      std::make_shared<QVMucSetting>(QVMucSetting::PRIVATE_OWNER_INVITE, 200, true, "x"));
  source.mPrivate->addMember("alice", true);
  source.mPrivate->setOwner("olga");
  source.mPrivate->addSharedFile(file("a", 5));

  QVGroup copy(source);
  EXPECT_NE(copy.mPrivate, source.mPrivate);
  EXPECT_EQ(copy.groupId(), "g1");
  EXPECT_EQ(copy.groupOwner(), "olga");
  // This compares the pointers, so the copy holds the very same file objects in its own list.
  EXPECT_EQ(copy.groupSharedFiles(), source.groupSharedFiles());

  copy.mPrivate->addMember("bob", true);
  copy.mPrivate->setOwner("oscar");
  EXPECT_EQ(source.groupMembers(), (Names{"alice"}));
  EXPECT_EQ(source.groupOwner(), "olga");

  copy.groupSetting()->setMaxUserCount(500);
  EXPECT_EQ(source.mucMemberMaxCount(), 500);

  QVChatroom room("r1");
  room.mPrivate->addMember("alice", true);
  // The cast picks the constructor that takes the base class. The copy must still be a room with
  // its members, so the flag has to come along with the state.
  const QVChatroom roomCopy(static_cast<const QVMuc&>(room));
  EXPECT_TRUE(roomCopy.mPrivate->mIsChatroom);
  EXPECT_EQ(roomCopy.chatroomMembers(), (Names{"alice"}));
}

// A room keeps two separate lists. chatroomAdmins reads the online admins and mucAdmins reads all
// of them, so ann, an admin who is not online, appears just in the second at first.
TEST(QVMucObjectsTest, ARoomsAdminsAreItsOnlineAdmins) {
  QVChatroom room("r1");
  room.mPrivate->setAdmins({"ann", "ben"});
  room.mPrivate->setOnlineAdmins({"ben"});
  EXPECT_EQ(room.chatroomAdmins(), (Names{"ben"}));
  EXPECT_EQ(room.mucAdmins(), (Names{"ann", "ben"}));
  room.mPrivate->removeOnlineAdmin("ben");
  room.mPrivate->addOnlineAdmin("ann", true);
  EXPECT_EQ(room.chatroomAdmins(), (Names{"ann"}));
}

TEST(QVMucObjectsTest, ANormalMemberIsNeitherOwnerNorAdminOfAGroupTheUserBelongsTo) {
  struct Case {
    const char* user;
    int memberType;
    bool expected;
  };
  // The login user's own member type decides first: with NONE the answer is false for anybody.
  // Otherwise a user is normal unless he is the owner or an admin, and a name in no list counts as
  // normal too.
  const Case cases[] = {
      {"olga", QVMucMemberType::MEMBER, false},  // the owner
      {"ann", QVMucMemberType::MEMBER, false},   // an admin
      {"bob", QVMucMemberType::MEMBER, true},
      {"nobody", QVMucMemberType::ADMIN, true},  // whether listed or not
      {"bob", QVMucMemberType::NONE, false},     // the login user is no member
      {"olga", QVMucMemberType::NONE, false},
  };
  for (const Case& c : cases) {
    QVGroup group("g1");
    group.mPrivate->setOwner("olga");
    group.mPrivate->addAdmin("ann", true);
    group.mPrivate->addMember("bob", true);
    group.mPrivate->setMemberType(c.memberType);
    EXPECT_EQ(group.mPrivate->isNormalMember(c.user), c.expected)
        << c.user << " " << c.memberType;
  }
}

TEST(QVMucObjectsTest, BansWhiteListAndAdminsAddAndRemove) {
  QVGroup group("g1");
  group.mPrivate->addBan("a");
  // "a" is banned twice but stored once, so the single removal that follows is enough and leaves
  // "b".
  group.mPrivate->addBans({"b", "a"}, true);
  group.mPrivate->removeBan("a");
  EXPECT_EQ(group.groupBans(), (Names{"b"}));
  group.mPrivate->addWhiteListMember("w");
  group.mPrivate->addWhitelistMembers({"x", "w"}, false);
  group.mPrivate->removeWhiteList("x");
  EXPECT_EQ(group.groupWhiteList(), (Names{"w"}));
  group.mPrivate->addAdmin("ann", true);
  EXPECT_TRUE(group.mPrivate->isAdmin("ann"));
  group.mPrivate->removeAdmin("ann");
  EXPECT_FALSE(group.mPrivate->isAdmin("ann"));
  group.mPrivate->setBans({});
  EXPECT_TRUE(group.groupBans().empty());
}

// Overrides nothing, so the test exercises the creation functions of the base class.
class DefaultCreator final : public QVMucCreator {};

TEST(QVMucObjectsTest, TheDefaultCreatorMakesFreshObjectsForNonEmptyIds) {
  DefaultCreator creator;
  EXPECT_EQ(creator.createGroupWithId(""), nullptr);
  EXPECT_EQ(creator.createChatroomWithId(""), nullptr);
  const auto group = creator.createGroupWithId("g1");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->groupId(), "g1");
  // The same id gives another object, so the default creator does not reuse earlier ones. The
  // first group is still held here, which keeps a new object from landing at its address.
  EXPECT_NE(creator.createGroupWithId("g1"), group);
  const auto room = creator.createChatroomWithId("r1");
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->mPrivate->mIsChatroom);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
