// Chat message bodies and control bodies on the wire.
#include "SchemaTestUtil.h"
#include "messagebody.pb.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using test::parseHex;
using test::reserialisedHex;
using test::wireHex;

// Gives the body a sender "a" and a receiver "b", which encode as 12 03 12 01 61 and 1a 03 12 01
// 62 in the tests below.
void address(pb::MessageBody& body) {
  body.mutable_from()->set_name("a");
  body.mutable_to()->set_name("b");
}

// TEXT is zero and still appears as 08 00 in the content because it was set. With the two-letter
// text the content is 2 + 4 = 6 bytes, the 06 after 22.
TEST(MessageBodyWire, OneToOneTextMessage) {
  pb::MessageBody body;
  body.set_type(pb::MessageBody::CHAT);
  address(body);
  pb::MessageBody_Content* content = body.add_contents();
  content->set_type(pb::MessageBody_Content::TEXT);
  content->set_text("hi");
  EXPECT_EQ(wireHex(body), "08 01 12 03 12 01 61 1a 03 12 01 62 22 06 08 00 12 02 68 69");
}

// The body grows step by step, and each addition has a higher field number (6, 7, 8), so it only
// appends bytes to the previous output.
TEST(MessageBodyWire, ReadAcknowledgementAndGroupReadAcknowledgement) {
  pb::MessageBody ack;
  ack.set_type(pb::MessageBody::READ_ACK);
  address(ack);
  ack.set_ack_message_id(1);
  EXPECT_EQ(wireHex(ack), "08 04 12 03 12 01 61 1a 03 12 01 62 30 01");

  ack.mutable_msg_config()->set_allow_group_ack(true);
  EXPECT_EQ(wireHex(ack), "08 04 12 03 12 01 61 1a 03 12 01 62 30 01 3a 02 08 01");

  ack.set_ack_content("c");
  EXPECT_EQ(wireHex(ack), "08 04 12 03 12 01 61 1a 03 12 01 62 30 01 3a 02 08 01 42 01 63");
}

// Reading an absent submessage allocates nothing and returns the shared default object, hence the
// comparison of addresses. The mutable getter is different: calling it is enough to make the field
// present, and an empty record 3a 00 is then sent.
TEST(MessageBodyWire, AbsentConfigReadsAsTheDefaultInstance) {
  pb::MessageBody body;
  EXPECT_FALSE(body.has_msg_config());
  EXPECT_EQ(&body.msg_config(), &pb::MessageBody_MessageConfig::default_instance());
  EXPECT_FALSE(body.msg_config().allow_group_ack());
  EXPECT_EQ(&body.from(), &pb::JID::default_instance());

  body.mutable_msg_config();  // fetching marks it present
  EXPECT_TRUE(body.has_msg_config());
  EXPECT_EQ(wireHex(body), "3a 00");
}

// An undeclared type reads as NORMAL in the body and TEXT in the content, so a receiver that skips
// has_type() would mistake a newer kind of message for an ordinary one.
TEST(MessageBodyWire, UndeclaredTypesAreKeptAsUnknownData) {
  pb::MessageBody body;
  ASSERT_TRUE(parseHex("08 09 12 03 12 01 61", body));
  EXPECT_FALSE(body.has_type());
  EXPECT_EQ(body.type(), pb::MessageBody::NORMAL);
  EXPECT_EQ(wireHex(body), "12 03 12 01 61 08 09");

  pb::MessageBody_Content content;
  ASSERT_TRUE(parseHex("08 08 12 01 78", content));
  EXPECT_FALSE(content.has_type());
  EXPECT_EQ(content.type(), pb::MessageBody_Content::TEXT);
  EXPECT_EQ(wireHex(content), "12 01 78 08 08");
}

// From field 16 on, the tag value passes 127 and takes a second byte: 16 * 8 + 2 = 130 is 82 01,
// and field 17 as a varint is 136, written 88 01. The thumbnail size is nine bytes, one tag and
// the eight of a double.
TEST(MessageBodyWire, HighContentFieldsTakeTwoByteTags) {
  pb::MessageBody_Content content;
  content.set_thumbnaildisplayname("t");
  EXPECT_EQ(wireHex(content), "82 01 01 74");

  content.Clear();
  content.set_thumbnailfilelength(5);
  content.mutable_thumbnailsize()->set_width(1);
  content.set_customevent("e");
  content.add_customexts()->set_key("k");
  EXPECT_EQ(wireHex(content),
            "88 01 05 92 01 09 09 00 00 00 00 00 00 f0 3f 9a 01 01 65 a2 01 03 0a 01 6b");
}

// 80 01 is field 16 with wire type 0, whereas the name is length-delimited and would be 82 01. The
// number alone does not make it the thumbnail name.
TEST(MessageBodyWire, ThumbnailNameOfAnotherWireTypeStaysUnknown) {
  pb::MessageBody_Content content;
  ASSERT_TRUE(parseHex("80 01 05", content));  // field 16 as a varint
  EXPECT_FALSE(content.has_thumbnaildisplayname());
  EXPECT_EQ(wireHex(content), "80 01 05");
}

// Zero width and height may mean that no size was sent; has_size() tells the two apart.
TEST(MessageBodyWire, ImageWithoutSizeReadsZeroSize) {
  pb::MessageBody_Content content;
  ASSERT_TRUE(parseHex("08 01", content));
  EXPECT_EQ(content.type(), pb::MessageBody_Content::IMAGE);
  EXPECT_FALSE(content.has_size());
  EXPECT_EQ(content.size().width(), 0);
  EXPECT_EQ(content.size().height(), 0);
}

// Each double takes a tag and eight bytes, so the size is 18 bytes long, hex 12.
TEST(MessageBodyWire, SizeIsTwoDoubles) {
  pb::MessageBody_Content content;
  content.mutable_size()->set_width(1.5);
  content.mutable_size()->set_height(2);
  EXPECT_EQ(wireHex(content),
            "6a 12 09 00 00 00 00 00 00 f8 3f 11 00 00 00 00 00 00 00 40");
}

// The largest length takes five bytes, but a negative one is sign-extended to 64 bits and takes
// ten. Lengths above 2147483647 do not fit this field.
TEST(MessageBodyWire, FileLengthIsSignedThirtyTwoBits) {
  pb::MessageBody_Content content;
  content.set_filelength(2147483647);
  EXPECT_EQ(wireHex(content), "48 ff ff ff ff 07");

  content.set_filelength(-1);
  EXPECT_EQ(wireHex(content), "48 ff ff ff ff ff ff ff ff ff 01");
  pb::MessageBody_Content parsed;
  ASSERT_TRUE(parseHex("48 ff ff ff ff ff ff ff ff ff 01", parsed));
  EXPECT_EQ(parsed.filelength(), -1);
}

// The coordinates are fixed-width doubles (tags 19 and 21), lowest byte first, so the sign of -2
// sits in the last byte, c0.
TEST(MessageBodyWire, LocationContent) {
  pb::MessageBody_Content content;
  content.set_type(pb::MessageBody_Content::LOCATION);
  content.set_latitude(1.5);
  content.set_longitude(-2);
  content.set_address("x");
  EXPECT_EQ(wireHex(content),
            "08 03 19 00 00 00 00 00 00 f8 3f 21 00 00 00 00 00 00 00 c0 2a 01 78");
}

// Pairs are a list and not a map: the key "k" occurs twice and both values survive in the order
// added.
TEST(MessageBodyWire, ContentsAndPairsKeepTheirOrder) {
  pb::MessageBody body;
  body.add_contents()->set_text("1");
  body.add_contents()->set_text("2");
  pb::KeyValue* first = body.add_ext();
  first->set_key("k");
  first->set_string_value("a");
  pb::KeyValue* second = body.add_ext();
  second->set_key("k");
  second->set_string_value("b");
  const char* expected = "22 03 12 01 31 22 03 12 01 32 2a 06 0a 01 6b 32 01 61 2a 06 0a 01 6b 32 01 62";
  EXPECT_EQ(wireHex(body), expected);

  pb::MessageBody parsed;
  ASSERT_TRUE(parseHex(expected, parsed));
  ASSERT_EQ(parsed.contents_size(), 2);
  EXPECT_EQ(parsed.contents(0).text(), "1");
  EXPECT_EQ(parsed.contents(1).text(), "2");
  ASSERT_EQ(parsed.ext_size(), 2);
  EXPECT_EQ(parsed.ext(0).string_value(), "a");
  EXPECT_EQ(parsed.ext(1).string_value(), "b");
}

// The sender arrives in two parts, first a name and then an app key. For a non-repeated submessage
// the parser merges the parts rather than keeping the last, and writes a single six-byte record
// with the app key first.
TEST(MessageBodyWire, RepeatedEmbeddedMessagesMergeIntoOne) {
  pb::MessageBody body;
  ASSERT_TRUE(parseHex("12 03 12 01 61 12 03 0a 01 6b", body));
  EXPECT_EQ(body.from().name(), "a");
  EXPECT_EQ(body.from().app_key(), "k");
  EXPECT_EQ(reserialisedHex<pb::MessageBody>("12 03 12 01 61 12 03 0a 01 6b"),
            "12 06 0a 01 6b 12 01 61");
}

// set_allocated_from() hands the object over to the body. Passing null deletes the one held and
// makes the field absent, so the test needs no delete of its own, and the same holds for the
// config below.
TEST(MessageBodyWire, OwnershipOfEmbeddedMessages) {
  pb::MessageBody body;
  body.set_allocated_from(new pb::JID);
  EXPECT_TRUE(body.has_from());
  body.set_allocated_from(nullptr);
  EXPECT_FALSE(body.has_from());

  auto* config = new pb::MessageBody_MessageConfig;
  config->set_allow_group_ack(true);
  body.set_allocated_msg_config(config);
  EXPECT_EQ(wireHex(body), "3a 02 08 01");
}

}  // namespace
}  // namespace quorvex
