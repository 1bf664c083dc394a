/*
 * Checks the Provision node, which carries login settings and credentials to the server and reads
 * back the answer. Requests are filled through the setters, then compared as wire bytes or as the
 * printed dump. Answers are built with the generated pb::Provision or written as hex, then parsed
 * by the constructor, so the wrapper is not tested only against itself. The dump has to mask
 * secrets, while the serialized bytes carry them until clearCredentials() is called.
 */
#include <gtest/gtest.h>

#include <string>

#include "Hex.h"
#include "Provision.h"

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

// Masking and removal are proved by searching output for these texts, so none of them may occur in
// an unmasked field filled below.
const char* const kPassword = "s3cret-pass";
const char* const kToken = "$t$YWMtTOKEN";
const char* const kServerKey = "-----BEGIN PUBLIC KEY-----MIIBIjAN";

// The request as the session manager and the chat client fill it for a login.
void fillRequest(Provision& request) {
  // Each field set here appears in the exact dump that DumpMasksEverySecret expects, so a field
  // added here must be added there too.
  request.setOsType(Provision::OS_TYPE_2);
  request.setVersion("3.2.0");
  request.setCompressType(Provision::COMPRESS_ZLIB);
  request.setEncryptType(ENCRYPT_AES_128);
  request.setEncryptKey(kServerKey);
  request.setDeviceUuid("uuid-1");
  request.setIsManualLogin(true);
  request.setDeviceName("desk");
  request.setResource("mobile");
  request.setPassword(kPassword);
  request.setAuth(kToken);
  request.setAppId("app");
}

// A server answer with a verdict, a key and the resource it assigned.
std::string answerBytes(pb::Status_ErrorCode code) {
  pb::Provision wire;
  wire.mutable_status()->set_error_code(code);
  wire.set_encrypt_key(kServerKey);
  wire.set_resource("r1");
  wire.add_compress_type(pb::Provision_CompressType_COMPRESS_ZLIB);
  return wire.SerializeAsString();
}

TEST(ProvisionTest, DefaultNodeIsEmpty) {
  Provision node;
  EXPECT_TRUE(node.isValid());
  EXPECT_EQ(node.status(), nullptr);
  EXPECT_EQ(node.serialize2String(), "");
  EXPECT_EQ(node.toString(), "{  }");
  // The getters fall back to defaults, so they cannot tell an unset field from one set to zero.
  EXPECT_EQ(node.compressType(), Provision::COMPRESS_NONE);
  EXPECT_EQ(node.encryptType(), ENCRYPT_NONE);
  EXPECT_EQ(node.osType(), Provision::OS_TYPE_0);
  EXPECT_FALSE(node.isManualLogin());
}

TEST(ProvisionTest, CompressionAndEncryptionBytes) {
  Provision node;
  node.setCompressType(Provision::COMPRESS_ZLIB);
  node.setEncryptType(ENCRYPT_AES_128);
  // A tag byte is the field number times 8 plus the wire type: 0x28 is field 5 and 0x30 is field
  // 6, both varints, here holding 1.
  EXPECT_EQ(toHex(node.serialize2String()), "28 01 30 01");

  node.setVersion("v");
  node.setAppId("a");
  // In field-number order with the others: version (2) before, app_id (15) after.
  EXPECT_EQ(toHex(node.serialize2String()), "12 01 76 28 01 30 01 7a 01 61");
}

TEST(ProvisionTest, SettingAListTwiceLeavesOneElement) {
  Provision node;
  node.setCompressType(Provision::COMPRESS_ZLIB);
  node.setCompressType(Provision::COMPRESS_ZLIB);
  // The wire field is repeated, so the setter has to replace the list; appending would leave two
  // elements.
  ASSERT_EQ(node.pb()->compress_type_size(), 1);
  EXPECT_EQ(node.compressType(), Provision::COMPRESS_ZLIB);
  node.setEncryptType(ENCRYPT_AES_128);
  node.setEncryptType(ENCRYPT_NONE);
  ASSERT_EQ(node.pb()->encrypt_type_size(), 1);
  EXPECT_EQ(node.encryptType(), ENCRYPT_NONE);
  // An explicit ENCRYPT_NONE is still sent, as 30 00, whereas an untouched node writes nothing.
  EXPECT_EQ(toHex(node.serialize2String()), "28 01 30 00");
}

TEST(ProvisionTest, DumpMasksEverySecret) {
  Provision request;
  fillRequest(request);
  const std::string dump = request.toString();
  EXPECT_EQ(dump,
            "{ os_type : 2, version : 3.2.0, compress_type : [ COMPRESS_ZLIB ], "
            "encrypt_type : [ 1 ], encrypt_key : ***, device_uuid : uuid-1, "
            "is_manual_login : true, device_name : desk, resource : mobile, password : ***, "
            "auth : ***, appId : app }");
  // Fragments are searched for as well, so a mask that hid only part of the token or key would
  // fail.
  for (const char* secret : {kPassword, kToken, kServerKey, "YWMtTOKEN", "BEGIN"}) {
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
  }
  // The secrets themselves still travel.
  pb::Provision sent;
  ASSERT_TRUE(sent.ParseFromString(request.serialize2String()));
  EXPECT_EQ(sent.password(), kPassword);
  EXPECT_EQ(sent.auth(), kToken);
}

TEST(ProvisionTest, PasswordPrintsMaskedWhenSetEvenEmpty) {
  // Masking follows presence, not content: an empty password that was set prints ***, one never
  // set prints no entry.
  Provision node;
  node.setPassword("");
  EXPECT_EQ(node.toString(), "{ password : *** }");
  Provision untouched;
  untouched.setResource("r");
  EXPECT_EQ(untouched.toString(), "{ resource : r }");
}

TEST(ProvisionTest, ClearCredentialsRemovesPasswordAndTokenOnly) {
  Provision request;
  fillRequest(request);
  request.clearCredentials();
  // The fields must be absent, not just empty, or the dump would still list them.
  EXPECT_FALSE(request.pb()->has_password());
  EXPECT_FALSE(request.pb()->has_auth());
  EXPECT_EQ(request.auth(), "");
  const std::string bytes = request.serialize2String();
  EXPECT_EQ(bytes.find(kPassword), std::string::npos);
  EXPECT_EQ(bytes.find(kToken), std::string::npos);
  // What the session manager filled once stays for the next login.
  EXPECT_EQ(request.appId(), "app");
  EXPECT_EQ(request.resource(), "mobile");
  EXPECT_EQ(request.compressType(), Provision::COMPRESS_ZLIB);
  EXPECT_EQ(request.toString().find("password"), std::string::npos);
}

TEST(ProvisionTest, AnswerWithStatusAndKey) {
  Provision answer(answerBytes(pb::Status_ErrorCode_ENCRYPT_ENABLE));
  EXPECT_TRUE(answer.isValid());
  ASSERT_NE(answer.status(), nullptr);
  EXPECT_EQ(answer.status()->statusCode(), 17);
  EXPECT_EQ(answer.encryptKey(), kServerKey);
  EXPECT_EQ(answer.resource(), "r1");
  EXPECT_EQ(answer.compressType(), Provision::COMPRESS_ZLIB);
  EXPECT_EQ(answer.toString(),
            "{ compress_type : [ COMPRESS_ZLIB ], encrypt_key : ***, "
            "status : { error_code : 17 }, resource : r1 }");
}

TEST(ProvisionTest, AnswerWithoutStatusHasNone) {
  pb::Provision wire;
  wire.set_resource("r1");
  Provision answer(wire.SerializeAsString());
  EXPECT_EQ(answer.status(), nullptr);
  EXPECT_EQ(answer.resource(), "r1");
}

TEST(ProvisionTest, PackedCompressionListReadsAsUnpacked) {
  // Tag 0x2a is field 5 in length-delimited form, followed by 2 bytes, 01 and 00. compressType()
  // reports the first element, while the dump lists both.
  Provision answer(fromHex("2a 02 01 00"));
  ASSERT_TRUE(answer.isValid());
  ASSERT_EQ(answer.pb()->compress_type_size(), 2);
  EXPECT_EQ(answer.compressType(), Provision::COMPRESS_ZLIB);
  EXPECT_EQ(answer.toString(), "{ compress_type : [ COMPRESS_ZLIB, COMPRESS_NONE ] }");
}

TEST(ProvisionTest, TruncatedAnswerIsAParseFailureWithNoFields) {
  const std::string whole = answerBytes(pb::Status_ErrorCode_OK);
  // Cut inside the resource, the last field: the key and the status before it were read,
  // yet none of it may count.
  const std::string cut = whole.substr(0, whole.find("r1") + 1);
  // The resource still announces two bytes but only its "r" is left, so parsing fails.
  Provision answer(cut);
  EXPECT_FALSE(answer.isValid());
  EXPECT_EQ(answer.status(), nullptr);
  EXPECT_EQ(answer.encryptKey(), "");
  EXPECT_EQ(answer.serialize2String(), "");
  EXPECT_EQ(answer.toString(), "{  }");
}

TEST(ProvisionTest, ZeroBytesAreAnEmptyAnswer) {
  // Empty input is a valid message with nothing set; isValid() is what separates it from a failed
  // parse.
  Provision answer("");
  EXPECT_TRUE(answer.isValid());
  EXPECT_EQ(answer.status(), nullptr);
}

TEST(ProvisionTest, OsKindOutsideTheEnumerationIsIgnored) {
  Provision node;
  node.setOsType(Provision::OS_TYPE_16);
  EXPECT_EQ(node.osType(), Provision::OS_TYPE_16);
  // A refused value leaves the earlier one in place instead of resetting it.
  node.setOsType(static_cast<Provision::OsType>(7));
  EXPECT_EQ(node.osType(), Provision::OS_TYPE_16);
  node.setEncryptType(static_cast<EncryptType>(3));
  node.setCompressType(static_cast<Provision::CompressType>(2));
  // Only field 1 with value 16 (0x10) is written: the refused encryption and compression values
  // must add no list element.
  EXPECT_EQ(toHex(node.serialize2String()), "08 10");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
