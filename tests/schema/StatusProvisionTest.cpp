// The server's verdict, redirect lists and the login message, on the wire.
#include "SchemaTestUtil.h"
#include "msync.pb.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex {
namespace {

using test::parseHex;
using test::reserialisedHex;
using test::wireHex;

// Tag 12 is field 2, the reason, and field 1 is absent. The getter then falls back to the declared
// default, so OK here is an assumption of the schema and only has_error_code() tells it from a
// sent OK.
TEST(StatusWire, ReasonWithoutCodeMeansOk) {
  pb::Status status;
  ASSERT_TRUE(parseHex("12 03 62 61 64", status));
  EXPECT_FALSE(status.has_error_code());
  EXPECT_EQ(status.error_code(), pb::Status::OK);
  EXPECT_EQ(status.reason(), "bad");
}

// 08 19 is code 25, which the enum lacks. The proto2 parser moves it to the unknown fields, so the
// getter gives the default. Unknown fields are written after the known ones, which is why 08 19
// ends up behind the reason.
TEST(StatusWire, UndeclaredCodeIsKeptAndWrittenBack) {
  pb::Status status;
  ASSERT_TRUE(parseHex("08 19 12 01 78", status));
  EXPECT_FALSE(status.has_error_code());
  EXPECT_EQ(status.error_code(), 0);
  EXPECT_EQ(wireHex(status), "12 01 78 08 19");
}

// Each 1a opens one entry with its own length. The first holds host "a" and port d2 09, that is 82
// + 9 * 128 = 1234; the second lacks a port and the third a host, and neither borrows from its
// neighbours.
TEST(StatusWire, RedirectListKeepsOrderAndPartialEntries) {
  const char* input = "08 05 1a 06 0a 01 61 10 d2 09 1a 03 0a 01 62 1a 02 10 50";
  pb::Status status;
  ASSERT_TRUE(parseHex(input, status));
  EXPECT_EQ(status.error_code(), pb::Status::REDIRECT);
  ASSERT_EQ(status.redirect_info_size(), 3);
  EXPECT_EQ(status.redirect_info(0).host(), "a");
  EXPECT_EQ(status.redirect_info(0).port(), 1234u);
  EXPECT_EQ(status.redirect_info(1).host(), "b");
  EXPECT_FALSE(status.redirect_info(1).has_port());
  EXPECT_EQ(status.redirect_info(1).port(), 0u);
  EXPECT_FALSE(status.redirect_info(2).has_host());
  EXPECT_EQ(status.redirect_info(2).host(), "");
  EXPECT_EQ(status.redirect_info(2).port(), 80u);
  EXPECT_EQ(wireHex(status), input);
}

// 70000 is 112 + 34 * 128 + 4 * 16384, hence f0 a2 04. The schema sets no port range, so code that
// narrows the value to 16 bits would get 4464 and must check first.
TEST(StatusWire, PortAboveSixteenBitsIsCarried) {
  pb::RedirectInfo info;
  info.set_port(70000);
  EXPECT_EQ(wireHex(info), "10 f0 a2 04");
  EXPECT_EQ(reserialisedHex<pb::RedirectInfo>("10 f0 a2 04"), "10 f0 a2 04");
}

TEST(StatusWire, EmptyStatusIsNoBytes) {
  EXPECT_EQ(wireHex(pb::Status()), "");
  EXPECT_EQ(wireHex(pb::Status::default_instance()), "");
}

TEST(ProvisionWire, EmptyProvisionReadsAnEmptyStatus) {
  pb::Provision provision;
  EXPECT_EQ(wireHex(provision), "");
  // An empty string is a valid message, so parsing succeeds without setting a field.
  ASSERT_TRUE(parseHex("", provision));
  EXPECT_FALSE(provision.has_status());
  EXPECT_FALSE(provision.status().has_error_code());
  // Reading an absent submessage allocates nothing: the getter returns the shared default
  // instance, which the address comparison proves.
  EXPECT_EQ(&provision.status(), &pb::Status::default_instance());
}

TEST(ProvisionWire, OneCompressionAndOneEncryptionAmongTheOtherFields) {
  pb::Provision provision;
  provision.set_password("p");
  provision.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  provision.add_compress_type(pb::Provision::COMPRESS_ZLIB);
  provision.set_version("4");
  // Bytes follow field numbers, not the order of the setters: version (2), compression (5),
  // encryption (6), password (11).
  EXPECT_EQ(wireHex(provision), "12 01 34 28 01 30 01 5a 01 70");

  provision.Clear();
  provision.add_compress_type(pb::Provision::COMPRESS_ZLIB);
  provision.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  EXPECT_EQ(wireHex(provision), "28 01 30 01");
}

// 2a and 32 are fields 5 and 6 as length-delimited runs. The parser accepts this packed form too,
// but writing gives one tag per element, so the bytes change while the lists stay equal.
TEST(ProvisionWire, PackedListsParseToTheSameLists) {
  EXPECT_EQ(reserialisedHex<pb::Provision>("2a 01 01 32 01 01"), "28 01 30 01");
  EXPECT_EQ(reserialisedHex<pb::Provision>("2a 02 00 01"), "28 00 28 01");

  pb::Provision packed;
  ASSERT_TRUE(parseHex("2a 01 01 32 01 01", packed));
  ASSERT_EQ(packed.compress_type_size(), 1);
  EXPECT_EQ(packed.compress_type(0), pb::Provision::COMPRESS_ZLIB);
  ASSERT_EQ(packed.encrypt_type_size(), 1);
  EXPECT_EQ(packed.encrypt_type(0), pb::ENCRYPT_AES_128_CBC);
}

// Value 2 goes to the unknown fields and leaves no gap, so index 0 is the second element sent.
// Written back, the two swap places.
TEST(ProvisionWire, UndeclaredListElementIsNoElement) {
  pb::Provision provision;
  ASSERT_TRUE(parseHex("28 02 28 01", provision));
  ASSERT_EQ(provision.compress_type_size(), 1);
  EXPECT_EQ(provision.compress_type(0), pb::Provision::COMPRESS_ZLIB);
  EXPECT_EQ(wireHex(provision), "28 01 28 02");
}

TEST(ProvisionWire, OsTypeSixteenIsValidAndFiveIsNot) {
  pb::Provision provision;
  ASSERT_TRUE(parseHex("08 10", provision));
  EXPECT_TRUE(provision.has_os_type());
  EXPECT_EQ(static_cast<int>(provision.os_type()), 16);

  // ParseFromString clears the message first, so the 16 of the earlier parse cannot linger and
  // has_os_type() speaks for 08 05 alone.
  ASSERT_TRUE(parseHex("08 05", provision));
  EXPECT_FALSE(provision.has_os_type());
  EXPECT_EQ(wireHex(provision), "08 05");
}

TEST(ProvisionWire, LoginAnswer) {
  pb::Provision answer;
  ASSERT_TRUE(parseHex("28 01 3a 03 6b 65 79 42 02 08 11 6a 01 72", answer));
  EXPECT_EQ(answer.compress_type(0), pb::Provision::COMPRESS_ZLIB);
  EXPECT_EQ(answer.encrypt_key(), "key");
  EXPECT_EQ(answer.status().error_code(), pb::Status::ENCRYPT_ENABLE);
  EXPECT_EQ(answer.resource(), "r");
}

// The token travels in auth (field 14), and no password (field 11) is written.
TEST(ProvisionWire, LoginRequestByToken) {
  pb::Provision request;
  request.set_os_type(pb::Provision::OS_TYPE_2);
  request.set_version("3");
  request.set_device_uuid("u");
  request.set_is_manual_login(true);
  request.set_device_name("n");
  request.set_auth("$t$x");
  request.set_app_id("i");
  EXPECT_EQ(wireHex(request),
            "08 02 12 01 33 4a 01 75 50 01 62 01 6e 72 04 24 74 24 78 7a 01 69");
}

}  // namespace
}  // namespace quorvex
