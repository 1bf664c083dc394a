// The frame envelope on the wire.
#include "SchemaTestUtil.h"
#include "msync.pb.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex {
namespace {

using test::parseHex;
using test::reserialisedHex;
using test::wireHex;

// Copies the repeated field into plain ints so that a test can compare it with a brace list in one
// expectation and see the elements when it fails.
std::vector<int> encryptTypes(const pb::MSync& envelope) {
  std::vector<int> types;
  for (int i = 0; i < envelope.encrypt_type_size(); ++i) types.push_back(envelope.encrypt_type(i));
  return types;
}

// Four two-byte records: version, command, payload and encrypt type. Three of them hold zero or
// nothing and are written all the same because they were set.
TEST(EnvelopeWire, KeepAlivePingIsEightBytes) {
  pb::MSync ping;
  ping.set_version(pb::MSync::MSYNC_V1);
  ping.set_command(pb::MSync::UNREAD);
  ping.set_payload("");
  ping.add_encrypt_type(pb::ENCRYPT_NONE);
  EXPECT_EQ(wireHex(ping), "08 00 40 01 4a 00 58 00");
}

// The setters run in a scrambled order on purpose; the output order comes from the field numbers
// alone.
TEST(EnvelopeWire, LoginEnvelopeIsWrittenInFieldNumberOrder) {
  pb::MSync login;
  login.set_encrypt_key("k");
  login.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  login.set_payload("p");
  login.set_command(pb::MSync::PROVISION);
  login.set_compress_algorimth(0);
  login.set_auth("t");
  pb::JID* guid = new pb::JID;
  guid->set_app_key("a");
  guid->set_name("b");
  // The envelope takes ownership of guid here and deletes it, so the test must not.
  login.set_allocated_guid(guid);
  login.set_version(pb::MSync::MSYNC_V1);
  EXPECT_EQ(wireHex(login),
            "08 00 12 06 0a 01 61 12 01 62 1a 01 74 20 00 40 03 4a 01 70 58 01 62 01 6b");
}

TEST(EnvelopeWire, FieldsTheClientNeverSetsStillHaveTheirNumbers) {
  pb::MSync envelope;
  envelope.set_crypto(5);
  envelope.set_user_agent("u");
  envelope.set_pov(7);
  envelope.set_device_id(10);
  EXPECT_EQ(wireHex(envelope), "28 05 32 01 75 38 07 50 0a");
}

// Present but empty differs from absent: the payload is there with no bytes, while the version
// only reads as MSYNC_V1 because that is its default.
TEST(EnvelopeWire, ProvisionAnswerWithEmptyPayload) {
  pb::MSync envelope;
  ASSERT_TRUE(parseHex("40 03 4a 00", envelope));
  EXPECT_TRUE(envelope.has_command());
  EXPECT_EQ(envelope.command(), pb::MSync::PROVISION);
  EXPECT_TRUE(envelope.has_payload());
  EXPECT_EQ(envelope.payload(), "");
  EXPECT_FALSE(envelope.has_version());
  EXPECT_EQ(envelope.version(), pb::MSync::MSYNC_V1);
  EXPECT_EQ(envelope.encrypt_type_size(), 0);
  EXPECT_EQ(&envelope.guid(), &pb::JID::default_instance());
}

// A caller that looks at command() alone would take the undeclared 4 for SYNC; has_command() shows
// the difference.
TEST(EnvelopeWire, UndeclaredCommandAndVersionAreUnknownData) {
  pb::MSync envelope;
  ASSERT_TRUE(parseHex("40 04 08 02 4a 00", envelope));
  EXPECT_FALSE(envelope.has_command());
  EXPECT_EQ(envelope.command(), pb::MSync::SYNC);
  EXPECT_FALSE(envelope.has_version());
  EXPECT_EQ(wireHex(envelope), "4a 00 40 04 08 02");
}

TEST(EnvelopeWire, EncryptTypeIsWrittenOneTagPerElement) {
  pb::MSync envelope;
  envelope.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  envelope.add_encrypt_type(pb::ENCRYPT_AES_256_CBC);
  EXPECT_EQ(wireHex(envelope), "58 01 58 02");
}

// 5a is field 11 as a length-delimited run of two varints. The parser takes this form as well as
// 58 per element, but the writer uses only the latter.
TEST(EnvelopeWire, PackedEncryptTypeIsAcceptedAndWrittenBackUnpacked) {
  pb::MSync envelope;
  ASSERT_TRUE(parseHex("5a 02 01 02", envelope));
  EXPECT_EQ(encryptTypes(envelope), (std::vector<int>{1, 2}));
  EXPECT_EQ(wireHex(envelope), "58 01 58 02");
}

TEST(EnvelopeWire, UndeclaredEncryptTypeGivesNoElement) {
  pb::MSync unpacked;
  ASSERT_TRUE(parseHex("58 05", unpacked));
  EXPECT_EQ(unpacked.encrypt_type_size(), 0);
  // Unlike in the packed case below, the undeclared 5 is kept here and written back.
  EXPECT_EQ(wireHex(unpacked), "58 05");

  // From a packed run only the declared numbers become elements; whether the runtime
  // keeps the others as unknown data is its own affair, since no received envelope is
  // ever sent on again.
  pb::MSync packed;
  ASSERT_TRUE(parseHex("5a 03 01 05 00", packed));
  EXPECT_EQ(encryptTypes(packed), (std::vector<int>{1, 0}));
}

// Presence, not the value, decides what is written; clearing the field is what removes it from the
// output.
TEST(EnvelopeWire, CompressionSetToZeroIsStillWritten) {
  pb::MSync envelope;
  envelope.set_compress_algorimth(0);
  EXPECT_EQ(wireHex(envelope), "20 00");
  envelope.clear_compress_algorimth();
  EXPECT_EQ(wireHex(envelope), "");
}

// Neither sorted nor grouped: 2, 0, 1 must come back as 2, 0, 1.
TEST(EnvelopeWire, EncryptTypeElementsKeepTheirOrderThroughParsing) {
  EXPECT_EQ(reserialisedHex<pb::MSync>("58 02 58 00 58 01"), "58 02 58 00 58 01");
}

}  // namespace
}  // namespace quorvex
