/*
 * Checks the envelope that carries the typed bodies: its identifier, addresses, namespace, route
 * type and raw payload, and the dump made from them. Outgoing items start from a namespace and get
 * an identifier, while received ones wrap a protobuf message and give fallback values for what it
 * lacks. For the dump, the namespace selects the body class that decodes the payload, so the tests
 * feed in bytes made by those classes and compare the text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Hex.h"
#include "MUCBody.h"
#include "MessageBody.h"
#include "Meta.h"
#include "RosterBody.h"
#include "StatisticsBody.h"

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;

// Outgoing items are built by the typed metas only; this one opens the door for tests.
class OutgoingMeta : public Meta {
 public:
  explicit OutgoingMeta(NameSpace ns) : Meta(ns) {}
};

pb::Meta wireMeta(pb::Meta_NameSpace ns, const std::string& payload) {
  pb::Meta wire;
  wire.set_id(7);
  wire.set_ns(ns);
  wire.set_payload(payload);
  return wire;
}

// A new item sets two fields, the identifier and the namespace. The others must stay unset, or
// they would take up bytes and show in the dump as real values.
TEST(MetaTest, OutgoingItemDumpsIdAndNamespace) {
  OutgoingMeta meta(Meta::CHAT);
  EXPECT_EQ(meta.nameSpace(), Meta::CHAT);
  EXPECT_NE(meta.metaId(), 0u);
  EXPECT_EQ(meta.toString(), "{ id : " + std::to_string(meta.metaId()) + ", ns : CHAT }");
  EXPECT_FALSE(meta.pb()->has_from());
  EXPECT_FALSE(meta.pb()->has_to());
  EXPECT_FALSE(meta.pb()->has_timestamp());
  EXPECT_FALSE(meta.pb()->has_payload());
  EXPECT_FALSE(meta.pb()->has_routetype());
}

TEST(MetaTest, NamespacesDumpByName) {
  const struct {
    Meta::NameSpace ns;
    const char* name;
  } cases[] = {{Meta::STATISTIC, "STATISTIC"},
               {Meta::CHAT, "CHAT"},
               {Meta::MUC, "MUC"},
               {Meta::ROSTER, "ROSTER"},
               {Meta::CONFERENCE, "CONFERENCE"}};
  for (const auto& c : cases) {
    OutgoingMeta meta(c.ns);
    EXPECT_EQ(meta.nameSpace(), c.ns);
    EXPECT_EQ(meta.toString(),
              "{ id : " + std::to_string(meta.metaId()) + ", ns : " + c.name + " }");
  }
}

// An absent route type falls back to ROUTE_NORMAL, so a caller cannot tell it from a normal one
// through routeType(). The dump does tell them apart, as it leaves unset fields out.
TEST(MetaTest, EmptyReceivedItemReadsAbsentValues) {
  Meta meta{pb::Meta()};
  EXPECT_EQ(meta.nameSpace(), -1);
  EXPECT_EQ(meta.metaId(), 0u);
  EXPECT_EQ(meta.from().full(), "");
  EXPECT_EQ(meta.to().full(), "");
  EXPECT_EQ(meta.timestamp(), 0u);
  EXPECT_EQ(meta.payload(), "");
  EXPECT_EQ(meta.routeType(), Meta::ROUTE_NORMAL);
  EXPECT_EQ(meta.payloadToString(), "");
  EXPECT_EQ(meta.toString(), "{  }");
}

TEST(MetaTest, NumbersTheSchemaDoesNotKnowReadAsAbsent) {
  // 28 and 38 are the varint tags of fields 5 and 7. The parse succeeds because protobuf keeps
  // enum numbers it does not know among the unknown fields, leaving ns and routetype unset.
  pb::Meta wire;
  // ns 9 and routetype 5.
  ASSERT_TRUE(wire.ParseFromString(fromHex("28 09 38 05")));
  Meta meta(wire);
  EXPECT_EQ(meta.nameSpace(), -1);
  EXPECT_EQ(meta.routeType(), Meta::ROUTE_NORMAL);
}

TEST(MetaTest, ImposedIdentifierReachesTheWire) {
  OutgoingMeta meta(Meta::ROSTER);
  meta.setMetaId(123456789012345ULL);
  EXPECT_EQ(meta.metaId(), 123456789012345ULL);
  pb::Meta back;
  ASSERT_TRUE(back.ParseFromString(meta.serialize2String()));
  EXPECT_EQ(back.id(), 123456789012345ULL);
}

// Clearing unsets the field, which differs from setting an empty payload: that one is still listed
// in the dump, as the next test but one shows.
TEST(MetaTest, ClearedPayloadLeavesTheDump) {
  OutgoingMeta meta(Meta::CONFERENCE);
  meta.setPayload("x");
  EXPECT_NE(meta.toString().find("payload"), std::string::npos);
  meta.clearPayload();
  EXPECT_FALSE(meta.pb()->has_payload());
  EXPECT_EQ(meta.payload(), "");
  EXPECT_EQ(meta.toString().find("payload"), std::string::npos);
}

// The fields are set in another order than the expected one, to show that the dump has a fixed
// order of its own. The route type prints as a number, unlike the namespace.
TEST(MetaTest, EveryFieldInDumpOrder) {
  pb::Meta wire;
  wire.set_routetype(pb::Meta_RouteType_ROUTE_ONLINE);
  wire.set_payload("");
  wire.set_ns(pb::Meta_NameSpace_CONFERENCE);
  wire.set_timestamp(1700000000123ULL);
  wire.mutable_to()->set_name("g1");
  wire.mutable_from()->set_name("u1");
  wire.mutable_from()->set_domain("d");
  wire.set_id(18446744073709551615ULL);
  Meta meta(wire);
  // The property is "routeType", although the wire field is "routetype".
  EXPECT_EQ(meta.toString(),
            "{ id : 18446744073709551615, from : u1@d, to : g1, timestamp : 1700000000123, "
            "ns : CONFERENCE, payload : , routeType : 1 }");
}

// The second setFrom() replaces the whole first address. Route type 4 is not accepted, so that
// call has no effect and the value from the call before it stays.
TEST(MetaTest, AddressesAndRouteType) {
  OutgoingMeta meta(Meta::CHAT);
  meta.setFrom(JID("a"));
  meta.setFrom(JID("b", "k", "d", "r"));
  meta.setTo(JID("c"));
  meta.setRouteType(Meta::ROUTE_ONLINE_ONLY);
  meta.setRouteType(static_cast<Meta::RouteType>(4));
  EXPECT_EQ(meta.from().full(), "k_b@d/r");
  EXPECT_EQ(meta.to().full(), "c");
  EXPECT_EQ(meta.routeType(), Meta::ROUTE_ONLINE_ONLY);
}

// The caller owns the copy. 1 works as the changed identifier because generated ones start above
// 255, so the copy cannot hold it by chance.
TEST(MetaTest, CloneIsIndependentOfTheNode) {
  OutgoingMeta meta(Meta::MUC);
  meta.setPayload("p");
  std::unique_ptr<pb::Meta> copy(meta.clone());
  meta.setPayload("changed");
  meta.setMetaId(1);
  EXPECT_EQ(copy->payload(), "p");
  EXPECT_NE(copy->id(), 1u);
}

// 08 02 is well-formed protobuf, so the empty result comes from the namespace having no body to
// decode into. A payload that fails to parse prints as a pair of braces instead.
TEST(MetaTest, ConferencePayloadIsNotDecoded) {
  pb::Meta wire = wireMeta(pb::Meta_NameSpace_CONFERENCE, fromHex("08 02"));
  Meta meta(wire);
  EXPECT_EQ(meta.payloadToString(), "");
}

// A wrong choice of body class would give other property names, so comparing the dumps also checks
// the mapping from namespace to class.
TEST(MetaTest, PayloadDecodesIntoTheBodyOfItsNamespace) {
  StatisticsBody statistics;
  statistics.setOperation(StatisticsBody::USER_REMOVED);
  RosterBody roster;
  roster.setOperation(RosterBody::ADD);
  roster.setBiDirection(true);
  MUCBody muc(JID("g1"), MUCBody::JOIN, JID("u1"), nullptr, "");
  MessageBody chat(MessageBody::CHAT, JID("u1"), JID("u2"),
                   new MessageBodyContent(MessageBodyContent::TEXT));

  const struct {
    pb::Meta_NameSpace ns;
    std::string payload;
    std::string dump;
  } cases[] = {
      {pb::Meta_NameSpace_STATISTIC, statistics.serialize2String(), "{ operation : 1 }"},
      {pb::Meta_NameSpace_ROSTER, roster.serialize2String(),
       "{ operation : ADD, bi_direction : 1 }"},
      {pb::Meta_NameSpace_MUC, muc.serialize2String(),
       "{ muc_id : g1, operation : JOIN, from : u1 }"},
      {pb::Meta_NameSpace_CHAT, chat.serialize2String(), chat.toString()},
  };
  for (const auto& c : cases) {
    Meta meta(wireMeta(c.ns, c.payload));
    EXPECT_EQ(meta.payloadToString(), c.dump) << c.ns;
    // Keeps the part of the dump before the payload, such as the id 7 and the namespace name, so
    // that the next check covers just how the payload is joined on.
    const std::string ns = meta.toString().substr(0, meta.toString().find(", payload"));
    EXPECT_EQ(meta.toString(), ns + ", payload : " + c.dump + " }") << c.ns;
  }
}

// The key is present in the payload bytes, so it has to be masked when they are decoded for the
// dump. The second check shows that the property is still listed, as ***, and was not dropped.
TEST(MetaTest, ChatPayloadDumpHidesAttachmentSecrets) {
  auto* image = new MessageBodyContent(MessageBodyContent::IMAGE);
  image->setSecretKey("s3cr3t-key");
  MessageBody chat(MessageBody::CHAT, JID("u1"), JID("u2"), image);
  Meta meta(wireMeta(pb::Meta_NameSpace_CHAT, chat.serialize2String()));
  const std::string dump = meta.toString();
  EXPECT_EQ(dump.find("s3cr3t-key"), std::string::npos) << dump;
  EXPECT_NE(dump.find("***"), std::string::npos) << dump;
}

// 22 09 announces nine bytes that do not follow. The valid 08 02 before it must not show up
// either, so the dump has no properties.
TEST(MetaTest, PayloadThatDoesNotParsePrintsAsAnEmptyBody) {
  Meta meta(wireMeta(pb::Meta_NameSpace_ROSTER, fromHex("08 02 22 09")));
  EXPECT_EQ(meta.payloadToString(), "{  }");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
