/*
 * Checks that MUCBody keeps two views of a chat-room operation in step: the protobuf message that
 * goes on the wire, and the objects and getters callers read, such as the target list and the
 * status. Tests enter through a wire message, through bytes or through the setters, and then
 * compare getters, dump text and exact bytes. Missing fields must read as fixed values, and a
 * parse either replaces the whole body or leaves it alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Hex.h"
#include "MUCBody.h"

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

// The body of a kick from a chat room, as the server sends it.
pb::MUCBody kickFromRoom() {
  // Filled through protobuf and not through MUCBody setters, so a test that reads it does not lean
  // on the code that writes.
  pb::MUCBody wire;
  wire.mutable_muc_id()->set_name("g1");
  wire.set_operation(pb::MUCBody_Operation_KICK);
  wire.mutable_from()->set_name("u1");
  wire.add_to()->set_name("u2");
  wire.set_is_chatroom(true);
  return wire;
}

// The values that stand for absence: -1 for the operation, a null pointer for the status, and
// empty or false for the rest.
void expectNoFields(const MUCBody& body) {
  EXPECT_EQ(body.operation(), -1);
  EXPECT_FALSE(body.isChatroom());
  EXPECT_TRUE(body.tos().empty());
  EXPECT_EQ(body.status(), nullptr);
  EXPECT_EQ(body.reason(), "");
  EXPECT_EQ(body.mucJid().full(), "");
  EXPECT_EQ(body.from().full(), "");
}

// Zero bytes are a valid protobuf message, so the parse must succeed and not be treated as a
// failure.
TEST(MUCBodyTest, ZeroBytesParseToABodyWithoutFields) {
  MUCBody body;
  ASSERT_TRUE(body.parseFromString(""));
  expectNoFields(body);
  EXPECT_EQ(body.toString(), "{  }");
}

// The getter has to go by the presence of the field; a test of its value would confuse CREATE with
// a missing operation.
TEST(MUCBodyTest, OperationZeroIsNotAbsent) {
  pb::MUCBody wire;
  wire.set_operation(pb::MUCBody_Operation_CREATE);
  EXPECT_EQ(MUCBody(wire).operation(), MUCBody::CREATE);
}

TEST(MUCBodyTest, KickDumpsOnOneLine) {
  MUCBody body(kickFromRoom());
  EXPECT_EQ(body.toString(),
            "{ muc_id : g1, operation : KICK, from : u1, tos : [ u2 ], is_chatroom : true }");
}

// Only the operation is set, so the dump holds a single entry, and it shows the name where the
// status code in the next test shows a number.
TEST(MUCBodyTest, OperationsDumpByName) {
  const struct {
    MUCBody::Operation op;
    const char* dump;
  } cases[] = {
      {MUCBody::CREATE, "{ operation : CREATE }"},
      {MUCBody::DIRECT_JOINED, "{ operation : DIRECT_JOINED }"},
      {MUCBody::ADD_USER_WHITE_LIST, "{ operation : ADD_USER_WHITE_LIST }"},
      {MUCBody::REMOVE_BAN_GROUP, "{ operation : REMOVE_BAN_GROUP }"},
  };
  for (const auto& c : cases) {
    MUCBody body;
    body.setOperation(c.op);
    EXPECT_EQ(body.toString(), c.dump);
  }
}

TEST(MUCBodyTest, KickWithAStatusEndsWithTheStatus) {
  pb::MUCBody wire = kickFromRoom();
  wire.mutable_status()->set_error_code(pb::MUCBody_Status_ErrorCode_ERROR_2);
  wire.mutable_status()->set_description("denied");
  MUCBody body(wire);
  EXPECT_EQ(body.toString(),
            "{ muc_id : g1, operation : KICK, from : u1, tos : [ u2 ], is_chatroom : true, "
            "status : { error_code : 2, description : denied } }");
  ASSERT_NE(body.status(), nullptr);
  EXPECT_EQ(body.status()->statusCode(), 2);
  EXPECT_EQ(body.status()->description(), "denied");
}

// The status exists because its description does; only the code inside it falls back to -1.
TEST(MUCBodyTest, StatusWithOnlyADescriptionHasNoCode) {
  pb::MUCBody wire;
  wire.mutable_status()->set_description("text");
  MUCBody body;
  ASSERT_TRUE(body.parseFromString(wire.SerializeAsString()));
  ASSERT_NE(body.status(), nullptr);
  EXPECT_EQ(body.status()->statusCode(), -1);
  EXPECT_EQ(body.status()->description(), "text");
}

TEST(MUCBodyTest, TargetsFollowTheWireOrderAndClearTogether) {
  pb::MUCBody wire;
  for (const char* name : {"a", "b", "c"}) wire.add_to()->set_name(name);
  MUCBody body;
  ASSERT_TRUE(body.parseFromString(wire.SerializeAsString()));
  // An ASSERT, because the lines below index into the vector and would read past its end if a
  // target were missing.
  ASSERT_EQ(body.tos().size(), 3u);
  EXPECT_EQ(body.tos()[0]->userName(), "a");
  EXPECT_EQ(body.tos()[1]->userName(), "b");
  EXPECT_EQ(body.tos()[2]->userName(), "c");

  // Both the parsed objects and the wire list must go. If only the objects were cleared, the old
  // targets would still be sent.
  body.clearTo();
  EXPECT_TRUE(body.tos().empty());
  EXPECT_EQ(body.pb()->to_size(), 0);
  EXPECT_EQ(body.serialize2String(), "");
}

// Goes out and back: a target with all its parts survives as k_y@d/r, and one with a name only
// stays x.
TEST(MUCBodyTest, AddedTargetsReachTheWireInOrder) {
  MUCBody body(JID("g"));
  body.addTo(JID("x"));
  body.addTo(JID("y", "k", "d", "r"));
  ASSERT_EQ(body.pb()->to_size(), 2);
  EXPECT_EQ(body.pb()->to(1).client_resource(), "r");
  MUCBody back;
  ASSERT_TRUE(back.parseFromString(body.serialize2String()));
  ASSERT_EQ(back.tos().size(), 2u);
  EXPECT_EQ(back.tos()[0]->full(), "x");
  EXPECT_EQ(back.tos()[1]->full(), "k_y@d/r");
}

TEST(MUCBodyTest, EmptyReasonRemovesTheField) {
  MUCBody body;
  body.setReason("why");
  // Tag 32 is field 6 with a length, 03 is that length, and 77 68 79 spells "why".
  EXPECT_EQ(toHex(body.serialize2String()), "32 03 77 68 79");
  body.setReason("");
  EXPECT_FALSE(body.pb()->has_reason());
  EXPECT_EQ(body.serialize2String(), "");
}

TEST(MUCBodyTest, KickFromRoomBytes) {
  MUCBody body;
  body.setOperation(MUCBody::KICK);
  body.setIsChatroom();
  // 10 0a is field 2, the operation, with KICK as 10; 38 01 is field 7, the chat-room flag, set to
  // true.
  EXPECT_EQ(toHex(body.serialize2String()), "10 0a 38 01");
}

TEST(MUCBodyTest, OperationOutsideTheEnumerationIsIgnored) {
  MUCBody body;
  body.setOperation(MUCBody::JOIN);
  // Leaves the earlier JOIN in place; the number is neither stored nor used to reset the
  // operation.
  body.setOperation(static_cast<MUCBody::Operation>(33));
  EXPECT_EQ(body.operation(), MUCBody::JOIN);
}

// Values below 1 are raised to 1, so 0 and -5 are both stored as 1, while 1 and 7 pass unchanged.
TEST(MUCBodyTest, MaxUsersIsAtLeastOne) {
  const struct {
    int given;
    int stored;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}};
  for (const auto& c : cases) {
    MUCBody::Setting setting;
    setting.setMaxUsers(c.given);
    // clone() returns a new message that the caller must delete, hence the unique_ptr.
    std::unique_ptr<pb::MUCBody_Setting> wire(setting.clone());
    EXPECT_EQ(wire->max_users(), c.stored) << c.given;
  }
}

TEST(MUCBodyTest, FullConstructorSetsEveryPartInOrder) {
  MUCBody::Setting setting;
  setting.setName("team");
  setting.setDesc("d");
  setting.setType(MUCBody::Setting::TYPE_3);
  setting.setMaxUsers(200);
  setting.setOwner("boss");
  const std::vector<JID> members = {JID("m1"), JID("m2")};
  MUCBody body(JID("g2"), MUCBody::INVITE, JID("boss"), &members, "join us", &setting);
  EXPECT_EQ(body.toString(),
            "{ muc_id : g2, operation : INVITE, from : boss, tos : [ m1, m2 ], "
            "setting : { name : team, desc : d, muc_type : 3, max_users : 200, owner : boss }, "
            "reason : join us }");
  // The body holds a copy of the setting.
  setting.setName("other");
  EXPECT_EQ(body.pb()->setting().name(), "team");
}

TEST(MUCBodyTest, ShortConstructorWithoutTargetOrReason) {
  // A null target adds no entry, and an empty reason leaves the field absent, not present and
  // empty.
  MUCBody body(JID("g3"), MUCBody::LEAVE, JID("me"), nullptr, "");
  EXPECT_EQ(body.mucJid().userName(), "g3");
  EXPECT_EQ(body.operation(), MUCBody::LEAVE);
  EXPECT_EQ(body.from().userName(), "me");
  EXPECT_TRUE(body.tos().empty());
  EXPECT_FALSE(body.pb()->has_reason());

  const JID target("t");
  MUCBody withTarget(JID("g3"), MUCBody::ADD_ADMIN, JID("me"), &target, "promote");
  ASSERT_EQ(withTarget.tos().size(), 1u);
  EXPECT_EQ(withTarget.reason(), "promote");
}

// The second message carries nothing but one target. Whatever the first one set, status, flag and
// operation included, must be gone, so parsing replaces and does not merge.
TEST(MUCBodyTest, ParsingReplacesTargetsAndStatus) {
  pb::MUCBody first = kickFromRoom();
  first.add_to()->set_name("u3");
  first.mutable_status()->set_error_code(pb::MUCBody_Status_ErrorCode_ERROR_1);
  pb::MUCBody second;
  second.add_to()->set_name("z");

  MUCBody body;
  ASSERT_TRUE(body.parseFromString(first.SerializeAsString()));
  ASSERT_TRUE(body.parseFromString(second.SerializeAsString()));
  ASSERT_EQ(body.tos().size(), 1u);
  EXPECT_EQ(body.tos()[0]->userName(), "z");
  EXPECT_EQ(body.status(), nullptr);
  EXPECT_FALSE(body.isChatroom());
  EXPECT_EQ(body.operation(), -1);
}

// In 22 04 0a, field 4 announces four bytes and only one follows. The second input puts a valid
// operation 2 before the same break, so a parser that wrote straight into the held body would lose
// KICK before noticing the error.
TEST(MUCBodyTest, BytesThatDoNotParseChangeNothing) {
  MUCBody fresh;
  EXPECT_FALSE(fresh.parseFromString(fromHex("22 04 0a")));
  expectNoFields(fresh);

  MUCBody held(kickFromRoom());
  EXPECT_FALSE(held.parseFromString(fromHex("10 02 22 04 0a")));
  EXPECT_EQ(held.operation(), MUCBody::KICK);
  ASSERT_EQ(held.tos().size(), 1u);
  EXPECT_EQ(held.pb()->to_size(), 1);
}

TEST(MUCBodyTest, UnknownOperationFromTheWireReadsAbsent) {
  MUCBody body;
  // Hex 21 is 33, a number the enumeration does not have. Protobuf keeps it as an unknown field,
  // so the getter reports no operation while the bytes still go out again unchanged.
  ASSERT_TRUE(body.parseFromString(fromHex("10 21")));
  EXPECT_EQ(body.operation(), -1);
  EXPECT_EQ(toHex(body.serialize2String()), "10 21");
}

TEST(MUCBodyTest, CloneIsIndependentOfTheNode) {
  MUCBody body(kickFromRoom());
  std::unique_ptr<pb::MUCBody> copy(body.clone());
  body.clearTo();
  body.setMucJid(JID("other"));
  EXPECT_EQ(copy->to_size(), 1);
  EXPECT_EQ(copy->muc_id().name(), "g1");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
