// Group and chat-room, contact, call-signalling and statistics bodies on the wire.
#include "SchemaTestUtil.h"
#include "conferencebody.pb.h"
#include "mucbody.pb.h"
#include "rosterbody.pb.h"
#include "statisticsbody.pb.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using test::parseHex;
using test::reserialisedHex;
using test::wireHex;

// A tag byte is the field number times eight plus the wire type, so 10 is field 2 as a varint and
// 38 is field 7. KICK is 10, written 0a.
TEST(MucBodyWire, KickInAChatRoom) {
  pb::MUCBody body;
  body.set_operation(pb::MUCBody::KICK);
  body.set_is_chatroom(true);
  EXPECT_EQ(wireHex(body), "10 0a 38 01");
}

// Hex 21 is 33, which the enumeration does not declare. The parser puts the pair among the unknown
// fields, so the getter falls back to its default and the pair is written after the known field 7,
// although it came first in the input.
TEST(MucBodyWire, OperationBeyondTheEnumerationIsKeptAndWrittenBack) {
  pb::MUCBody body;
  ASSERT_TRUE(parseHex("10 21 38 01", body));
  EXPECT_FALSE(body.has_operation());
  EXPECT_EQ(body.operation(), pb::MUCBody::CREATE);
  EXPECT_EQ(wireHex(body), "38 01 10 21");
}

// CREATE is the number zero and also the getter's default, so only has_operation() can tell a sent
// CREATE from no operation at all.
TEST(MucBodyWire, CreateIsPresentNotAbsent) {
  pb::MUCBody body;
  ASSERT_TRUE(parseHex("10 00", body));
  EXPECT_TRUE(body.has_operation());
  ASSERT_TRUE(parseHex("", body));
  EXPECT_FALSE(body.has_operation());
}

// Field 1 is the group (0a) and each member is its own field 4 record (22), wrapping an identity
// that holds just a name (12 01 and the letter).
TEST(MucBodyWire, MembersActedOnKeepTheirOrder) {
  pb::MUCBody body;
  body.mutable_muc_id()->set_name("g");
  body.add_to()->set_name("a");
  body.add_to()->set_name("b");
  const char* expected = "0a 03 12 01 67 22 03 12 01 61 22 03 12 01 62";
  EXPECT_EQ(wireHex(body), expected);

  pb::MUCBody parsed;
  ASSERT_TRUE(parseHex(expected, parsed));
  ASSERT_EQ(parsed.to_size(), 2);
  EXPECT_EQ(parsed.to(0).name(), "a");
  EXPECT_EQ(parsed.to(1).name(), "b");
}

TEST(MucBodyWire, SettingAndStatus) {
  pb::MUCBody body;
  pb::MUCBody_Setting* setting = body.mutable_setting();
  setting->set_name("g");
  setting->set_type(pb::MUCBody_Setting::TYPE_3);
  setting->set_max_users(200);
  body.set_reason("r");
  body.mutable_status()->set_error_code(pb::MUCBody_Status::ERROR_5);
  body.mutable_status()->set_description("d");
  // The limit 200 needs two varint bytes: c8 carries 72 with the continuation bit and 01 adds 128.
  // That makes the setting 3 + 2 + 3 = 8 bytes long, the 08 after 2a.
  EXPECT_EQ(wireHex(body), "2a 08 0a 01 67 18 03 20 c8 01 32 01 72 42 05 08 05 12 01 64");
}

// The status carries code 6 and the setting type 5, both undeclared. Each becomes unknown data of
// the nested message that held it, which is why the outer body has no unknown fields and the two
// records only change places into field order.
TEST(MucBodyWire, UndeclaredNestedValuesStayInsideTheirMessage) {
  EXPECT_EQ(reserialisedHex<pb::MUCBody>("42 02 08 06 2a 02 18 05"), "2a 02 18 05 42 02 08 06");
  pb::MUCBody body;
  ASSERT_TRUE(parseHex("42 02 08 06 2a 02 18 05", body));
  EXPECT_TRUE(body.has_status());
  EXPECT_FALSE(body.status().has_error_code());
  EXPECT_FALSE(body.setting().has_type());
  EXPECT_TRUE(body.unknown_fields().empty());
}

TEST(RosterBodyWire, BlockInBothDirections) {
  pb::RosterBody body;
  body.set_operation(pb::RosterBody::BAN);
  body.set_bi_direction(true);
  EXPECT_EQ(wireHex(body), "08 06 38 01");
}

TEST(RosterBodyWire, FullInvitation) {
  pb::RosterBody body;
  body.set_operation(pb::RosterBody::ADD);
  body.mutable_from()->set_name("a");
  body.add_to()->set_name("b");
  body.add_to()->set_name("c");
  body.set_reason("hi");
  body.set_roster_ver("v");
  EXPECT_EQ(wireHex(body),
            "08 02 1a 03 12 01 61 22 03 12 01 62 22 03 12 01 63 2a 02 68 69 32 01 76");
}

// Unknown data is written last at each level separately: inside the status the empty description
// moves ahead of code 4, and in the body the status moves ahead of operation 10.
TEST(RosterBodyWire, UndeclaredOperationAndCodeAreKept) {
  pb::RosterBody body;
  ASSERT_TRUE(parseHex("08 0a 12 04 08 04 12 00", body));
  EXPECT_FALSE(body.has_operation());
  EXPECT_EQ(body.operation(), pb::RosterBody::GET_ROSTER);
  EXPECT_FALSE(body.status().has_error_code());
  EXPECT_TRUE(body.status().has_description());
  EXPECT_EQ(wireHex(body), "12 04 12 00 08 04 08 0a");
}

// The original number is not remembered: 5 is read as true and true is written as 1, so these
// bytes do not survive a round trip.
TEST(RosterBodyWire, AnyNonZeroVarintIsTrue) {
  pb::RosterBody body;
  ASSERT_TRUE(parseHex("38 05", body));
  EXPECT_TRUE(body.bi_direction());
  EXPECT_EQ(wireHex(body), "38 01");
}

// Field 15 is the last number whose tag fits one byte (15 * 8 = 120, hex 78). Field 16 as text
// gives 130, written 82 01. The flag is signed and -1 is sign-extended to 64 bits, which costs ten
// varint bytes.
TEST(ConferenceBodyWire, RouteFlagAndRouteKey) {
  pb::ConferenceBody body;
  body.set_route_flag(1);
  EXPECT_EQ(wireHex(body), "78 01");

  body.Clear();
  body.set_route_key("x");
  EXPECT_EQ(wireHex(body), "82 01 01 78");

  body.Clear();
  body.set_route_flag(-1);
  EXPECT_EQ(wireHex(body), "78 ff ff ff ff ff ff ff ff ff 01");
}

// Each input is a single enum field holding an undeclared number. The table pairs it with the
// presence getter of that field, so one loop can check that the field reads as absent while its
// bytes come back unchanged.
TEST(ConferenceBodyWire, EnumerationsBeyondTheirValuesAreKept) {
  struct Case {
    const char* input;
    bool (pb::ConferenceBody::*has)() const;
  };
  const Case cases[] = {
      {"20 02", &pb::ConferenceBody::has_type},
      {"10 08", &pb::ConferenceBody::has_operation},
      {"40 02", &pb::ConferenceBody::has_identity},
      {"58 07", &pb::ConferenceBody::has_end_reason},
      {"70 04", &pb::ConferenceBody::has_control_type},
  };
  for (const Case& c : cases) {
    pb::ConferenceBody body;
    ASSERT_TRUE(parseHex(c.input, body)) << c.input;
    EXPECT_FALSE((body.*c.has)()) << c.input;
    EXPECT_EQ(wireHex(body), c.input);
  }
  // With a known field beside it the undeclared type no longer keeps its place: the session id is
  // written first.
  EXPECT_EQ(reserialisedHex<pb::ConferenceBody>("20 02 0a 01 73"), "0a 01 73 20 02");
}

// The low seven bits of -5 are 123 (7b), giving fb with the continuation bit. The ten-byte varint
// and its one-byte tag make the status eleven bytes, hex 0b.
TEST(ConferenceBodyWire, NegativeStatusCodeSurvives) {
  pb::ConferenceBody body;
  body.mutable_status()->set_error_code(-5);
  EXPECT_EQ(wireHex(body), "62 0b 08 fb ff ff ff ff ff ff ff ff 01");

  pb::ConferenceBody parsed;
  ASSERT_TRUE(parseHex("62 0b 08 fb ff ff ff ff ff ff ff ff 01", parsed));
  EXPECT_EQ(parsed.status().error_code(), -5);
}

TEST(ConferenceBodyWire, DurationIsTextAndIsDirectAnyNonZero) {
  pb::ConferenceBody body;
  body.set_duration("12");
  EXPECT_EQ(wireHex(body), "4a 02 31 32");
  ASSERT_TRUE(parseHex("68 02", body));
  EXPECT_TRUE(body.is_direct());
}

TEST(StatisticsBodyWire, PresenceReport) {
  pb::StatisticsBody body;
  body.set_location("");
  body.set_chat_time(2300);
  body.set_im_time(1500);
  body.set_operation(pb::StatisticsBody::REPORT);
  // The varints put the low seven bits first: 1500 = 92 + 11 * 128 is dc 0b, and 2300 = 124 + 17 *
  // 128 is fc 11. Location was set, so it is written with length zero.
  EXPECT_EQ(wireHex(body), "08 00 28 dc 0b 30 fc 11 3a 00");
}

// The declared numbers have a gap, so validity cannot be checked as a range up to 16. Each parse
// clears the message, so the second one does not inherit the 16.
TEST(StatisticsBodyWire, OsSixteenIsValidAndFiveIsNot) {
  pb::StatisticsBody body;
  ASSERT_TRUE(parseHex("10 10", body));
  EXPECT_TRUE(body.has_os());
  EXPECT_EQ(static_cast<int>(body.os()), 16);
  ASSERT_TRUE(parseHex("10 05", body));
  EXPECT_FALSE(body.has_os());
}

TEST(StatisticsBodyWire, UndeclaredOperationAndNetworkAreKept) {
  pb::StatisticsBody body;
  ASSERT_TRUE(parseHex("08 07 20 06 1a 01 76", body));
  EXPECT_FALSE(body.has_operation());
  EXPECT_FALSE(body.has_network());
  EXPECT_EQ(body.version(), "v");
  EXPECT_EQ(wireHex(body), "1a 01 76 08 07 20 06");
}

TEST(StatisticsBodyWire, AccountEventFromTheServer) {
  pb::StatisticsBody body;
  ASSERT_TRUE(parseHex("08 02", body));
  EXPECT_EQ(body.operation(), pb::StatisticsBody::USER_LOGIN_ANOTHER_DEVICE);
}

// Presence in the source decides: location is set on both sides and is replaced, im_time is absent
// from the source and stays, chat_time is added.
TEST(StatisticsBodyWire, MergeOverwritesPresentFieldsAndKeepsOthers) {
  pb::StatisticsBody target;
  target.set_im_time(1);
  target.set_location("old");
  pb::StatisticsBody source;
  source.set_location("new");
  source.set_chat_time(2);

  target.MergeFrom(source);
  EXPECT_EQ(target.im_time(), 1u);
  EXPECT_EQ(target.chat_time(), 2u);
  EXPECT_EQ(target.location(), "new");
}

}  // namespace
}  // namespace quorvex
