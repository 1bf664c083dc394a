/*
 * Covers how a roster meta is addressed and how its payload follows its body. The constructor adds
 * the given users to the body and serializes it into the payload; from then on the payload changes
 * only when setRosterBody is called. Received metas go the other way, from payload bytes to a
 * body.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QVConstants.h"
#include "RosterMeta.h"

namespace quorvex {
namespace protocol {
namespace {

// The result is handed to a RosterMeta, and the tests do not delete it themselves.
RosterBody* addBody() {
  auto* body = new RosterBody;
  body->setOperation(RosterBody::ADD);
  return body;
}

// The recipients travel inside the payload, while the envelope names just the domain. That is why
// the name, application key and client resource must all be absent from the outer address.
TEST(RosterMetaTest, AddForTwoUsersIsAddressedToTheChatDomain) {
  RosterMeta meta({JID("u1"), JID("u2")}, addBody());
  EXPECT_EQ(meta.nameSpace(), Meta::ROSTER);
  EXPECT_NE(meta.rosterId(), 0u);

  const pb::JID& to = meta.pb()->to();
  EXPECT_EQ(to.domain(), DEFAULT_CHAT_DOMAIN);
  EXPECT_FALSE(to.has_name());
  EXPECT_FALSE(to.has_app_key());
  EXPECT_FALSE(to.has_client_resource());
  EXPECT_FALSE(meta.pb()->has_from());
  EXPECT_FALSE(meta.pb()->has_timestamp());
  EXPECT_FALSE(meta.pb()->has_routetype());

  RosterBody back;
  ASSERT_TRUE(back.parseFromString(meta.payload()));
  EXPECT_EQ(back.operation(), RosterBody::ADD);
  ASSERT_EQ(back.to().size(), 2u);
  EXPECT_EQ(back.to()[0].userName(), "u1");
  EXPECT_EQ(back.to()[1].userName(), "u2");
  EXPECT_EQ(back.serialize2String(), meta.payload());
}

// With no body there is nowhere to put the users, so no payload arises, yet the address is still
// filled in.
TEST(RosterMetaTest, NullBodyIgnoresTheUsers) {
  RosterMeta meta({JID("u1")}, nullptr);
  EXPECT_EQ(meta.rosterBody(), nullptr);
  EXPECT_FALSE(meta.pb()->has_payload());
  EXPECT_EQ(meta.pb()->to().domain(), DEFAULT_CHAT_DOMAIN);
}

TEST(RosterMetaTest, ReceivedEmptyPayloadIsABodyWithoutFields) {
  pb::Meta wire;
  wire.set_ns(pb::Meta_NameSpace_ROSTER);
  wire.set_payload("");
  RosterMeta meta(wire);
  ASSERT_NE(meta.rosterBody(), nullptr);
  EXPECT_EQ(meta.rosterBody()->operation(), -1);
  EXPECT_TRUE(meta.rosterBody()->to().empty());
}

TEST(RosterMetaTest, SettingNullDeletesTheBodyAndItsPayload) {
  RosterMeta meta({JID("u1")}, addBody());
  meta.setRosterBody(nullptr);
  EXPECT_EQ(meta.rosterBody(), nullptr);
  EXPECT_FALSE(meta.pb()->has_payload());
}

TEST(RosterMetaTest, UsersAddedLaterNeedTheBodySetAgain) {
  RosterBody* body = addBody();
  RosterMeta meta({JID("u1")}, body);
  const std::string before = meta.payload();
  body->addTo(JID("u2"));
  EXPECT_EQ(meta.payload(), before);
  // Passing the pointer the meta already holds is allowed and must not free the body; it only
  // serializes the body again, now with u2.
  meta.setRosterBody(body);
  RosterBody back;
  ASSERT_TRUE(back.parseFromString(meta.payload()));
  EXPECT_EQ(back.to().size(), 2u);
}

TEST(RosterMetaTest, RosterIdIsTheMetaIdentifier) {
  RosterMeta meta({}, nullptr);
  meta.setRosterId(0xABCDEF);
  EXPECT_EQ(meta.rosterId(), 0xABCDEFu);
  EXPECT_EQ(meta.pb()->id(), 0xABCDEFu);
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
