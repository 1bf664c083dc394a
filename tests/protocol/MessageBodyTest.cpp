/*
 * Checks that a chat body keeps two views in step: the protobuf message that goes on the wire, and
 * the content and extension nodes that callers read. Bodies are compared as exact hex bytes, as a
 * text dump and after being parsed back. Adding an item copies its current state into the protobuf
 * message, so a later edit of the node shows in the dump but not in the bytes. Parsing replaces
 * the whole state or, on bad input, leaves it as it was. The nested group acknowledgement settings
 * get the same checks on a smaller scale.
 */
#include "MessageBody.h"

#include "Hex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

JID alice() { return JID("a"); }
JID bob() { return JID("b"); }

// Returns a bare pointer that the tests hand to a body and do not delete themselves. A test may
// keep it to reach the node inside the body afterwards.
MessageBodyContent* textContent(const std::string& text) {
  auto* content = new MessageBodyContent(MessageBodyContent::TEXT);
  content->setText(text);
  return content;
}

// A content of each type filled the way the chat manager fills it when it sends.
MessageBodyContent* filledContent(MessageBodyContent::ContentType type) {
  auto* content = new MessageBodyContent(type);
  // There is no default case: a type not listed comes back with no fields set, so it would pass
  // the round trip almost untested until a case is added here.
  switch (type) {
    case MessageBodyContent::TEXT:
      content->setText("hello, world");
      break;
    case MessageBodyContent::IMAGE:
      content->setDisplayName("a.png");
      content->setRemotePath("https://files/a");
      content->setSecretKey("sk");
      content->setFileLength(4096);
      content->setSize({640, 480});
      content->setThumbnailDisplayName("t.png");
      content->setThumbnailSize({64, 48});
      break;
    case MessageBodyContent::VIDEO:
      content->setDisplayName("v.mp4");
      content->setRemotePath("https://files/v");
      content->setSecretKey("sk");
      // The largest unsigned 32-bit value, so a signed or narrower copy on the way would change
      // the dump.
      content->setFileLength(4294967295u);
      content->setThumbnailRemotePath("https://files/vt");
      content->setThumbnailSecretKey("tsk");
      content->setDuration(12);
      content->setSize({1920, 1080});
      break;
    case MessageBodyContent::LOCATION:
      content->setLatitude(-33.8688);
      content->setLongitude(151.2093);
      content->setAddress("Sydney");
      break;
    case MessageBodyContent::VOICE:
      content->setDisplayName("v.amr");
      content->setRemotePath("https://files/s");
      content->setSecretKey("sk");
      content->setFileLength(100);
      content->setDuration(3);
      break;
    case MessageBodyContent::FILE:
      content->setDisplayName("f.pdf");
      content->setRemotePath("https://files/f");
      content->setSecretKey("sk");
      // An explicit zero, to exercise a field that is set to its default value.
      content->setFileLength(0);
      break;
    case MessageBodyContent::COMMAND:
      content->setAction("sync");
      content->addCommandParam(new KeyValue("p1", std::string("v1")));
      content->addCommandParam(new KeyValue("p2", std::string("")));
      break;
    case MessageBodyContent::CUSTOM:
      content->setEvent("gift");
      content->addCustomExt(new KeyValue("n", std::string("3")));
      break;
  }
  return content;
}

// Read by tag: 08 01 is the type, 12 and 1a are the two addresses, each a 3-byte message holding a
// 1-byte name, and 22 06 opens the content. Inside it 08 00 is the type TEXT, written although it
// is zero, and 12 02 68 69 is the text.
TEST(MessageBodyTest, TextBodyBytes) {
  MessageBody body(MessageBody::CHAT, alice(), bob(), textContent("hi"));
  EXPECT_EQ(toHex(body.serialize2String()),
            "08 01 12 03 12 01 61 1a 03 12 01 62 22 06 08 00 12 02 68 69");
}

// A null content adds no item rather than an empty one: the bytes end after the second address,
// with no 22 tag.
TEST(MessageBodyTest, BodyWithoutContentHoldsOnlyTypeAndAddresses) {
  MessageBody body(MessageBody::CHAT, alice(), bob(), nullptr);
  EXPECT_TRUE(body.contents().empty());
  EXPECT_EQ(toHex(body.serialize2String()), "08 01 12 03 12 01 61 1a 03 12 01 62");
}

// Zero stands for no identifier, so the field stays unset and reads back as 0. The largest 64-bit
// value takes ten varint bytes after tag 30, nine times ff and a final 01, so a loss of the upper
// bits would show in both the bytes and the dump.
TEST(MessageBodyTest, AcknowledgementCarriesANonZeroMessageIdOnly) {
  MessageBody recall(MessageBody::RECALL, alice(), bob(), 0ULL);
  EXPECT_FALSE(recall.pb()->has_ack_message_id());
  EXPECT_EQ(recall.messageId(), 0u);

  MessageBody ack(MessageBody::READ_ACK, alice(), bob(), 18446744073709551615ULL);
  EXPECT_EQ(ack.messageId(), 18446744073709551615ULL);
  EXPECT_EQ(toHex(ack.serialize2String()),
            "08 04 12 03 12 01 61 1a 03 12 01 62 30 ff ff ff ff ff ff ff ff ff 01");
  EXPECT_EQ(ack.toString(),
            "{ chattype : READ_ACK, from : a, to : b, ack_message_id : 18446744073709551615 }");
}

// The constructor copies the content's fields into the protobuf message when it takes the node.
// Setting the text afterwards changes the node alone: contents() and toString() give the new text
// while the bytes, parsed by a second body, still give the old one. A content must therefore be
// complete before it is added.
TEST(MessageBodyTest, ContentChangedAfterAddingIsNotSerialised) {
  MessageBodyContent* content = textContent("before");
  MessageBody body(MessageBody::CHAT, alice(), bob(), content);
  content->setText("after");

  EXPECT_EQ(body.contents()[0]->text(), "after");
  EXPECT_NE(body.toString().find("text : after"), std::string::npos);
  MessageBody parsed;
  ASSERT_TRUE(parsed.parseFromString(body.serialize2String()));
  EXPECT_EQ(parsed.contents()[0]->text(), "before");
}

// Extensions follow the same snapshot rule as contents: the node reads 2 while the protobuf copy
// stays at 1. A null extension is ignored, which is why the list has one item after two calls.
TEST(MessageBodyTest, ExtensionChangedAfterAddingIsNotSerialised) {
  MessageBody body(MessageBody::CHAT);
  auto* kv = new KeyValue("k", 1);
  body.addExt(kv);
  body.addExt(nullptr);
  kv->pb()->set_varint_value(2);
  ASSERT_EQ(body.exts().size(), 1u);
  EXPECT_EQ(body.exts()[0]->value<int>(), 2);
  EXPECT_EQ(body.pb()->ext(0).varint_value(), 1);
}

// An unset flag also reads as false, so presence has to be checked apart from the value. 3a 02
// opens the two-byte settings message and 08 00 is the flag. Without these bytes a receiver could
// not tell an explicit false from a body that says nothing.
TEST(MessageBodyTest, GroupAckFalseIsWrittenOnTheWire) {
  MessageBody body(MessageBody::GROUPCHAT);
  body.setIsNeedGroupAck(false);
  EXPECT_FALSE(body.isNeedGroupAck());
  EXPECT_EQ(toHex(body.serialize2String()), "08 02 3a 02 08 00");

  pb::MessageBody wire;
  ASSERT_TRUE(wire.ParseFromString(body.serialize2String()));
  ASSERT_TRUE(wire.has_msg_config());
  EXPECT_TRUE(wire.msg_config().has_allow_group_ack());
  EXPECT_FALSE(wire.msg_config().allow_group_ack());
  EXPECT_EQ(body.toString(), "{ chattype : GROUPCHAT, msg_config : { allow_group_ack : false } }");
}

// The second call has to overwrite the existing settings. A second msg_config entry or a stale
// false, in the bytes or in the dump, would fail here.
TEST(MessageBodyTest, SettingGroupAckTwiceKeepsTheLastValue) {
  MessageBody body(MessageBody::GROUPCHAT);
  body.setIsNeedGroupAck(false);
  body.setIsNeedGroupAck(true);
  EXPECT_TRUE(body.isNeedGroupAck());
  EXPECT_EQ(toHex(body.serialize2String()), "08 02 3a 02 08 01");
  EXPECT_EQ(body.toString(), "{ chattype : GROUPCHAT, msg_config : { allow_group_ack : true } }");
}

// Seven types print by name. CONVERSATION_ACK prints as its number 7, so giving it a name changes
// this expected dump. A default-built body has no type: type() gives -1 and the dump holds just
// the two spaces between the braces.
TEST(MessageBodyTest, ChatTypeNames) {
  const struct {
    MessageBody::Type type;
    const char* dump;
  } cases[] = {
      {MessageBody::NORMAL, "{ chattype : NORMAL }"},
      {MessageBody::CHAT, "{ chattype : CHAT }"},
      {MessageBody::GROUPCHAT, "{ chattype : GROUPCHAT }"},
      {MessageBody::CHATROOM, "{ chattype : CHATROOM }"},
      {MessageBody::READ_ACK, "{ chattype : READ_ACK }"},
      {MessageBody::DELIVER_ACK, "{ chattype : DELIVER_ACK }"},
      {MessageBody::RECALL, "{ chattype : RECALL }"},
      {MessageBody::CONVERSATION_ACK, "{ chattype : 7 }"},
  };
  for (const auto& c : cases) {
    MessageBody body(c.type);
    EXPECT_EQ(body.type(), c.type);
    EXPECT_EQ(body.toString(), c.dump);
  }
  EXPECT_EQ(MessageBody().type(), -1);
  EXPECT_EQ(MessageBody().toString(), "{  }");
}

// Fixes the property order and the address form. The JID arguments a, k, d, r print as k_a@d/r,
// and an empty fourth argument drops the slash as well, giving k_b@d.
TEST(MessageBodyTest, FullDump) {
  MessageBody body(MessageBody::CHAT, JID("a", "k", "d", "r"), JID("b", "k", "d", ""),
                   textContent("hi"));
  body.addExt(new KeyValue("e", std::string("v")));
  body.setIsNeedGroupAck(true);
  EXPECT_EQ(body.toString(),
            "{ chattype : CHAT, from : k_a@d/r, to : k_b@d, contents : [ { contenttype : TEXT, "
            "text : hi } ], exts : [ { key : e, type : 7, value : v } ], "
            "msg_config : { allow_group_ack : true } }");
}

// An empty string counts as set, so the property is listed with nothing after its separator, hence
// the two spaces before the brace.
TEST(MessageBodyTest, EmptyAckContentIsPresent) {
  MessageBody body(MessageBody::READ_ACK);
  body.setAckContent("");
  EXPECT_TRUE(body.pb()->has_ack_content());
  EXPECT_EQ(body.ackContent(), "");
  EXPECT_EQ(body.toString(), "{ chattype : READ_ACK, ack_content :  }");
}

// Compares three routes to the same body: built by setters, parsed from bytes, and wrapped around
// an existing protobuf message. Equal dumps show that the nodes are rebuilt with the same fields,
// and equal bytes that a parsed body can be sent on without loss.
TEST(MessageBodyTest, BuiltSerialisedAndParsedGivesTheSameDump) {
  // Relies on the content types being consecutive from TEXT to CUSTOM. A type numbered after
  // CUSTOM needs a new upper bound.
  for (int type = MessageBodyContent::TEXT; type <= MessageBodyContent::CUSTOM; ++type) {
    SCOPED_TRACE(type);
    MessageBody sent(MessageBody::GROUPCHAT, JID("a", "k", "d", "r"), JID("g", "k", "d", ""),
                     filledContent(static_cast<MessageBodyContent::ContentType>(type)));
    sent.addExt(new KeyValue("flag", true));
    // 0.5 is exact in binary, so its text cannot differ through rounding.
    sent.addExt(new KeyValue("ratio", 0.5f));
    sent.setIsNeedGroupAck(true);
    const std::string bytes = sent.serialize2String();

    MessageBody received;
    ASSERT_TRUE(received.parseFromString(bytes));
    EXPECT_EQ(received.toString(), sent.toString());
    EXPECT_EQ(received.serialize2String(), bytes);
    ASSERT_EQ(received.contents().size(), 1u);
    EXPECT_EQ(received.contents()[0]->type(), type);

    MessageBody wrapped(*sent.pb());
    EXPECT_EQ(wrapped.toString(), sent.toString());
  }
}

// The wire message is filled directly and its contents get no type. The dump then leaves
// contenttype out instead of showing a default.
TEST(MessageBodyTest, ParsedBodyKeepsWireOrder) {
  pb::MessageBody wire;
  wire.set_type(pb::MessageBody::CHAT);
  wire.add_contents()->set_text("1");
  wire.add_contents()->set_text("2");
  for (const char* key : {"x", "y", "z"}) wire.add_ext()->set_key(key);

  MessageBody body;
  ASSERT_TRUE(body.parseFromString(wire.SerializeAsString()));
  ASSERT_EQ(body.contents().size(), 2u);
  ASSERT_EQ(body.exts().size(), 3u);
  EXPECT_EQ(body.contents()[1]->text(), "2");
  EXPECT_EQ(body.exts()[2]->key(), "z");
  EXPECT_EQ(body.toString(),
            "{ chattype : CHAT, contents : [ { text : 1 }, { text : 2 } ], "
            "exts : [ { key : x }, { key : y }, { key : z } ] }");
}

// Parsing must not merge: that would append the new content to the old one and keep the extension
// and the group flag, which the new bytes lack.
TEST(MessageBodyTest, ParsingReplacesWhatTheBodyHeld) {
  MessageBody body(MessageBody::GROUPCHAT, alice(), bob(), textContent("old"));
  body.addExt(new KeyValue("old", 1));
  body.setIsNeedGroupAck(true);

  MessageBody other(MessageBody::CHAT, bob(), alice(), textContent("new"));
  ASSERT_TRUE(body.parseFromString(other.serialize2String()));
  ASSERT_EQ(body.contents().size(), 1u);
  EXPECT_EQ(body.contents()[0]->text(), "new");
  EXPECT_TRUE(body.exts().empty());
  EXPECT_FALSE(body.isNeedGroupAck());
  EXPECT_EQ(body.toString(), other.toString());
  EXPECT_EQ(body.serialize2String(), other.serialize2String());
}

// Both inputs begin with 08 02, a valid type GROUPCHAT, before they go wrong. A parse straight
// into the live message could leave that type behind, so the dump and the bytes are compared with
// those taken before the attempt.
TEST(MessageBodyTest, BytesThatAreNotABodyChangeNothing) {
  MessageBody body(MessageBody::CHAT, alice(), bob(), textContent("kept"));
  body.setIsNeedGroupAck(true);
  const std::string dump = body.toString();
  const std::string bytes = body.serialize2String();

  // A contents item announced as five bytes long with one byte after it, and a bare tag.
  for (const char* hex : {"08 02 22 05 08", "08 02 ff ff ff ff ff ff ff ff ff ff 01"}) {
    SCOPED_TRACE(hex);
    EXPECT_FALSE(body.parseFromString(fromHex(hex)));
    EXPECT_EQ(body.toString(), dump);
    EXPECT_EQ(body.serialize2String(), bytes);
  }
  // A body that held nothing must stay that way too: its type remains -1 and does not become 2.
  MessageBody empty;
  EXPECT_FALSE(empty.parseFromString(fromHex("08 02 22 05 08")));
  EXPECT_TRUE(empty.contents().empty());
  EXPECT_EQ(empty.type(), -1);
}

// Items live in two places and clearing has to empty both. The bytes then equal those of a body
// built without content, with the addresses intact.
TEST(MessageBodyTest, ClearingRemovesItemsFromTheWireAndTheNodes) {
  MessageBody body(MessageBody::CHAT, alice(), bob(), textContent("x"));
  body.addExt(new KeyValue("k", 1));
  body.clearContents();
  body.clearExts();
  EXPECT_TRUE(body.contents().empty());
  EXPECT_TRUE(body.exts().empty());
  EXPECT_EQ(toHex(body.serialize2String()), "08 01 12 03 12 01 61 1a 03 12 01 62");
}

// Changing the JID passed in, or the one returned, leaves the body as it was. An absent address
// reads as a JID whose full() is an empty string.
TEST(MessageBodyTest, AddressesAreCopiesBothWays) {
  JID from("a", "k", "d", "r");
  MessageBody body(MessageBody::CHAT, from, bob(), nullptr);
  from.setUserName("changed");
  JID read = body.from();
  read.setUserName("changed too");
  EXPECT_EQ(body.from().full(), "k_a@d/r");
  EXPECT_EQ(body.to().userName(), "b");
  EXPECT_EQ(MessageBody().from().full(), "");
}

// clone() returns a new protobuf message that the caller must delete, hence the unique_ptr.
TEST(MessageBodyTest, CloneIsIndependent) {
  MessageBody body(MessageBody::CHAT, alice(), bob(), textContent("x"));
  std::unique_ptr<pb::MessageBody> clone(body.clone());
  body.clearContents();
  EXPECT_EQ(clone->contents_size(), 1);
}

// Unset and false read alike through allowGroupAck(), but an unset flag gives no bytes and no dump
// entry.
TEST(MessageConfigTest, ParseSerialiseAndDump) {
  MessageConfig config;
  EXPECT_FALSE(config.allowGroupAck());
  EXPECT_EQ(config.toString(), "{  }");
  EXPECT_EQ(config.serialize2String(), "");

  config.setAllowGroupAck(true);
  EXPECT_EQ(toHex(config.serialize2String()), "08 01");
  EXPECT_EQ(config.toString(), "{ allow_group_ack : true }");

  MessageConfig parsed;
  ASSERT_TRUE(parsed.parseFromString(config.serialize2String()));
  EXPECT_TRUE(parsed.allowGroupAck());
  // 0a 05 announces five bytes and supplies none, so the parse fails and the earlier true stays.
  // An empty string is a valid message with no fields: it succeeds and clears the flag.
  EXPECT_FALSE(parsed.parseFromString(fromHex("0a 05")));
  EXPECT_TRUE(parsed.allowGroupAck());
  ASSERT_TRUE(parsed.parseFromString(""));
  EXPECT_FALSE(parsed.pb()->has_allow_group_ack());

  std::unique_ptr<pb::MessageBody_MessageConfig> clone(config.clone());
  config.setAllowGroupAck(false);
  EXPECT_TRUE(clone->allow_group_ack());
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
