// What every typed meta does alike: which received items get a body, and what an outgoing
// item without a body carries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Conference.h"
#include "Hex.h"
#include "MUCMeta.h"
#include "Message.h"
#include "RosterMeta.h"

namespace quorvex {
namespace protocol {
namespace {

// A length-delimited field that announces five bytes and holds two: no body of any kind.
const std::string kBrokenPayload = test::fromHex("0a 05 61 62");

// The metas name their body accessors differently and take different constructor arguments. Each
// traits type hides this behind body() and outgoing(), so that one test text fits all four kinds.
struct ChatTraits {
  using MetaType = Message;
  using BodyType = MessageBody;
  static constexpr pb::Meta_NameSpace kOwn = pb::Meta_NameSpace_CHAT;
  // A real namespace that belongs to another kind, used to show that the namespace decides and not
  // the payload.
  static constexpr pb::Meta_NameSpace kOther = pb::Meta_NameSpace_ROSTER;
  static BodyType* body(const MetaType& meta) { return meta.messageBody(); }
  // Returns a new meta that the caller must free; the tests put it in a unique_ptr. A null body is
  // allowed.
  static MetaType* outgoing(BodyType* body) { return new Message(JID("bob"), body, 0); }
};

struct MucTraits {
  using MetaType = MUCMeta;
  using BodyType = MUCBody;
  static constexpr pb::Meta_NameSpace kOwn = pb::Meta_NameSpace_MUC;
  static constexpr pb::Meta_NameSpace kOther = pb::Meta_NameSpace_CHAT;
  static BodyType* body(const MetaType& meta) { return meta.body(); }
  static MetaType* outgoing(BodyType* body) { return new MUCMeta(JID("g1"), body); }
};

struct RosterTraits {
  using MetaType = RosterMeta;
  using BodyType = RosterBody;
  static constexpr pb::Meta_NameSpace kOwn = pb::Meta_NameSpace_ROSTER;
  static constexpr pb::Meta_NameSpace kOther = pb::Meta_NameSpace_CHAT;
  static BodyType* body(const MetaType& meta) { return meta.rosterBody(); }
  // The roster meta takes a list of users instead of one recipient, and it adds them to the body
  // it is given. The body therefore differs after this call from what was passed in.
  static MetaType* outgoing(BodyType* body) {
    return new RosterMeta(std::vector<JID>{JID("u1")}, body);
  }
};

struct ConferenceTraits {
  using MetaType = Conference;
  using BodyType = ConferenceBody;
  static constexpr pb::Meta_NameSpace kOwn = pb::Meta_NameSpace_CONFERENCE;
  static constexpr pb::Meta_NameSpace kOther = pb::Meta_NameSpace_MUC;
  static BodyType* body(const MetaType& meta) { return meta.conferenceBody(); }
  static MetaType* outgoing(BodyType* body) { return new Conference(JID("peer"), body); }
};

// The members are static helpers in a base class that depends on the type parameter, so the tests
// have to reach them through TestFixture:: and cannot use the bare names.
template <class Traits>
class TypedMetaTest : public ::testing::Test {
 protected:
  using MetaType = typename Traits::MetaType;
  using BodyType = typename Traits::BodyType;

  // The payload comes as a pointer so that null can mean an absent field. The identifier 0x4242 is
  // fixed to let a test check that it is kept.
  static pb::Meta received(pb::Meta_NameSpace ns, const std::string* payload) {
    pb::Meta wire;
    wire.set_id(0x4242);
    wire.set_ns(ns);
    if (payload) wire.set_payload(*payload);
    return wire;
  }

  // The serialisation of a default body of the meta's kind: valid for every namespace.
  static std::string validPayload() { return BodyType().serialize2String(); }
};

using AllTypedMetas = ::testing::Types<ChatTraits, MucTraits, RosterTraits, ConferenceTraits>;
// Runs every test below once for each traits type. A new typed meta joins by writing its traits
// and adding them to the list above.
TYPED_TEST_SUITE(TypedMetaTest, AllTypedMetas);

// An absent payload is not an error: the meta gets a default body, so a null body is left to mean
// a wrong namespace or a payload that failed to parse.
TYPED_TEST(TypedMetaTest, OwnNamespaceWithoutPayloadHasAnEmptyBody) {
  typename TypeParam::MetaType meta(TestFixture::received(TypeParam::kOwn, nullptr));
  EXPECT_NE(TypeParam::body(meta), nullptr);
  EXPECT_EQ(meta.metaId(), 0x4242u);
}

// Serializing the parsed body again must give the same bytes, which shows that nothing was added
// or lost on the way in.
TYPED_TEST(TypedMetaTest, OwnNamespaceWithValidPayloadHasABody) {
  const std::string payload = TestFixture::validPayload();
  typename TypeParam::MetaType meta(TestFixture::received(TypeParam::kOwn, &payload));
  ASSERT_NE(TypeParam::body(meta), nullptr);
  EXPECT_EQ(TypeParam::body(meta)->serialize2String(), payload);
}

// The failed parse costs only the body. The raw bytes stay in the meta, so it can still be stored
// or passed on unchanged, and the text form of the payload is empty.
TYPED_TEST(TypedMetaTest, BrokenPayloadGivesNoBodyAndStaysUntouched) {
  typename TypeParam::MetaType meta(TestFixture::received(TypeParam::kOwn, &kBrokenPayload));
  EXPECT_EQ(TypeParam::body(meta), nullptr);
  EXPECT_EQ(meta.payload(), kBrokenPayload);
  EXPECT_EQ(meta.payloadToString(), "");
}

// The payload would parse, so a body here could only come from ignoring the namespace. An absent
// namespace must not fall back to the meta's own kind either.
TYPED_TEST(TypedMetaTest, OtherNamespaceGivesNoBodyEvenWithAValidPayload) {
  const std::string payload = TestFixture::validPayload();
  typename TypeParam::MetaType meta(TestFixture::received(TypeParam::kOther, &payload));
  EXPECT_EQ(TypeParam::body(meta), nullptr);
  EXPECT_EQ(meta.payload(), payload);

  pb::Meta withoutNamespace;
  withoutNamespace.set_payload(payload);
  EXPECT_EQ(TypeParam::body(typename TypeParam::MetaType(withoutNamespace)), nullptr);
}

// The envelope is complete without a body: the namespace is set and an identifier generated. The
// sender is left absent, and the dump has no payload property at all instead of an empty one.
TYPED_TEST(TypedMetaTest, OutgoingWithoutBodyHasNoPayload) {
  std::unique_ptr<typename TypeParam::MetaType> meta(TypeParam::outgoing(nullptr));
  EXPECT_EQ(meta->nameSpace(), TypeParam::kOwn);
  EXPECT_NE(meta->metaId(), 0u);
  EXPECT_FALSE(meta->pb()->has_payload());
  EXPECT_FALSE(meta->pb()->has_from());
  EXPECT_EQ(meta->payloadToString(), "");
  EXPECT_EQ(meta->toString().find("payload"), std::string::npos);
}

// The same pointer comes back, so the meta holds the given body and not a copy, and the test must
// not delete it. The bytes are compared with the body as it stands after construction, because the
// roster meta has by then added its user to it.
TYPED_TEST(TypedMetaTest, OutgoingPayloadIsTheBodyAsItWasGiven) {
  auto* body = new typename TypeParam::BodyType;
  std::unique_ptr<typename TypeParam::MetaType> meta(TypeParam::outgoing(body));
  EXPECT_EQ(TypeParam::body(*meta), body);
  EXPECT_EQ(meta->payload(), body->serialize2String());
  EXPECT_EQ(meta->payloadToString(), body->toString());
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
