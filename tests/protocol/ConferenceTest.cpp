/*
 * Checks how a conference body is written, read back and dumped as text, and how the message
 * around it holds and copies that body. The body cases compare exact wire bytes in hex, so a
 * changed field number or default shows up at once. Parsing replaces the whole content, including
 * the route flag a new body starts with, while the getters supply defaults for absent fields. The
 * message cases separate a null body from an empty one and require a copy to have a body of its
 * own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Conference.h"
#include "Hex.h"

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

TEST(ConferenceBodyTest, DefaultBodyCarriesRouteFlagOne) {
  ConferenceBody body;
  // 0x78 is 15 * 8 + 0: field 15 as a varint, here with the value 1.
  EXPECT_EQ(toHex(body.serialize2String()), "78 01");
  EXPECT_EQ(body.toString(), "{ route_flag : 1 }");
  EXPECT_EQ(ConferenceBody(ConferenceBody::ANSWER).operation(), ConferenceBody::ANSWER);
}

TEST(ConferenceBodyTest, TypeStoresOnlyVideo) {
  ConferenceBody body;
  // The values 0, -4 and 2 leave the field unset, so the getter gives -1 and the wire bytes stay
  // the same; 1 is stored.
  body.setType(0);
  EXPECT_EQ(body.type(), -1);
  body.setType(-4);
  body.setType(2);
  EXPECT_EQ(body.type(), -1);
  EXPECT_EQ(toHex(body.serialize2String()), "78 01");
  body.setType(1);
  EXPECT_EQ(body.type(), 1);
  EXPECT_EQ(toHex(body.serialize2String()), "20 01 78 01");
}

TEST(ConferenceBodyTest, EmptyPayloadReadsTheNodeDefaults) {
  ConferenceBody body;
  ASSERT_TRUE(body.parseFromString(""));
  // The parse removed the flag set by the constructor. The next line still reads 1 because the
  // getter falls back to it.
  EXPECT_FALSE(body.pb()->has_route_flag());
  EXPECT_EQ(body.routeFlag(), 1);
  EXPECT_TRUE(body.isDirect());
  EXPECT_EQ(body.operation(), -1);
  EXPECT_EQ(body.type(), -1);
  EXPECT_EQ(body.errorCode(), 0);
  EXPECT_EQ(body.identity(), ConferenceBody::CALLER);
  EXPECT_EQ(body.endReason(), ConferenceBody::HANGUP);
  EXPECT_EQ(body.controlType(), ConferenceBody::PAUSE_VOICE);
  EXPECT_EQ(body.toString(), "{  }");
}

TEST(ConferenceBodyTest, NegativeErrorCodeReadsBack) {
  pb::ConferenceBody wire;
  wire.mutable_status()->set_error_code(-3);
  ConferenceBody body;
  ASSERT_TRUE(body.parseFromString(wire.SerializeAsString()));
  EXPECT_EQ(body.errorCode(), -3);
  EXPECT_EQ(body.toString(), "{ status : { error_code : -3 } }");
}

TEST(ConferenceBodyTest, DumpFollowsItsOwnOrder) {
  ConferenceBody body(ConferenceBody::TERMINATE);
  body.setSessionId("s1");
  body.setConferenceId("c1");
  body.setType(1);
  body.setPeerName("p");
  body.setNetwork("wifi");
  body.setVersion("v2");
  body.setRouteKey("k");
  body.setIdentity(ConferenceBody::CALLEE);
  body.setDuration("61");
  body.setContent("sdp");
  body.setEndReason(ConferenceBody::BUSY);
  body.setIsDirect(false);
  body.setControlType(ConferenceBody::RESUME_VIDEO);
  // The route flag comes from the constructor; this test never sets it.
  EXPECT_EQ(body.toString(),
            "{ session_id : s1, operation : TERMINATE, conference_id : c1, type : VIDEO, "
            "peer_name : p, network : wifi, version : v2, route_flag : 1, route_key : k, "
            "identity : CALLEE, duration : 61, content : sdp, end_reason : BUSY, "
            "is_direct : false, control_type : RESUME_VIDEO }");
  EXPECT_FALSE(body.isDirect());
  EXPECT_EQ(body.routeKey(), "k");
  EXPECT_EQ(body.duration(), "61");
}

TEST(ConferenceBodyTest, UnknownEnumerationValueReadsAbsentAndIsKept) {
  ConferenceBody body;
  // 10 03 is field 2 with 3, ANSWER. 20 02 is field 4 with 2, which is no known type, so the
  // getter reports it absent while the bytes survive serializing.
  ASSERT_TRUE(body.parseFromString(fromHex("10 03 20 02")));
  EXPECT_EQ(body.operation(), ConferenceBody::ANSWER);
  EXPECT_EQ(body.type(), -1);
  EXPECT_EQ(toHex(body.serialize2String()), "10 03 20 02");
}

TEST(ConferenceBodyTest, FailedParseLeavesTheBodyAsItWas) {
  ConferenceBody body(ConferenceBody::JOIN);
  body.setSessionId("s1");
  const std::string before = body.serialize2String();
  // 0a 09 announces nine bytes for field 1 but two follow, so the parse fails and the earlier
  // session id must remain.
  EXPECT_FALSE(body.parseFromString(fromHex("0a 09 61 62")));
  EXPECT_EQ(body.serialize2String(), before);
  EXPECT_EQ(body.sessionId(), "s1");
}

TEST(ConferenceTest, OutgoingWithoutBodyAndItsCopy) {
  Conference call(JID("peer"), nullptr);
  EXPECT_EQ(call.nameSpace(), 4);
  EXPECT_EQ(call.to().userName(), "peer");
  EXPECT_FALSE(call.pb()->has_payload());
  // The copy has to keep the null body and not turn it into an empty payload.
  Conference copy(call);
  EXPECT_EQ(copy.conferenceBody(), nullptr);
  EXPECT_EQ(copy.metaId(), call.metaId());
  EXPECT_FALSE(copy.pb()->has_payload());
}

TEST(ConferenceTest, ReceivedWithoutPayloadHasAnEmptyBodyAndSoHasItsCopy) {
  pb::Meta wire;
  wire.set_ns(pb::Meta_NameSpace_CONFERENCE);
  Conference received(wire);
  // Unlike an outgoing message built with nullptr, a received one gets a body object even when no
  // payload came.
  ASSERT_NE(received.conferenceBody(), nullptr);
  EXPECT_EQ(received.conferenceBody()->operation(), -1);
  Conference copy(received);
  ASSERT_NE(copy.conferenceBody(), nullptr);
  EXPECT_NE(copy.conferenceBody(), received.conferenceBody());
}

TEST(ConferenceTest, CopyHasItsOwnBody) {
  Conference call(JID("peer"), new ConferenceBody(ConferenceBody::ANSWER));
  Conference copy(call);
  ASSERT_NE(copy.conferenceBody(), nullptr);
  EXPECT_NE(copy.conferenceBody(), call.conferenceBody());
  EXPECT_EQ(copy.conferenceBody()->operation(), ConferenceBody::ANSWER);
  EXPECT_EQ(copy.payload(), call.payload());
  // Changing the original after the copy shows whether the two share state.
  call.conferenceBody()->setOperation(ConferenceBody::TERMINATE);
  EXPECT_EQ(copy.conferenceBody()->operation(), ConferenceBody::ANSWER);
  EXPECT_EQ(copy.toString(), "{ id : " + std::to_string(call.metaId()) +
                                 ", to : peer, ns : CONFERENCE, payload : { operation : ANSWER, "
                                 "route_flag : 1 } }");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
