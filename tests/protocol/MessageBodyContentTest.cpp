/*
 * Checks MessageBodyContent, which holds a protobuf content and, beside it, KeyValue objects for
 * command parameters and custom extensions. Setters write to the protobuf side, getters and the
 * dump read back, and the tests compare all of these with the wire fields. They also fix when a
 * field is removed, how unsigned numbers pass through signed fields, and what the dump must hide.
 * Entries are copied to the wire when they are added, so the two sides can drift apart afterwards.
 */
#include "MessageBodyContent.h"

#include "Hex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvex {
namespace protocol {
namespace {

using test::toHex;

// The exact bytes as hex, which show a field that is present but empty where a getter would return
// the same "" as for a missing one.
std::string wireHex(const MessageBodyContent& content) {
  return toHex(content.pb()->SerializeAsString());
}

TEST(MessageBodyContentTest, NewContentHoldsOnlyItsType) {
  MessageBodyContent content(MessageBodyContent::FILE);
  EXPECT_EQ(content.type(), MessageBodyContent::FILE);
  // Field 1, the type, with FILE as 5. Nothing else may be written for a new content, and the
  // getters below answer with zero or empty values.
  EXPECT_EQ(wireHex(content), "08 05");
  EXPECT_EQ(content.fileLength(), 0u);
  EXPECT_EQ(content.remotePath(), "");
  EXPECT_EQ(content.size().width, 0);
  EXPECT_TRUE(content.commandParams().empty());
  EXPECT_EQ(content.toString(), "{ contenttype : FILE }");
}

TEST(MessageBodyContentTest, SizeBelowOrAtZeroRemovesTheSize) {
  MessageBodyContent content(MessageBodyContent::IMAGE);
  content.setSize({640, 480});
  EXPECT_EQ(content.size().width, 640);
  EXPECT_EQ(content.size().height, 480);

  // One side at or below zero is enough to remove the whole size, including the 640 by 480 stored
  // before, so no half-valid pair is left behind.
  content.setSize({0, 100});
  EXPECT_FALSE(content.pb()->has_size());
  EXPECT_EQ(content.size().width, 0);
  EXPECT_EQ(content.size().height, 0);
  EXPECT_EQ(content.toString().find("size"), std::string::npos);

  content.setThumbnailSize({64, 48});
  content.setThumbnailSize({64, -1});
  EXPECT_FALSE(content.pb()->has_thumbnailsize());
}

TEST(MessageBodyContentTest, EmptyThumbnailTextsStayAbsentWhileOtherTextsArePresent) {
  MessageBodyContent content(MessageBodyContent::VIDEO);
  content.setThumbnailRemotePath("https://files/t");
  content.setThumbnailSecretKey("s");
  content.setThumbnailDisplayName("t.jpg");
  content.setThumbnailRemotePath("");
  content.setThumbnailSecretKey("");
  content.setThumbnailDisplayName("");
  EXPECT_FALSE(content.pb()->has_thumbnailremotepath());
  EXPECT_FALSE(content.pb()->has_thumbnailsecretkey());
  EXPECT_FALSE(content.pb()->has_thumbnaildisplayname());

  // Other texts follow the opposite rule: an empty remote path stays on the wire as 3a 00, field 7
  // with length 0, after 08 02 for the VIDEO type.
  content.setRemotePath("");
  EXPECT_TRUE(content.pb()->has_remotepath());
  EXPECT_EQ(content.remotePath(), "");
  EXPECT_EQ(wireHex(content), "08 02 3a 00");
}

// The wire fields are signed 32-bit, so values from 2147483648 up turn negative there: 3000000000
// - 4294967296 = -1294967296. The getters convert back and return the original number, while the
// dump prints the signed one.
TEST(MessageBodyContentTest, UnsignedLengthsPassBitForBitThroughTheSignedWire) {
  MessageBodyContent content(MessageBodyContent::VOICE);
  content.setFileLength(4294967295u);
  content.setDuration(3000000000u);
  content.setThumbnailFileLength(2147483648u);
  EXPECT_EQ(content.fileLength(), 4294967295u);
  EXPECT_EQ(content.duration(), 3000000000u);
  EXPECT_EQ(content.thumbnailFileLength(), 2147483648u);
  EXPECT_EQ(content.pb()->filelength(), -1);
  EXPECT_EQ(content.toString(),
            "{ contenttype : VOICE, filelength : -1, duration : -1294967296, "
            "thumbnailfilelength : -2147483648 }");
}

// Masking belongs to the dump alone; the getters must still return the real keys.
TEST(MessageBodyContentTest, SecretsNeverShowInTheDump) {
  MessageBodyContent content(MessageBodyContent::IMAGE);
  content.setSecretKey("s3cr3t-main");
  content.setThumbnailSecretKey("s3cr3t-thumb");
  const std::string dump = content.toString();
  EXPECT_EQ(dump, "{ contenttype : IMAGE, secretkey : ***, thumbnailsecretkey : *** }");
  EXPECT_EQ(dump.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(content.secretKey(), "s3cr3t-main");
  EXPECT_EQ(content.thumbnailSecretKey(), "s3cr3t-thumb");
}

// The setters run in a different order from the expected text, so the dump cannot depend on the
// order of the calls.
TEST(MessageBodyContentTest, DumpOfAnImageInFieldOrder) {
  MessageBodyContent content(MessageBodyContent::IMAGE);
  content.setThumbnailSize({64, 48.5});
  content.setSize({640, 480});
  content.setFileLength(1024);
  content.setSecretKey("k");
  content.setRemotePath("https://files/a");
  content.setDisplayName("a.png");
  content.setThumbnailDisplayName("t.png");
  EXPECT_EQ(content.toString(),
            "{ contenttype : IMAGE, displayname : a.png, remotepath : https://files/a, "
            "secretkey : ***, filelength : 1024, size : { width : 640, height : 480 }, "
            "thumbnaildisplayname : t.png, thumbnailsize : { width : 64, height : 48.5 } }");
}

TEST(MessageBodyContentTest, DumpOfALocation) {
  MessageBodyContent content(MessageBodyContent::LOCATION);
  content.setLatitude(39.9042);
  // The dump prints six significant digits, which cuts -116.4074 to -116.407 while 39.9042 fits
  // whole. Only the text is rounded; the getter returns the full latitude.
  content.setLongitude(-116.4074);
  content.setAddress("Here, there");
  EXPECT_EQ(content.latitude(), 39.9042);
  EXPECT_EQ(content.toString(),
            "{ contenttype : LOCATION, latitude : 39.9042, longitude : -116.407, "
            "address : Here, there }");
}

TEST(MessageBodyContentTest, CommandParametersPrintAsAnArrayOfEntries) {
  MessageBodyContent content(MessageBodyContent::COMMAND);
  content.setAction("refresh");
  content.addCommandParam(new KeyValue("a", std::string("1")));
  // A null entry is skipped on both sides, so the object list and the wire list keep the same
  // length and order.
  content.addCommandParam(nullptr);
  content.addCommandParam(new KeyValue("b", std::string("2")));
  ASSERT_EQ(content.commandParams().size(), 2u);
  EXPECT_EQ(content.pb()->params_size(), 2);
  EXPECT_EQ(content.toString(),
            "{ contenttype : COMMAND, action : refresh, params : [ { key : a, type : 7, "
            "value : 1 }, { key : b, type : 7, value : 2 } ] }");
}

// Custom extensions follow the same rules as command parameters: null is skipped, and entries
// print as key, type and value.
TEST(MessageBodyContentTest, CustomEventAndExtensions) {
  MessageBodyContent content(MessageBodyContent::CUSTOM);
  content.setEvent("gift");
  content.addCustomExt(new KeyValue("n", std::string("3")));
  content.addCustomExt(nullptr);
  EXPECT_EQ(content.event(), "gift");
  EXPECT_EQ(content.toString(),
            "{ contenttype : CUSTOM, event : gift, customexts : [ { key : n, type : 7, "
            "value : 3 } ] }");
}

TEST(MessageBodyContentTest, ParameterChangedAfterAddingStaysOffTheWire) {
  MessageBodyContent content(MessageBodyContent::COMMAND);
  auto* param = new KeyValue("a", std::string("before"));
  content.addCommandParam(param);
  // Adding copied the entry into the wire message, so this later change reaches the object, and
  // the dump that reads it, but not what is sent. An entry has to be complete before it is added.
  param->pb()->set_string_value("after");

  EXPECT_EQ(content.commandParams()[0]->value<std::string>(), "after");
  EXPECT_NE(content.toString().find("value : after"), std::string::npos);
  EXPECT_EQ(content.pb()->params(0).string_value(), "before");
}

TEST(MessageBodyContentTest, WrapsACopyOfAWireContentWithItsEntries) {
  pb::MessageBody_Content wire;
  wire.set_type(pb::MessageBody_Content::CUSTOM);
  for (const char* key : {"x", "y", "z"}) {
    pb::KeyValue* kv = wire.add_customexts();
    kv->set_key(key);
    kv->set_type(pb::KeyValue::STRING);
    kv->set_string_value(std::string(key) + "!");
  }
  wire.add_params()->set_key("p");
  MessageBodyContent content(wire);
  // Emptying the source shows that the content works on its own copy, entries included.
  wire.Clear();

  ASSERT_EQ(content.customExts().size(), 3u);
  EXPECT_EQ(content.customExts()[0]->key(), "x");
  EXPECT_EQ(content.customExts()[1]->key(), "y");
  EXPECT_EQ(content.customExts()[2]->value<std::string>(), "z!");
  ASSERT_EQ(content.commandParams().size(), 1u);
  EXPECT_EQ(content.commandParams()[0]->key(), "p");
  EXPECT_EQ(content.type(), MessageBodyContent::CUSTOM);
}

TEST(MessageBodyContentTest, ContentWithoutTypeReportsMinusOne) {
  // The braces matter: with parentheses, C++ would read this line as the declaration of a
  // function.
  MessageBodyContent content{pb::MessageBody_Content()};
  EXPECT_EQ(content.type(), -1);
  EXPECT_EQ(content.toString(), "{  }");

  content.setText("hi");
  EXPECT_EQ(content.toString(), "{ text : hi }");
}

// The rule that both sides must be above zero sits in the setter. A received size is kept as it
// came, with the missing height read as 0.
TEST(MessageBodyContentTest, ReceivedSizeWithOneSideReadsAsItIs) {
  pb::MessageBody_Content wire;
  wire.mutable_size()->set_width(10);
  MessageBodyContent content(wire);
  EXPECT_EQ(content.size().width, 10);
  EXPECT_EQ(content.size().height, 0);
  EXPECT_EQ(content.toString(), "{ size : { width : 10, height : 0 } }");
}

TEST(MessageBodyContentTest, CloneIsIndependent) {
  MessageBodyContent content(MessageBodyContent::TEXT);
  content.setText("hi");
  // The copy belongs to the caller, and later changes to the content must not reach it.
  std::unique_ptr<pb::MessageBody_Content> clone(content.clone());
  content.setText("changed");
  EXPECT_EQ(clone->text(), "hi");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
