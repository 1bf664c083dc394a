// The service's group and chat-room records read into settings and objects: the type rules,
// the style table, the role words, and which fields each reader takes.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigManagerFixture.h"
#include "LiveMucCreator.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Parses a record written in a test and reports a typing error in it with its text. The
// expectation does not stop the test, so the document is returned in either case.
rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  EXPECT_FALSE(document.HasParseError()) << text;
  return document;
}

// A group manager and a room manager work on one creator. The list readers reach the objects
// through that creator, so a test that makes "g1" first can expect to get the same object back
// from a reader.
class QVMucRecordsTest : public ConfigManagerFixture {
 protected:
  // The group "g1" as an earlier answer left it.
  std::shared_ptr<QVGroup> knownGroup() {
    // Gives each field checked below a value that differs from those in the records, so that a
    // kept value can be told from one that was read. The blocked and muted flags are not set here:
    // they must start false, so every case needs a new object and must let go of the one before.
    auto group = creator.createGroupWithId("g1");
    QVMucPrivate* state = group->mPrivate;
    state->setSetting(std::make_shared<QVMucSetting>(QVMucSetting::PRIVATE_MEMBER_INVITE, 200,
                                                     true, "old"));
    state->setOwner("olga");
    state->setMemberType(QVMucMemberType::ADMIN);
    state->setAdmins({"x"});
    state->addMember("m", true);
    // Covers the three fields written directly. The setters above are called before the lock is
    // taken, and it is released on return.
    std::lock_guard<std::recursive_mutex> lock(state->mMutex);
    state->mSubject = "s";
    state->mDescription = "d";
    state->mMembersCount = 5;
    return group;
  }

  LiveMucCreator creator;
  QVMucManager groups{manager, false, &creator};
  QVMucManager rooms{manager, true, &creator};
};

TEST_F(QVMucRecordsTest, TheSettingTakesEachKeyOnlyWithItsType) {
  struct Case {
    const char* record;
    QVMucSetting::QVMucStyle style;
    int maxUsers;
    bool inviteNeedConfirm;
    const char* extension;
  };
  // A key of the wrong type counts as absent, and so does every key when the record is no object.
  // The numbers 500.5 and 2147483648, one above the largest 32-bit int, leave the maximum at 0.
  // "public" picks the pair of styles; then "membersonly" chooses between the public ones and
  // "allowinvites" between the private ones.
  const Case cases[] = {
      {"{}", QVMucSetting::PRIVATE_OWNER_INVITE, 0, false, ""},
      {"[1]", QVMucSetting::PRIVATE_OWNER_INVITE, 0, false, ""},
      {"{\"public\":true}", QVMucSetting::PUBLIC_OPEN_JOIN, 0, false, ""},
      {"{\"public\":true,\"membersonly\":true}", QVMucSetting::PUBLIC_JOIN_APPROVAL, 0, false,
       ""},
      {"{\"public\":false,\"membersonly\":true,\"allowinvites\":false}",
       QVMucSetting::PRIVATE_OWNER_INVITE, 0, false, ""},
      {"{\"allowinvites\":true,\"membersonly\":true}", QVMucSetting::PRIVATE_MEMBER_INVITE, 0,
       false, ""},
      {"{\"public\":\"true\",\"allowinvites\":1}", QVMucSetting::PRIVATE_OWNER_INVITE, 0, false,
       ""},
      {"{\"maxusers\":\"500\"}", QVMucSetting::PRIVATE_OWNER_INVITE, 0, false, ""},
      {"{\"maxusers\":500.5}", QVMucSetting::PRIVATE_OWNER_INVITE, 0, false, ""},
      {"{\"maxusers\":2147483648}", QVMucSetting::PRIVATE_OWNER_INVITE, 0, false, ""},
      {"{\"maxusers\":500}", QVMucSetting::PRIVATE_OWNER_INVITE, 500, false, ""},
      {"{\"custom\":null,\"invite_need_confirm\":\"true\"}", QVMucSetting::PRIVATE_OWNER_INVITE,
       0, false, ""},
      {"{\"custom\":\"ext\",\"invite_need_confirm\":true}", QVMucSetting::PRIVATE_OWNER_INVITE,
       0, true, "ext"},
  };
  for (const Case& c : cases) {
    // The parsed document lives until the end of this statement, so the setting must own a copy of
    // the extension text that is compared further down.
    const auto setting = QVMucManager::mucSettingFromJsonObject(parsed(c.record));
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->style(), c.style) << c.record;
    EXPECT_EQ(setting->maxUserCount(), c.maxUsers) << c.record;
    EXPECT_EQ(setting->inviteNeedConfirm(), c.inviteNeedConfirm) << c.record;
    EXPECT_EQ(setting->extension(), c.extension) << c.record;
  }
}

TEST_F(QVMucRecordsTest, EachReaderTakesItsOwnFields) {
  // The three ways a record is read: into a state the caller already has, as an entry of the
  // joined list, or as an entry of the public list.
  enum class Reader { Specification, Joined, Public };
  struct Case {
    const char* name;
    Reader reader;
    const char* record;
    // For the specification reader: whether the record applies. The others must hand back
    // the live object.
    bool applies;
    // Gets the group after the reading and the setting it had before. Comparing the two pointers
    // tells whether the reader put in a new setting.
    std::function<void(const QVGroup&, const std::shared_ptr<QVMucSetting>& before)> check;
  };
  // Role words are matched exactly: "member" is known, while "Owner" with a capital gives -1. A
  // role sent as a number is taken directly, so 2 is ADMIN.
  const Case cases[] = {
      {"role word with a capital", Reader::Specification, R"({"id":"g1","permission":"Owner"})",
       true, [](const QVGroup& g, auto) { EXPECT_EQ(g.groupMemberType(), -1); }},
      {"role word member", Reader::Specification, R"({"id":"g1","permission":"member"})", true,
       [](const QVGroup& g, auto) { EXPECT_EQ(g.groupMemberType(), QVMucMemberType::MEMBER); }},
      {"role as a number", Reader::Specification, R"({"id":"g1","permission":2})", true,
       [](const QVGroup& g, auto) { EXPECT_EQ(g.groupMemberType(), QVMucMemberType::ADMIN); }},
      {"another group's record", Reader::Specification,
       R"({"id":"g2","name":"other","maxusers":9})", false,
       [](const QVGroup& g, const auto& before) {
         // A record whose id is not this group's must change nothing at all. The setting pointer
         // proves that not even an equal new setting was put in.
         EXPECT_EQ(g.groupSetting(), before);
         EXPECT_EQ(g.groupSubject(), "s");
       }},
      {"a numeric id", Reader::Specification, R"({"id":1,"name":"other"})", false,
       [](const QVGroup& g, const auto& before) {
         EXPECT_EQ(g.groupSetting(), before);
         EXPECT_EQ(g.groupSubject(), "s");
       }},
      {"no maxusers", Reader::Specification, R"({"id":"g1"})", true,
       [](const QVGroup& g, const auto& before) {
         // A record that applies replaces the whole setting, and keys it lacks fall back to
         // defaults instead of keeping earlier values: the maximum goes from 200 to 0, the
         // confirmation from true to false and the extension from "old" to empty.
         EXPECT_NE(g.groupSetting(), before);
         EXPECT_EQ(g.mucMemberMaxCount(), 0);
         EXPECT_FALSE(g.groupSetting()->inviteNeedConfirm());
         EXPECT_EQ(g.groupSetting()->extension(), "");
       }},
      {"a negative count", Reader::Specification, R"({"id":"g1","affiliations_count":-3})",
       true,
       [](const QVGroup& g, auto) {
         // The field keeps -3 as the server sent it, and the getter turns it into 0. The raw field
         // is read under the state's mutex.
         std::lock_guard<std::recursive_mutex> lock(g.mPrivate->mMutex);
         EXPECT_EQ(g.mPrivate->mMembersCount, -3);
         EXPECT_EQ(g.groupMembersCount(), 0);
       }},
      {"every field", Reader::Specification,
       R"({"id":"g1","owner":"oscar","name":"n","description":"e","shieldgroup":true,
           "affiliations_count":7,"mute":true,"public":true,"roles":[{"admin":"r"}]})",
       true,
       [](const QVGroup& g, auto) {
         EXPECT_EQ(g.groupOwner(), "oscar");
         EXPECT_EQ(g.groupSubject(), "n");
         EXPECT_EQ(g.groupDescription(), "e");
         EXPECT_TRUE(g.isMessageBlocked());
         EXPECT_EQ(g.groupMembersCount(), 7);
         EXPECT_TRUE(g.groupAllMembersMuted());
         EXPECT_EQ(g.groupSetting()->style(), QVMucSetting::PUBLIC_OPEN_JOIN);
         // Roles are the answer reader's: this one leaves the admins alone.
         EXPECT_EQ(g.groupAdmins(), (Names{"x"}));
       }},
      {"fields of other types", Reader::Specification,
       R"({"id":"g1","owner":null,"name":3,"description":[],"shieldgroup":"true",
           "affiliations_count":"7","mute":1})",
       true,
       [](const QVGroup& g, auto) {
         // Outside the setting, a field of the wrong type is skipped and the earlier value stays:
         // a null owner does not clear "olga", and the string "7" does not replace the count 5.
         EXPECT_EQ(g.groupOwner(), "olga");
         EXPECT_EQ(g.groupSubject(), "s");
         EXPECT_EQ(g.groupDescription(), "d");
         EXPECT_FALSE(g.isMessageBlocked());
         EXPECT_EQ(g.groupMembersCount(), 5);
         EXPECT_FALSE(g.groupAllMembersMuted());
       }},
      {"mixed roles", Reader::Joined,
       R"({"id":"g1","roles":[{"admin":"a1"},"a2",{"member":"a3"},{"admin":null}]})", true,
       [](const QVGroup& g, auto) { EXPECT_EQ(g.groupAdmins(), (Names{"a1"})); }},
      {"empty roles", Reader::Joined, R"({"id":"g1","roles":[]})", true,
       [](const QVGroup& g, auto) { EXPECT_TRUE(g.groupAdmins().empty()); }},
      {"no roles", Reader::Joined,
       R"({"id":"g1","owner":"oscar","name":"n","description":"e","permission":"member",
           "maxusers":50})",
       true,
       [](const QVGroup& g, const auto& before) {
         // Without "roles" the admins stay as they were, whereas the empty array above clears
         // them. The joined reader still takes owner, name, description, role and setting from the
         // entry and leaves the members alone.
         EXPECT_EQ(g.groupAdmins(), (Names{"x"}));
         EXPECT_EQ(g.groupOwner(), "oscar");
         EXPECT_EQ(g.groupSubject(), "n");
         EXPECT_EQ(g.groupDescription(), "e");
         EXPECT_EQ(g.groupMemberType(), QVMucMemberType::MEMBER);
         EXPECT_NE(g.groupSetting(), before);
         EXPECT_EQ(g.mucMemberMaxCount(), 50);
         EXPECT_EQ(g.groupMembers(), (Names{"m"}));
       }},
      {"roles not an array", Reader::Joined, R"({"id":"g1","roles":{"admin":"a1"}})", true,
       [](const QVGroup& g, auto) { EXPECT_EQ(g.groupAdmins(), (Names{"x"})); }},
      {"a public entry", Reader::Public,
       R"({"id":"g1","name":"n","owner":"oscar","description":"e","maxusers":9})", true,
       [](const QVGroup& g, const auto& before) {
         // A public entry updates the name of a live group and nothing else. Its owner,
         // description and maximum are ignored although the record has them.
         EXPECT_EQ(g.groupSubject(), "n");
         EXPECT_EQ(g.groupOwner(), "olga");
         EXPECT_EQ(g.groupDescription(), "d");
         EXPECT_EQ(g.groupSetting(), before);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto group = knownGroup();
    // Holding the old setting keeps it alive during the reading, so a new one cannot get the same
    // address and the pointer comparisons stay meaningful.
    const auto before = group->groupSetting();
    const rapidjson::Document record = parsed(c.record);
    switch (c.reader) {
      case Reader::Specification:
        // The specification reader writes into the given state and reports whether the record
        // belonged to it.
        EXPECT_EQ(groups.updateFromJsonObject(group->mPrivate, record), c.applies);
        break;
      case Reader::Joined:
        // Pointer equality: the reader must update the object that is already live for "g1" and
        // return it, not a second group with the same id.
        EXPECT_EQ(groups.groupFromJsonObject(record), group);
        break;
      case Reader::Public:
        EXPECT_EQ(groups.publicGroupFromJsonObject(record), group);
        break;
    }
    c.check(*group, before);
  }
}

TEST_F(QVMucRecordsTest, ARoomEntryTakesNameAndOwnerOfTheLiveRoom) {
  const auto room = creator.createChatroomWithId("r1");
  // A member the record does not mention. It must survive, which shows that the live room is
  // updated in place.
  room->mPrivate->addMember("m", true);
  const auto read =
      rooms.chatroomFromJsonObject(parsed(R"({"id":"r1","name":"n","owner":"oscar",
                                             "description":"e","maxusers":9})"));
  EXPECT_EQ(read, room);
  EXPECT_EQ(room->chatroomSubject(), "n");
  EXPECT_EQ(room->owner(), "oscar");
  // Description and maximum in the entry are ignored, and the room still has no setting object,
  // not one with default values.
  EXPECT_EQ(room->chatroomDescription(), "");
  EXPECT_EQ(room->chatroomSetting(), nullptr);
  EXPECT_EQ(room->chatroomMembers(), (Names{"m"}));
}

TEST_F(QVMucRecordsTest, AnEntryWithoutAUsableIdYieldsNoObject) {
  // The id is missing, empty, a number or null, or the record is a bare string. All of them must
  // give null from the three list readers, and the last one must not be searched for members.
  for (const char* record : {R"({"name":"n"})", R"({"id":"","name":"n"})", R"({"id":7})",
                             R"({"id":null})", R"("g1")"}) {
    const rapidjson::Document value = parsed(record);
    EXPECT_EQ(groups.groupFromJsonObject(value), nullptr) << record;
    EXPECT_EQ(groups.publicGroupFromJsonObject(value), nullptr) << record;
    EXPECT_EQ(rooms.chatroomFromJsonObject(value), nullptr) << record;
  }
  // With a null state the reader returns false even for a record that has a valid id.
  EXPECT_FALSE(groups.updateFromJsonObject(nullptr, parsed(R"({"id":"g1"})")));
}

TEST_F(QVMucRecordsTest, WithoutACreatorTheListReadersYieldNoObject) {
  // The list readers need the creator to get an object for an id. Without one they return null
  // even for a good record, and the room reader does so on this group manager too.
  QVMucManager orphan(manager, false, nullptr);
  const rapidjson::Document record = parsed(R"({"id":"g1"})");
  EXPECT_EQ(orphan.groupFromJsonObject(record), nullptr);
  EXPECT_EQ(orphan.publicGroupFromJsonObject(record), nullptr);
  EXPECT_EQ(orphan.chatroomFromJsonObject(record), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
