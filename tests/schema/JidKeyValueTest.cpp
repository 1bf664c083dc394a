// Identities, typed key-values, and the wire rules every message shares (order of fields,
// unknown data, presence, parse failures), pinned as bytes.
#include "SchemaTestUtil.h"
#include "jid.pb.h"
#include "keyvalue.pb.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvex {
namespace {

using test::fromHex;
using test::parseHex;
using test::reserialisedHex;
using test::wireHex;

// Tag 12 (field 2, length-delimited), the length 3 and three letters make five bytes. Parsing them
// must not mark any of the other fields present.
TEST(JidWire, NameOnlyIsFiveBytesAndParsesBackAlone) {
  pb::JID jid;
  jid.set_name("abc");
  EXPECT_EQ(wireHex(jid), "12 03 61 62 63");

  pb::JID parsed;
  ASSERT_TRUE(parseHex("12 03 61 62 63", parsed));
  EXPECT_TRUE(parsed.has_name());
  EXPECT_EQ(parsed.name(), "abc");
  EXPECT_FALSE(parsed.has_app_key());
  EXPECT_FALSE(parsed.has_domain());
  EXPECT_FALSE(parsed.has_client_resource());
}

// Set from field 4 down to field 1, written from 1 up to 4.
TEST(JidWire, FullIdentityIsWrittenInFieldOrder) {
  pb::JID jid;
  jid.set_client_resource("r");
  jid.set_domain("d");
  jid.set_name("n");
  jid.set_app_key("k");
  EXPECT_EQ(wireHex(jid), "0a 01 6b 12 01 6e 1a 01 64 22 01 72");
}

TEST(JidWire, EmptyInputGivesNoFieldAndNoBytes) {
  pb::JID jid;
  jid.set_name("left over");
  ASSERT_TRUE(parseHex("", jid));  // parsing starts from a cleared message
  EXPECT_FALSE(jid.has_name());
  EXPECT_EQ(wireHex(jid), "");
}

// 38 01 is field 7, which an identity does not have. It is stored in raw form and follows the
// known fields when written, though it arrived first.
TEST(JidWire, UnknownFieldIsKeptAndWrittenAfterTheKnownOnes) {
  pb::JID jid;
  ASSERT_TRUE(parseHex("38 01 0a 01 6b", jid));
  EXPECT_EQ(jid.app_key(), "k");
  EXPECT_EQ(test::toHex(jid.unknown_fields()), "38 01");
  EXPECT_EQ(wireHex(jid), "0a 01 6b 38 01");
}

// Tag 10 carries number 2 but wire type 0. Since the name is length-delimited the pair does not
// match it, and the parser keeps it as unknown data instead of failing.
TEST(JidWire, KnownNumberOfAnotherWireTypeIsUnknownData) {
  pb::JID jid;
  ASSERT_TRUE(parseHex("10 05 1a 01 64", jid));  // field 2 as a varint
  EXPECT_FALSE(jid.has_name());
  EXPECT_EQ(wireHex(jid), "1a 01 64 10 05");
}

// Both names are valid input for a non-repeated field; the parser overwrites "a" with "b" and
// reports no error.
TEST(JidWire, LastValueOfARepeatedSingularFieldWins) {
  pb::JID jid;
  ASSERT_TRUE(parseHex("12 01 61 12 01 62", jid));
  EXPECT_EQ(jid.name(), "b");
}

TEST(JidWire, MalformedInputIsRefused) {
  const char* malformed[] = {
      "12",              // tag without value
      "12 05 61 62",     // length runs past the end
      "0c",              // end of a group that never started
      "38 ff",           // varint cut short
      "1d 00 00",        // fixed32 cut short
  };
  for (const char* hex : malformed) {
    pb::JID jid;
    EXPECT_FALSE(jid.ParseFromString(fromHex(hex))) << hex;
  }
}

// Merging overwrites what the update holds (name b), keeps what it lacks (domain d) and adds what
// is new (resource r). Copying drops the target's own fields first, so "gone" does not survive.
TEST(JidWire, CopyAndMergeFollowPresence) {
  pb::JID base;
  base.set_name("a");
  base.set_domain("d");
  pb::JID update;
  update.set_name("b");
  update.set_client_resource("r");

  base.MergeFrom(update);
  EXPECT_EQ(wireHex(base), "12 01 62 1a 01 64 22 01 72");

  pb::JID copy;
  copy.set_app_key("gone");
  copy.CopyFrom(update);
  EXPECT_EQ(wireHex(copy), "12 01 62 22 01 72");
  // Copying clears the target before merging, so a message copied onto itself must be recognised
  // or it would lose its contents.
  copy.CopyFrom(copy);
  EXPECT_EQ(wireHex(copy), "12 01 62 22 01 72");

  copy.Clear();
  EXPECT_EQ(wireHex(copy), "");
}

// The cast matters: a signed 32-bit -1 widens to a 64-bit -1, whose 64 set bits need ten varint
// bytes. Narrowing the parsed value back to 32 bits gives -1 again.
TEST(KeyValueWire, IntMinusOneIsSignExtendedToTenBytes) {
  pb::KeyValue pair;
  pair.set_key("k");
  pair.set_type(pb::KeyValue::INT);
  pair.set_varint_value(static_cast<int32_t>(-1));
  EXPECT_EQ(wireHex(pair), "0a 01 6b 10 02 18 ff ff ff ff ff ff ff ff ff 01");

  pb::KeyValue parsed;
  ASSERT_TRUE(parseHex("10 02 18 ff ff ff ff ff ff ff ff ff 01", parsed));
  EXPECT_EQ(static_cast<int32_t>(parsed.varint_value()), -1);
}

// The same 32 set bits, cast to unsigned first, widen to a positive 4294967295. That fits five
// bytes: four times seven bits and the last four bits as 0f. Without the unsigned type the writer
// would emit the ten-byte form.
TEST(KeyValueWire, UintMaxIsZeroExtendedToFiveBytes) {
  pb::KeyValue pair;
  pair.set_type(pb::KeyValue::UINT);
  pair.set_varint_value(static_cast<uint32_t>(4294967295u));
  EXPECT_EQ(wireHex(pair), "10 03 18 ff ff ff ff 0f");

  pb::KeyValue parsed;
  ASSERT_TRUE(parseHex("10 03 18 ff ff ff ff 0f", parsed));
  EXPECT_EQ(static_cast<uint32_t>(parsed.varint_value()), 4294967295u);
}

// 1.5 is 3fc00000 as a float and 3ff8000000000000 as a double; the bytes appear lowest first. Tag
// 25 is field 4 as fixed32, tag 29 is field 5 as fixed64.
TEST(KeyValueWire, FloatAndDoubleAreLittleEndianFixedWidth) {
  pb::KeyValue single;
  single.set_type(pb::KeyValue::FLOAT);
  single.set_float_value(1.5f);
  EXPECT_EQ(wireHex(single), "10 05 25 00 00 c0 3f");

  pb::KeyValue dual;
  dual.set_type(pb::KeyValue::DOUBLE);
  dual.set_double_value(1.5);
  EXPECT_EQ(wireHex(dual), "10 06 29 00 00 00 00 00 00 f8 3f");
}

TEST(KeyValueWire, StringAndBoolMembers) {
  pb::KeyValue text;
  text.set_type(pb::KeyValue::JSON_STRING);
  text.set_string_value("{}");
  EXPECT_EQ(wireHex(text), "10 08 32 02 7b 7d");

  pb::KeyValue flag;
  flag.set_type(pb::KeyValue::BOOL);
  flag.set_varint_value(1);
  EXPECT_EQ(wireHex(flag), "10 01 18 01");
}

// BOOL is what an unset type reads as, so the getter returns the same before and after the call;
// only the bytes show that it was set.
TEST(KeyValueWire, TypeIsWrittenWhenSetEvenAtItsDefault) {
  pb::KeyValue pair;
  EXPECT_EQ(pair.type(), pb::KeyValue::BOOL);
  EXPECT_EQ(wireHex(pair), "");
  pair.set_type(pb::KeyValue::BOOL);
  EXPECT_EQ(wireHex(pair), "10 01");
}

// Type 9 is not declared, so type() reads BOOL although the value present is text. A reader has to
// check has_type() before trusting the type.
TEST(KeyValueWire, UndeclaredTypeIsKeptAsUnknownData) {
  pb::KeyValue pair;
  ASSERT_TRUE(parseHex("0a 01 6b 10 09 32 01 78", pair));
  EXPECT_FALSE(pair.has_type());
  EXPECT_EQ(pair.type(), pb::KeyValue::BOOL);
  EXPECT_EQ(pair.string_value(), "x");
  EXPECT_EQ(wireHex(pair), "0a 01 6b 32 01 78 10 09");
}

// The value members share one slot. The text (field 6) arrives after the varint 5 and replaces it,
// so the varint is neither readable nor written back. The case number equals the field number of
// the member held.
TEST(KeyValueWire, LastOneofMemberReadWins) {
  pb::KeyValue pair;
  ASSERT_TRUE(parseHex("18 05 32 01 78", pair));
  EXPECT_EQ(pair.value_case(), pb::KeyValue::kStringValue);
  EXPECT_EQ(static_cast<int>(pair.value_case()), 6);
  EXPECT_FALSE(pair.has_varint_value());
  EXPECT_EQ(pair.varint_value(), 0);
  EXPECT_EQ(wireHex(pair), "32 01 78");
}

TEST(KeyValueWire, SettingOneMemberClearsAnother) {
  pb::KeyValue pair;
  pair.set_key("k");
  pair.set_type(pb::KeyValue::LLINT);
  pair.set_float_value(2.0f);
  pair.set_varint_value(7);
  // 3 is the field number of the varint, which displaced the float set just before it.
  EXPECT_EQ(static_cast<int>(pair.value_case()), 3);
  EXPECT_FALSE(pair.has_float_value());
  EXPECT_EQ(pair.float_value(), 0.0f);

  // Empties the shared value slot only; key and type lie outside it and are still written.
  pair.clear_value();
  EXPECT_EQ(pair.value_case(), pb::KeyValue::VALUE_NOT_SET);
  EXPECT_EQ(static_cast<int>(pair.value_case()), 0);
  EXPECT_EQ(wireHex(pair), "0a 01 6b 10 04");
}

// The source's double displaces the target's text, since the slot holds one member at a time. The
// key stays because the source has none.
TEST(KeyValueWire, MergeTakesTheSourceMember) {
  pb::KeyValue target;
  target.set_key("k");
  target.set_string_value("old");
  pb::KeyValue source;
  source.set_double_value(1.5);

  target.MergeFrom(source);
  EXPECT_EQ(target.value_case(), pb::KeyValue::kDoubleValue);
  EXPECT_EQ(wireHex(target), "0a 01 6b 29 00 00 00 00 00 00 f8 3f");
}

// 48 01 is field 9, unknown to this message. Merging appends the source's unknown bytes to the
// target's, so they are not lost on the way.
TEST(KeyValueWire, UnknownDataTravelsWithMerge) {
  pb::KeyValue source;
  ASSERT_TRUE(parseHex("48 01", source));
  pb::KeyValue target;
  target.set_key("k");
  target.MergeFrom(source);
  EXPECT_EQ(wireHex(target), "0a 01 6b 48 01");
  EXPECT_EQ(reserialisedHex<pb::KeyValue>("48 01"), "48 01");
}

}  // namespace
}  // namespace quorvex
