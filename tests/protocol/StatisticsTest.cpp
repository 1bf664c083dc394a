/*
 * Follows statistics through the meta that carries them. An outgoing meta serializes its body
 * once, at construction, and a received one parses its payload only if the namespace is STATISTIC.
 * The accessors on the meta forward to the body and fall back to absent values when there is none,
 * so callers need no null check of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "Hex.h"
#include "Statistics.h"

namespace quorvex {
namespace protocol {
namespace {

using test::toHex;

// A null body leaves the payload field absent, which differs from a payload that is present but
// holds no fields.
pb::Meta received(pb::Meta_NameSpace ns, const pb::StatisticsBody* body) {
  pb::Meta wire;
  wire.set_id(99);
  wire.set_ns(ns);
  if (body) wire.set_payload(body->SerializeAsString());
  return wire;
}

TEST(StatisticsTest, PresenceReport) {
  auto* body = new StatisticsBody;
  body->setOperation(StatisticsBody::REPORT);
  body->setImTime(1500);
  body->setChatTime(2300);
  body->setLocation("");
  Statistics report(body);
  EXPECT_EQ(report.nameSpace(), Meta::STATISTIC);
  // The identifier is generated, so the test checks a lower bound and builds the expected dump
  // from metaId() instead of a fixed number.
  EXPECT_GE(report.metaId(), 256u);
  EXPECT_EQ(toHex(report.payload()), "08 00 28 dc 0b 30 fc 11 3a 00");

  StatisticsBody back(report.payload());
  EXPECT_EQ(back.operation(), StatisticsBody::REPORT);
  EXPECT_EQ(back.imTime(), 1500u);
  EXPECT_EQ(back.chatTime(), 2300u);
  EXPECT_TRUE(back.pb()->has_location());
  EXPECT_EQ(report.toString(), "{ id : " + std::to_string(report.metaId()) +
                                   ", ns : STATISTIC, payload : { operation : 0, im_time : 1500, "
                                   "chat_time : 2300 } }");
}

// The payload is a snapshot taken by the constructor. Setting a time on the body afterwards alters
// the body alone, so it must be complete before it is handed over.
TEST(StatisticsTest, LaterChangesToTheBodyStayOffThePayload) {
  auto* body = new StatisticsBody;
  body->setImTime(1);
  Statistics report(body);
  const std::string payload = report.payload();
  body->setImTime(2);
  EXPECT_EQ(report.payload(), payload);
}

// A null body is a valid argument. The payload text is then an empty string, not the braces that a
// body without fields would give.
TEST(StatisticsTest, WithoutBody) {
  Statistics report(nullptr);
  EXPECT_EQ(report.nameSpace(), Meta::STATISTIC);
  EXPECT_FALSE(report.pb()->has_payload());
  EXPECT_EQ(report.operation(), -1);
  EXPECT_EQ(report.getLocation(), "");
  EXPECT_EQ(report.payloadToString(), "");
}

// The order is compared with the plain number 2 to pin the value of that enumerator, and the fixed
// id 99 shows that a received meta keeps its identifier.
TEST(StatisticsTest, ReceivedOrderAndReport) {
  pb::StatisticsBody order;
  order.set_operation(pb::StatisticsBody_Operation_USER_LOGIN_ANOTHER_DEVICE);
  EXPECT_EQ(Statistics(received(pb::Meta_NameSpace_STATISTIC, &order)).operation(), 2);

  pb::StatisticsBody acks;
  acks.set_operation(pb::StatisticsBody_Operation_REPORT);
  acks.set_location("acks");
  Statistics report(received(pb::Meta_NameSpace_STATISTIC, &acks));
  EXPECT_EQ(report.operation(), StatisticsBody::REPORT);
  EXPECT_EQ(report.getLocation(), "acks");
  EXPECT_EQ(report.metaId(), 99u);
}

// The right namespace without a payload still yields a body, which is why the text is a pair of
// braces here and not an empty string.
TEST(StatisticsTest, ReceivedWithoutPayloadHasAnEmptyBody) {
  Statistics report(received(pb::Meta_NameSpace_STATISTIC, nullptr));
  EXPECT_EQ(report.operation(), -1);
  EXPECT_EQ(report.payloadToString(), "{  }");
}

// Operation 1 is readable before the cut, yet the meta reports -1. Acting on half a payload would
// mean obeying an order that did not arrive whole.
TEST(StatisticsTest, ReceivedPayloadThatDoesNotParseGivesNoOrder) {
  pb::Meta wire = received(pb::Meta_NameSpace_STATISTIC, nullptr);
  // Operation 1, then a location cut short.
  wire.set_payload(std::string("\x08\x01\x3a\x05", 4));
  Statistics report(wire);
  EXPECT_EQ(report.operation(), -1);
}

// The payload is a valid statistics body, so only the namespace can be the reason for ignoring it.
// A meta whose namespace is absent is treated like one of another kind.
TEST(StatisticsTest, OtherNamespaceHasNoBody) {
  pb::StatisticsBody order;
  order.set_operation(pb::StatisticsBody_Operation_USER_REMOVED);
  order.set_location("l");
  Statistics wrapped(received(pb::Meta_NameSpace_CHAT, &order));
  EXPECT_EQ(wrapped.operation(), -1);
  EXPECT_EQ(wrapped.getLocation(), "");
  EXPECT_EQ(wrapped.payloadToString(), "");

  pb::Meta noNamespace = received(pb::Meta_NameSpace_STATISTIC, &order);
  noNamespace.clear_ns();
  EXPECT_EQ(Statistics(noNamespace).operation(), -1);
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
