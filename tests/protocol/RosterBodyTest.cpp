/*
 * Checks the roster body wrapper from three sides: values set through its setters, a protobuf
 * message handed to its constructor, and bytes passed to parseFromString. Results are read back
 * through the accessors, the serialized bytes and the text dump, so a field that is absent can be
 * told from one that holds zero or false. The later tests pin down parsing: a success replaces the
 * whole content, while a failure leaves both the wrapper and its protobuf message as they were.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Hex.h"
#include "RosterBody.h"

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

// Absence has a fixed reading for each kind of field: -1 for the operation, a null pointer for the
// status, false for the flag. The dump of a body without fields keeps two spaces between its
// braces.
TEST(RosterBodyTest, EmptyBodyReadsAbsentValues) {
  RosterBody body;
  EXPECT_EQ(body.operation(), -1);
  EXPECT_EQ(body.reason(), "");
  EXPECT_EQ(body.rosterVersion(), "");
  EXPECT_FALSE(body.biDirection());
  EXPECT_TRUE(body.to().empty());
  EXPECT_EQ(body.status(), nullptr);
  EXPECT_EQ(body.from().full(), "");
  EXPECT_EQ(body.toString(), "{  }");
}

// Zero is a real operation, so it must reach the wire: 08 is the tag of field 1 as a varint and 00
// its value. Code that tests for absence has to compare with -1, not with 0.
TEST(RosterBodyTest, OperationZeroIsNotAbsent) {
  RosterBody body;
  body.setOperation(RosterBody::GET_ROSTER);
  EXPECT_EQ(body.operation(), 0);
  EXPECT_EQ(toHex(body.serialize2String()), "08 00");
}

// The cast forces in a number that has no enumerator. The setter drops it and keeps the earlier
// BAN instead of clearing the field.
TEST(RosterBodyTest, OperationOutsideTheEnumerationIsIgnored) {
  RosterBody body;
  body.setOperation(RosterBody::BAN);
  body.setOperation(static_cast<RosterBody::Operation>(10));
  EXPECT_EQ(body.operation(), RosterBody::BAN);
}

// A flag set to false stays present and is dumped as 0. Only a flag that was never set disappears
// from the dump.
TEST(RosterBodyTest, AddWithBiDirectionDumpsTwoProperties) {
  RosterBody body;
  body.setOperation(RosterBody::ADD);
  body.setBiDirection(true);
  EXPECT_EQ(body.toString(), "{ operation : ADD, bi_direction : 1 }");
  body.setBiDirection(false);
  EXPECT_EQ(body.toString(), "{ operation : ADD, bi_direction : 0 }");
}

// 08 06 is field 1 with the value 6 for BAN, and 38 01 is field 7 with the value 1, since 0x38 is
// 7 shifted left by 3 with wire type 0.
TEST(RosterBodyTest, BanWithBiDirectionBytes) {
  RosterBody body;
  body.setOperation(RosterBody::BAN);
  body.setBiDirection(true);
  EXPECT_EQ(toHex(body.serialize2String()), "08 06 38 01");
}

// The order has to survive both the list held in memory and a round trip through bytes. The second
// user also shows the bare form, with the key before the underscore and the domain after the at
// sign.
TEST(RosterBodyTest, UsersKeepTheOrderTheyWereAddedIn) {
  RosterBody body;
  body.setOperation(RosterBody::REMOVE);
  body.addTo(JID("u1"));
  body.addTo(JID("u2", "k", "d", ""));
  body.addTo(JID("u3"));
  ASSERT_EQ(body.to().size(), 3u);
  EXPECT_EQ(body.to()[1].bare(), "k_u2@d");

  RosterBody back;
  ASSERT_TRUE(back.parseFromString(body.serialize2String()));
  ASSERT_EQ(back.to().size(), 3u);
  EXPECT_EQ(back.to()[0].userName(), "u1");
  EXPECT_EQ(back.to()[1].userName(), "u2");
  EXPECT_EQ(back.to()[2].userName(), "u3");
  EXPECT_EQ(back.toString(), "{ operation : REMOVE, tos : [ u1, k_u2@d, u3 ] }");
}

// The fields are set in roughly the reverse of the dump order, so the expected text proves that
// the dump follows its own fixed order and not the order of the calls.
TEST(RosterBodyTest, EveryPartInDumpOrder) {
  pb::RosterBody wire;
  wire.set_bi_direction(false);
  wire.set_roster_ver("v7");
  wire.set_reason("hello");
  wire.add_to()->set_name("b");
  wire.mutable_from()->set_name("a");
  wire.mutable_status()->set_error_code(pb::RosterBody_Status_ErrorCode_ERROR_1);
  wire.mutable_status()->set_description("busy");
  wire.set_operation(pb::RosterBody_Operation_REMOTE_DECLINE);
  RosterBody body(wire);
  EXPECT_EQ(body.toString(),
            "{ operation : REMOTE_DECLINE, status : { error_code : 1, description : busy }, "
            "from : a, tos : [ b ], reason : hello, roster_ver : v7, bi_direction : 0 }");
  ASSERT_NE(body.status(), nullptr);
  EXPECT_EQ(body.status()->statusCode(), 1);
  EXPECT_EQ(body.status()->description(), "busy");
  EXPECT_EQ(body.from().userName(), "a");
  ASSERT_EQ(body.to().size(), 1u);
}

// A status that carries only a description still counts as present. Its code then reads -1, which
// keeps it apart from OK, which reads 0.
TEST(RosterBodyTest, StatusCodes) {
  pb::RosterBody wire;
  wire.mutable_status()->set_description("only text");
  RosterBody onlyText;
  ASSERT_TRUE(onlyText.parseFromString(wire.SerializeAsString()));
  ASSERT_NE(onlyText.status(), nullptr);
  EXPECT_EQ(onlyText.status()->statusCode(), -1);
  EXPECT_EQ(onlyText.toString(), "{ status : { description : only text } }");

  wire.mutable_status()->set_error_code(pb::RosterBody_Status_ErrorCode_OK);
  EXPECT_EQ(RosterBody(wire).status()->statusCode(), 0);
}

// 22 announces field 4 as length-delimited, 05 promises five bytes, and only one follows.
TEST(RosterBodyTest, BytesThatDoNotParseChangeNothing) {
  RosterBody fresh;
  EXPECT_FALSE(fresh.parseFromString(fromHex("22 05 0a")));
  EXPECT_TRUE(fresh.to().empty());
  EXPECT_EQ(fresh.status(), nullptr);

  RosterBody held;
  held.setOperation(RosterBody::ACCEPT);
  held.addTo(JID("u"));
  // A complete operation comes before the cut field here, so a parser that wrote straight into the
  // held message would already have changed it.
  EXPECT_FALSE(held.parseFromString(fromHex("08 02 22 05 0a")));
  EXPECT_EQ(held.operation(), RosterBody::ACCEPT);
  ASSERT_EQ(held.to().size(), 1u);
  EXPECT_EQ(held.pb()->to_size(), 1);
}

// Protobuf merging would append z to x and y and keep the old status. One user and a null status
// show that the second parse starts from nothing.
TEST(RosterBodyTest, ParsingReplacesUsersAndStatus) {
  pb::RosterBody first;
  first.add_to()->set_name("x");
  first.add_to()->set_name("y");
  first.mutable_status()->set_error_code(pb::RosterBody_Status_ErrorCode_ERROR_2);
  pb::RosterBody second;
  second.add_to()->set_name("z");

  RosterBody body;
  ASSERT_TRUE(body.parseFromString(first.SerializeAsString()));
  ASSERT_TRUE(body.parseFromString(second.SerializeAsString()));
  ASSERT_EQ(body.to().size(), 1u);
  EXPECT_EQ(body.to()[0].userName(), "z");
  EXPECT_EQ(body.status(), nullptr);
  EXPECT_EQ(body.pb()->to_size(), 1);
}

TEST(RosterBodyTest, SettersAndClone) {
  RosterBody body;
  body.setFrom(JID("me"));
  body.setFrom(JID("me2"));
  body.setReasone("please");
  body.setRosterVersion("12");
  EXPECT_EQ(body.from().userName(), "me2");
  EXPECT_EQ(body.reason(), "please");
  EXPECT_EQ(body.rosterVersion(), "12");

  // clone() hands over a heap message that the caller must free, hence the unique_ptr. Changing
  // the body afterwards must not reach the copy.
  std::unique_ptr<pb::RosterBody> copy(body.clone());
  body.setReasone("changed");
  EXPECT_EQ(copy->reason(), "please");
  EXPECT_EQ(copy->from().name(), "me2");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
