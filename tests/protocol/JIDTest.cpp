/*
 * Checks how a JID builds its bare and full text from four optional parts, how it tracks which
 * parts are present on the wire, and that copies share no state with their source. Presence is
 * separate from content: the constructors leave an empty part absent, while a setter marks it
 * present even with empty text. The tests look through pb() at the protobuf message to tell the
 * two apart, because the text forms are the same for both.
 */
#include "JID.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvex {
namespace protocol {
namespace {

TEST(JIDTest, TextFormsForEveryMixOfParts) {
  // The underscore appears only between a key and a user, "@" comes with the domain even when
  // nothing precedes it, and "/" needs a bare part before it: a resource "r" alone gives "r", not
  // "/r".
  const struct {
    const char* key;
    const char* user;
    const char* domain;
    const char* resource;
    const char* bare;
    const char* full;
  } cases[] = {
      {"k", "u", "d", "r", "k_u@d", "k_u@d/r"},
      {"k", "u", "d", "", "k_u@d", "k_u@d"},
      {"", "u", "d", "", "u@d", "u@d"},
      {"k", "", "d", "", "k@d", "k@d"},
      {"k", "u", "", "", "k_u", "k_u"},
      {"", "", "d", "", "@d", "@d"},
      {"", "", "", "r", "", "r"},
      {"", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // The constructor takes the user before the key, the reverse of the table's columns.
    JID jid(c.user, c.key, c.domain, c.resource);
    EXPECT_EQ(jid.bare(), c.bare) << c.full;
    EXPECT_EQ(jid.full(), c.full) << c.full;
    EXPECT_EQ(jid.toString(), c.full);
  }
}

TEST(JIDTest, EmptyNameSetsNoWireField) {
  JID jid("");
  EXPECT_FALSE(jid.pb()->has_name());
  EXPECT_FALSE(jid.pb()->has_app_key());
  EXPECT_FALSE(jid.pb()->has_domain());
  EXPECT_FALSE(jid.pb()->has_client_resource());
  EXPECT_EQ(jid.pb()->ByteSizeLong(), 0u);
  EXPECT_EQ(jid.userName(), "");
  EXPECT_EQ(jid.full(), "");
}

TEST(JIDTest, PartsConstructorLeavesEmptyPartsAbsent) {
  JID jid("u", "", "d", "");
  EXPECT_TRUE(jid.pb()->has_name());
  EXPECT_FALSE(jid.pb()->has_app_key());
  EXPECT_TRUE(jid.pb()->has_domain());
  EXPECT_FALSE(jid.pb()->has_client_resource());
  EXPECT_EQ(jid.bare(), "u@d");
}

TEST(JIDTest, SettersMarkPresentEvenWhenEmpty) {
  JID jid("u");
  jid.setDomain("");
  EXPECT_TRUE(jid.pb()->has_domain());
  EXPECT_EQ(jid.domain(), "");
  EXPECT_EQ(jid.bare(), "u");

  jid.setAppkey("k");
  jid.setUserName("v");
  jid.setDomain("d");
  jid.setClientResource("r");
  EXPECT_EQ(jid.appkey(), "k");
  EXPECT_EQ(jid.userName(), "v");
  EXPECT_EQ(jid.clientResource(), "r");
  EXPECT_EQ(jid.full(), "k_v@d/r");
}

TEST(JIDTest, WrapsACopyOfAWireJid) {
  pb::JID wire;
  wire.set_app_key("k");
  wire.set_name("u");
  JID jid(wire);
  // If the JID still referred to wire, bare() would now give "k_changed".
  wire.set_name("changed");
  EXPECT_EQ(jid.bare(), "k_u");
}

TEST(JIDTest, CopiesAreIndependentAndKeepPresence) {
  JID source("u", "k", "", "");
  // An empty but present domain does not show in bare(), so has_domain() has to prove that
  // presence was copied. The assignment target starts with all four parts, so its old resource "z"
  // must be cleared, not merged.
  source.setDomain("");
  JID copy(source);
  JID assigned("other", "x", "y", "z");
  assigned = source;
  source.setUserName("changed");

  for (const JID* jid : {&copy, &assigned}) {
    EXPECT_EQ(jid->bare(), "k_u");
    EXPECT_TRUE(jid->pb()->has_domain());
    EXPECT_FALSE(jid->pb()->has_client_resource());
  }
}

TEST(JIDTest, SelfAssignmentChangesNothing) {
  JID jid("u", "k", "d", "r");
  JID& alias = jid;
  jid = alias;
  EXPECT_EQ(jid.full(), "k_u@d/r");
}

TEST(JIDTest, CloneIsOwnedByTheCallerAndIndependent) {
  JID jid("u", "k", "d", "r");
  // The caller must delete what clone() returns, so the unique_ptr takes it at once.
  std::unique_ptr<pb::JID> clone(jid.clone());
  jid.setUserName("changed");
  EXPECT_EQ(clone->name(), "u");
  EXPECT_EQ(clone->client_resource(), "r");
}

TEST(JIDTest, WireBytesRoundTrip) {
  JID jid("u", "k", "d", "r");
  pb::JID parsed;
  ASSERT_TRUE(parsed.ParseFromString(jid.pb()->SerializeAsString()));
  EXPECT_EQ(JID(parsed).full(), "k_u@d/r");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
