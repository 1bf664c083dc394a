/*
 * Checks how MUCMeta ties a MUCBody to the payload bytes of the meta around it. A received meta
 * has its payload parsed into a body, and an outgoing one serializes the body it is given, so body
 * and payload must agree after construction and after each setBody.
 */
#include <gtest/gtest.h>

#include <string>

#include "MUCMeta.h"

namespace quorvex {
namespace protocol {
namespace {

TEST(MUCMetaTest, EmptyPayloadGivesABodyWithoutOperation) {
  pb::Meta wire;
  wire.set_ns(pb::Meta_NameSpace_MUC);
  MUCMeta meta(wire);
  ASSERT_NE(meta.body(), nullptr);
  EXPECT_EQ(meta.body()->operation(), -1);
  EXPECT_EQ(meta.payloadToString(), "{  }");
}

TEST(MUCMetaTest, OutgoingJoin) {
  auto* body = new MUCBody(JID("g1"));
  body->setOperation(MUCBody::JOIN);
  const JID room("g1", "key", "conference.quorvex.im", "");
  MUCMeta meta(room, body);
  EXPECT_EQ(meta.nameSpace(), 2);
  EXPECT_NE(meta.metaId(), 0u);
  EXPECT_EQ(meta.to().bare(), "key_g1@conference.quorvex.im");
  EXPECT_FALSE(meta.pb()->has_from());
  EXPECT_EQ(meta.payload(), body->serialize2String());
  EXPECT_EQ(meta.toString(), "{ id : " + std::to_string(meta.metaId()) +
                                 ", to : key_g1@conference.quorvex.im, ns : MUC, "
                                 "payload : { muc_id : g1, operation : JOIN } }");
}

// The bodies are handed over as raw pointers that the test never deletes. Passing null must take
// away the payload field as well, or the meta would still send the last body.
TEST(MUCMetaTest, SecondBodyReplacesTheFirstAndNullRemovesIt) {
  auto* first = new MUCBody(JID("g1"));
  first->setOperation(MUCBody::JOIN);
  MUCMeta meta(JID("g1"), first);
  auto* second = new MUCBody(JID("g1"));
  second->setOperation(MUCBody::LEAVE);
  meta.setBody(second);
  EXPECT_EQ(meta.body(), second);
  EXPECT_EQ(meta.payload(), second->serialize2String());
  meta.setBody(nullptr);
  EXPECT_EQ(meta.body(), nullptr);
  EXPECT_FALSE(meta.pb()->has_payload());
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
