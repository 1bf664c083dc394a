/*
 * Exercises the statistics body through its setters, from a ready protobuf message and from raw
 * bytes. The tests fix the exact encoding, the narrowing of times to 32 bits and the treatment of
 * operations outside the enumeration. They also show that a parse either replaces everything or
 * changes nothing, and that the dump is not a full picture of the body.
 */
#include <gtest/gtest.h>

#include <string>

#include "Hex.h"
#include "StatisticsBody.h"

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

TEST(StatisticsBodyTest, EmptyBodyReadsAbsentValues) {
  StatisticsBody body;
  EXPECT_EQ(body.operation(), -1);
  EXPECT_EQ(body.imTime(), 0u);
  EXPECT_EQ(body.chatTime(), 0u);
  EXPECT_EQ(body.getLocation(), "");
  EXPECT_EQ(body.serialize2String(), "");
  EXPECT_EQ(body.toString(), "{  }");
}

// 28 and 30 are the tags of fields 5 and 6. Varints put the low seven bits first: 1500 is 11 * 128
// + 92, giving dc 0b, and 2300 is 17 * 128 + 124, giving fc 11.
TEST(StatisticsBodyTest, PresenceReportBytes) {
  StatisticsBody body;
  body.setOperation(StatisticsBody::REPORT);
  body.setImTime(1500);
  body.setChatTime(2300);
  body.setLocation("");
  EXPECT_EQ(toHex(body.serialize2String()), "08 00 28 dc 0b 30 fc 11 3a 00");
}

// The setters take wider signed values but the fields are unsigned 32-bit. 4294967296 + 7 wraps to
// 7, and -1 becomes 4294967295, so a negative time turns into a huge one and is not refused.
TEST(StatisticsBodyTest, TimesKeepTheirLow32Bits) {
  StatisticsBody body;
  body.setImTime(4294967296L + 7);
  body.setChatTime(-1);
  EXPECT_EQ(body.imTime(), 7u);
  EXPECT_EQ(body.chatTime(), 4294967295u);
}

TEST(StatisticsBodyTest, OperationOutsideTheEnumerationIsIgnored) {
  StatisticsBody body;
  body.setOperation(StatisticsBody::USER_REMOVED);
  body.setOperation(static_cast<StatisticsBody::Operation>(9));
  EXPECT_EQ(body.operation(), StatisticsBody::USER_REMOVED);
}

// The location is stored and sent but never dumped, so a log of the dump cannot show whether it
// was set.
TEST(StatisticsBodyTest, DumpLeavesTheLocationOut) {
  StatisticsBody body;
  body.setOperation(StatisticsBody::REPORT);
  body.setLocation("group acks");
  EXPECT_EQ(body.toString(), "{ operation : 0 }");
}

// Both times lie above the largest signed 32-bit value, so a dump that went through int would
// print them as negative. Enumerations appear as numbers, unlike the operation names in the roster
// dump.
TEST(StatisticsBodyTest, DumpOfAReceivedBody) {
  pb::StatisticsBody wire;
  wire.set_operation(pb::StatisticsBody_Operation_USER_KICKED_BY_OTHER_DEVICE);
  wire.set_os(pb::StatisticsBody_OsType_OS_TYPE_16);
  wire.set_version("3.2.0");
  wire.set_network(pb::StatisticsBody_NetworkType_NETWORK_TYPE_2);
  wire.set_im_time(2147483648u);
  wire.set_chat_time(4294967295u);
  StatisticsBody body(wire);
  EXPECT_EQ(body.toString(),
            "{ operation : 4, os : 16, version : 3.2.0, network : 2, im_time : 2147483648, "
            "chat_time : 4294967295 }");
}

TEST(StatisticsBodyTest, ParsingReplacesWhatTheBodyHeld) {
  StatisticsBody body;
  body.setOperation(StatisticsBody::USER_LOGIN_ANOTHER_DEVICE);
  body.setImTime(5);
  pb::StatisticsBody onlyLocation;
  onlyLocation.set_location("l");
  ASSERT_TRUE(body.parseFromString(onlyLocation.SerializeAsString()));
  EXPECT_EQ(body.operation(), -1);
  EXPECT_EQ(body.imTime(), 0u);
  EXPECT_EQ(body.getLocation(), "l");
}

TEST(StatisticsBodyTest, BytesThatDoNotParseLeaveTheBodyAsItWas) {
  StatisticsBody body;
  body.setOperation(StatisticsBody::REPORT);
  body.setLocation("kept");
  // Operation 2, then a length-delimited field cut short.
  EXPECT_FALSE(body.parseFromString(fromHex("08 02 3a 05 61")));
  EXPECT_EQ(body.operation(), StatisticsBody::REPORT);
  EXPECT_EQ(body.getLocation(), "kept");

  // The constructor has no way to return a failure, so a bad input shows only as a body without
  // fields. The operation that precedes the cut must not come through.
  StatisticsBody fresh(fromHex("08 02 3a 05 61"));
  EXPECT_EQ(fresh.operation(), -1);
}

// The value 7 has no enumerator. Protobuf sets such a value aside as an unknown field, so the
// operation counts as absent and parsing itself does not fail.
TEST(StatisticsBodyTest, UnknownOperationFromTheWireReadsAbsent) {
  StatisticsBody body(fromHex("08 07"));
  EXPECT_EQ(body.operation(), -1);
  EXPECT_EQ(body.toString(), "{  }");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
