/*
 * Checks how a chat message ties its envelope to its body. Building one from a body serialises
 * that body into the payload, and building one from a received protobuf item parses the payload
 * back into a body. The payload is a snapshot, so a changed body has to be passed to
 * setMessageBody() again before the change can be sent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Hex.h"
#include "Message.h"

namespace quorvex {
namespace protocol {
namespace {

MessageBody* textBody(const std::string& text) {
  auto* content = new MessageBodyContent(MessageBodyContent::TEXT);
  content->setText(text);
  return new MessageBody(MessageBody::CHAT, JID("a"), JID("b"), content);
}

pb::Meta receivedChat(const std::string& payload) {
  pb::Meta wire;
  wire.set_id(777);
  wire.set_ns(pb::Meta_NameSpace_CHAT);
  wire.mutable_from()->set_name("a");
  wire.set_payload(payload);
  return wire;
}

// Zero asks for a generated identifier. Generated values rise by 256, so the second message is
// exactly one step after the first as long as nothing else takes an identifier in between.
TEST(MessageTest, IdentifierZeroGetsAGeneratedOne) {
  Message first(JID("b"), textBody("hi"), 0);
  Message second(JID("b"), textBody("hi"), 0);
  EXPECT_NE(first.messageId(), 0u);
  EXPECT_EQ(second.messageId(), first.messageId() + 256);
  EXPECT_EQ(first.messageId(), first.metaId());
}

TEST(MessageTest, ImposedIdentifierTravelsOnTheWire) {
  const unsigned long long id = 1234567890123ULL;
  Message message(JID("b"), textBody("hi"), id);
  EXPECT_EQ(message.messageId(), id);
  pb::Meta sent;
  ASSERT_TRUE(sent.ParseFromString(message.serialize2String()));
  EXPECT_EQ(sent.id(), id);
  EXPECT_EQ(sent.ns(), pb::Meta_NameSpace_CHAT);
  EXPECT_EQ(sent.to().name(), "b");
  // The body names a sender, but the envelope does not take it over.
  EXPECT_FALSE(sent.has_from());
  message.setMessageId(5);
  EXPECT_EQ(message.pb()->id(), 5u);
}

TEST(MessageTest, ReceivedChatDecodesItsBody) {
  std::unique_ptr<MessageBody> body(textBody("hello"));
  Message message(receivedChat(body->serialize2String()));
  ASSERT_NE(message.messageBody(), nullptr);
  ASSERT_EQ(message.messageBody()->contents().size(), 1u);
  EXPECT_EQ(message.messageBody()->contents()[0]->text(), "hello");
  EXPECT_EQ(message.messageId(), 777u);
  EXPECT_EQ(message.from().userName(), "a");
  EXPECT_EQ(message.toString(),
            "{ id : 777, from : a, ns : CHAT, payload : " + body->toString() + " }");
}

// 22 09 announces a nine-byte content and four bytes follow. The body is null instead of half
// filled while the envelope stays readable, so a caller must check messageBody() before using it.
TEST(MessageTest, BadChatPayloadGivesANullBody) {
  Message message(receivedChat(test::fromHex("22 09 08 00 12 02")));
  EXPECT_EQ(message.messageBody(), nullptr);
  EXPECT_EQ(message.messageId(), 777u);
}

TEST(MessageTest, SettingNullRemovesBodyAndPayload) {
  Message message(JID("b"), textBody("hi"), 0);
  ASSERT_TRUE(message.pb()->has_payload());
  message.setMessageBody(nullptr);
  EXPECT_EQ(message.messageBody(), nullptr);
  EXPECT_FALSE(message.pb()->has_payload());
  EXPECT_EQ(message.payloadToString(), "");
  // Nothing to remove the second time.
  message.setMessageBody(nullptr);
  EXPECT_FALSE(message.pb()->has_payload());
}

// The body is edited through the pointer that the message already holds. Setting the same pointer
// again must serialise it anew, and must not delete it as if another body were replacing it.
TEST(MessageTest, ChangesReachThePayloadOnlyWhenTheBodyIsSetAgain) {
  MessageBody* body = textBody("hi");
  Message message(JID("b"), body, 0);
  const std::string before = message.payload();
  body->setAckContent("later");
  EXPECT_EQ(message.payload(), before);
  message.setMessageBody(body);
  EXPECT_EQ(message.messageBody(), body);
  EXPECT_EQ(message.payload(), body->serialize2String());
  EXPECT_NE(message.payload(), before);
}

TEST(MessageTest, AnotherBodyReplacesTheFirst) {
  Message message(JID("b"), textBody("one"), 0);
  MessageBody* second = textBody("two");
  message.setMessageBody(second);
  EXPECT_EQ(message.messageBody(), second);
  EXPECT_EQ(message.payload(), second->serialize2String());
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
