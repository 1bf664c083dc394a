/*
 * Exercises the MSync envelope from both ends. Outgoing envelopes pass through serialize2String,
 * which encrypts the payload, compresses it when that makes it shorter, and puts a four-byte
 * length in front. Received envelopes pass through readPayload, which undoes those steps in
 * reverse, inflating before decrypting. The helpers build envelopes with the raw protobuf classes
 * and take frames apart again, so the expected bytes do not depend on MSync itself. Failures are
 * told apart by the status values, by untouched output strings and by the call counters of the
 * test cipher.
 */
#include "MSync.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CompressionZlib.h"
#include "FrameBytes.h"
#include "Hex.h"
#include "ProtocolLimits.h"
#include "Provision.h"
#include "SyncUL.h"
#include "TestCipher.h"
#include "UnreadUL.h"

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

// The algorithm number that asks for zlib, held as an int because outgoing() takes one; frames
// that leave compressed carry it as 1.
constexpr int kZlib = pb::Provision_CompressType_COMPRESS_ZLIB;

// The same seed gives the same bytes on every run, since the output sequence of mt19937 is fixed
// by the C++ standard. Each character keeps the low eight bits of one generator value, so the
// result has no pattern for zlib to exploit.
std::string randomBytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// An outgoing envelope as the chat client fills one: version 0, a command, a body.
std::unique_ptr<MSync> outgoing(const std::string& body, int compress, EncryptType encrypt) {
  pb::MSync wire;
  wire.set_version(pb::MSync_Version_MSYNC_V1);
  wire.set_command(pb::MSync_Command_SYNC);
  wire.set_payload(body);
  // Set even when it is 0, so that tests can see the writer take the field out again.
  wire.set_compress_algorimth(static_cast<uint32_t>(compress));
  // The envelope goes in as serialized bytes, so MSync parses it just as it would parse a received
  // one. The encrypt type is added through the setter afterwards.
  std::unique_ptr<MSync> msync(new MSync(wire.SerializeAsString()));
  msync->setEncryptType(encrypt);
  return msync;
}

// The envelope of a frame, read the way the server reads it: the prefix by shifts must
// announce exactly the bytes that follow.
pb::MSync envelopeOf(const std::string& frame) {
  pb::MSync wire;
  EXPECT_GE(frame.size(), 4u);
  // EXPECT_GE records the failure but does not stop, and substr(4) on a shorter string would
  // throw. A frame that was refused and came back empty therefore ends here with an envelope
  // without fields.
  if (frame.size() < 4) return wire;
  const std::string envelope = frame.substr(4);
  EXPECT_EQ(frame.substr(0, 4), test::lengthPrefix(static_cast<uint32_t>(envelope.size())));
  EXPECT_TRUE(wire.ParseFromString(envelope));
  return wire;
}

// After the length 8 come four two-byte fields: version 0 (08 00), command 1 for UNREAD (40 01),
// an empty payload that is still present (4a 00) and encrypt type 0 (58 00). The zlib request
// leaves no flag, because an empty payload cannot shrink, and the 7 given to the constructor does
// not appear in the bytes.
TEST(MSyncTest, TheKeepAliveFrameIsTwelveExactBytes) {
  CompressionZlib zlib;
  TestCipher cipher;
  MSync keepAlive(UnreadUL(), 7, Provision::COMPRESS_ZLIB);
  keepAlive.setEncryptType(ENCRYPT_NONE);
  EXPECT_EQ(toHex(keepAlive.serialize2String(&zlib, &cipher)),
            "00 00 00 08 08 00 40 01 4a 00 58 00");
  EXPECT_EQ(cipher.encryptCalls, 0);
}

TEST(MSyncTest, EachConstructorWritesItsCommandAndBody) {
  Provision provision;
  provision.setResource("res");
  const SyncUL pull(JID("queue"), 300);
  const JID guid("u", "app", "d", "r");
  // One constructor call with what it must produce; identity says whether a guid and an auth token
  // were passed and so must be present.
  struct Case {
    const char* name;
    std::unique_ptr<MSync> msync;
    pb::MSync_Command command;
    std::string payload;
    bool identity;
  };
  Case cases[] = {
      {"sync", std::unique_ptr<MSync>(new MSync(pull, 9, Provision::COMPRESS_NONE)),
       pb::MSync_Command_SYNC, pull.serialize2String(), false},
      {"unread", std::unique_ptr<MSync>(new MSync(UnreadUL(), 9, Provision::COMPRESS_ZLIB)),
       pb::MSync_Command_UNREAD, "", false},
      {"unread with identity",
       std::unique_ptr<MSync>(new MSync(UnreadUL(), guid, "token", 9, Provision::COMPRESS_ZLIB)),
       pb::MSync_Command_UNREAD, "", true},
      {"provision",
       std::unique_ptr<MSync>(new MSync(provision, 9, Provision::COMPRESS_NONE)),
       pb::MSync_Command_PROVISION, provision.serialize2String(), false},
      {"provision with identity",
       std::unique_ptr<MSync>(new MSync(provision, guid, "token", 9, Provision::COMPRESS_NONE)),
       pb::MSync_Command_PROVISION, provision.serialize2String(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looks at the envelope as the constructor left it, before serialize2String has had a chance
    // to change any field.
    const pb::MSync& wire = *c.msync->pb();
    EXPECT_TRUE(wire.has_version());
    EXPECT_EQ(wire.version(), pb::MSync_Version_MSYNC_V1);
    EXPECT_EQ(wire.command(), c.command);
    EXPECT_TRUE(wire.has_payload());
    EXPECT_EQ(wire.payload(), c.payload);
    // Written also when it is 0; the writer removes it unless the payload was compressed.
    EXPECT_TRUE(wire.has_compress_algorimth());
    EXPECT_FALSE(wire.has_device_id());
    EXPECT_EQ(wire.has_guid(), c.identity);
    EXPECT_EQ(wire.has_auth(), c.identity);
    if (c.identity) {
      // The JID arguments are name, app key, domain and resource, and the text form puts the key
      // first: u, app, d, r becomes app_u@d/r.
      EXPECT_EQ(JID(wire.guid()).full(), "app_u@d/r");
      EXPECT_EQ(wire.auth(), "token");
    }
  }
}

TEST(MSyncTest, AnEmptyAuthIsNotWritten) {
  // An empty token drops only the auth field; the guid given beside it is still written.
  MSync msync(UnreadUL(), JID("u"), "", 0, Provision::COMPRESS_NONE);
  EXPECT_TRUE(msync.pb()->has_guid());
  EXPECT_FALSE(msync.pb()->has_auth());
}

TEST(MSyncTest, TheLengthPrefixIsTheEnvelopeSizeBigEndian) {
  // version, command and a four-byte payload: 10 bytes of envelope.
  MSync msync(fromHex("08 00 40 00 4a 04 68 65 6c 6c"));
  // No encrypt type was set on this envelope, so none is added: the ten bytes come out exactly as
  // they went in, behind the prefix 00 00 00 0a.
  const std::string frame = msync.serialize2String(nullptr, nullptr);
  EXPECT_EQ(toHex(frame), "00 00 00 0a 08 00 40 00 4a 04 68 65 6c 6c");

  // A body this long needs more than one byte of the prefix. The envelope is 70000 bytes plus 4
  // for the payload tag and length, and 2 each for version, command and encrypt type: 70010, or 00
  // 01 11 7a. A prefix in the wrong byte order would fail in envelopeOf.
  const std::string big(70000, 'b');
  const std::string bigFrame = outgoing(big, 0, ENCRYPT_NONE)->serialize2String(nullptr, nullptr);
  EXPECT_EQ(envelopeOf(bigFrame).payload(), big);
}

TEST(MSyncTest, AFrameAboveTheCeilingIsNotWritten) {
  // The envelope around a payload of a few MiB, as the server counts it.
  pb::MSync sized;
  sized.set_version(pb::MSync_Version_MSYNC_V1);
  sized.set_command(pb::MSync_Command_SYNC);
  sized.add_encrypt_type(pb::ENCRYPT_NONE);
  sized.set_payload(std::string(kMaxFrameSize - 64, 'p'));
  // What the envelope adds around the payload. A body of kMaxFrameSize - overhead then fills the
  // ceiling to the byte, and one more byte crosses it.
  const size_t overhead = sized.ByteSizeLong() - sized.payload().size();

  CompressionZlib zlib;
  const struct {
    const char* name;
    std::string body;
    bool written;
  } cases[] = {
      // Random bytes do not shrink, so this one goes out as it is, exactly at the ceiling.
      {"an envelope of exactly the ceiling", randomBytes(kMaxFrameSize - overhead, 3), true},
      {"one byte more", randomBytes(kMaxFrameSize - overhead + 1, 3), false},
      // The ceiling is on what goes on the wire, not on the payload before compression.
      {"a larger payload that compresses below it", std::string(2 * kMaxFrameSize, 'z'), true},
  };
  std::vector<size_t> sizes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value that no case expects, so a writer that left the status alone would be
    // noticed.
    MSync::WriteStatus status = MSync::WriteStatus::NoEnvelope;
    const std::string frame =
        outgoing(c.body, kZlib, ENCRYPT_NONE)->serialize2String(&zlib, nullptr, &status);
    EXPECT_EQ(status, c.written ? MSync::WriteStatus::Written : MSync::WriteStatus::TooLarge);
    EXPECT_EQ(frame.empty(), !c.written);
    sizes.push_back(frame.size());
  }
  // The ceiling applies to the envelope alone; the four prefix bytes come on top of it.
  EXPECT_EQ(sizes[0], kMaxFrameSize + 4);
  EXPECT_LT(sizes[2], kMaxFrameSize);
}

// A payload and whether zlib is expected to make it shorter, which decides both the flag and the
// form of the payload on the wire.
struct CompressionCase {
  const char* name;
  std::string body;
  bool compressed;
};

// A zlib stream carries a header and a checksum of its own, so nothing at all, or 16 bytes without
// a pattern, would come out longer than it went in. Such payloads must leave as they are and
// without the flag, while 1000 equal bytes shrink to a fraction.
TEST(MSyncTest, OnlyPayloadsThatShrinkGoOutCompressedAndFlagged) {
  const CompressionCase cases[] = {
      {"empty", std::string(), false},
      {"16 random bytes", randomBytes(16, 7), false},
      {"1000 equal bytes", std::string(1000, 'a'), true},
  };
  CompressionZlib zlib;
  for (const CompressionCase& c : cases) {
    SCOPED_TRACE(c.name);
    MSync::WriteStatus status = MSync::WriteStatus::NoEnvelope;
    const pb::MSync wire =
        envelopeOf(outgoing(c.body, kZlib, ENCRYPT_NONE)->serialize2String(&zlib, nullptr, &status));
    EXPECT_EQ(status, MSync::WriteStatus::Written);
    EXPECT_EQ(wire.has_compress_algorimth(), c.compressed);
    if (!c.compressed) {
      EXPECT_EQ(wire.payload(), c.body);
      continue;
    }
    EXPECT_EQ(wire.compress_algorimth(), 1u);
    // The two header bytes of a zlib stream made with the default level and a 32 KiB window. They
    // show that the payload is in zlib format and not raw deflate or gzip.
    EXPECT_EQ(toHex(wire.payload().substr(0, 2)), "78 9c");
    bool inflated = false;
    EXPECT_EQ(test::zlibInflate(wire.payload(), inflated), c.body);
    EXPECT_TRUE(inflated);
  }
}

TEST(MSyncTest, WithoutACompressorOrAlgorithmTheFlagIsRemoved) {
  CompressionZlib zlib;
  const std::string body(1000, 'a');
  // The body would shrink and the envelope asks for zlib, but there is no compressor. If the flag
  // stayed, the receiver would try to inflate bytes that were never compressed.
  EXPECT_FALSE(envelopeOf(outgoing(body, kZlib, ENCRYPT_NONE)->serialize2String(nullptr, nullptr))
                   .has_compress_algorimth());
  // Algorithm 0 is written by the constructors and still removed: absent means clear.
  const pb::MSync wire =
      envelopeOf(outgoing(body, 0, ENCRYPT_NONE)->serialize2String(&zlib, nullptr));
  EXPECT_FALSE(wire.has_compress_algorimth());
  EXPECT_EQ(wire.payload(), body);
}

// The order shows in how the payload comes apart: inflating it gives cipher text, and only
// decrypting that gives the body. The cipher text still shrinks because it is base64 text, which
// carries six bits in each byte: 1000 bytes pad to 1008 and become about 1344 characters.
TEST(MSyncTest, ThePayloadIsEncryptedFirstAndCompressedSecond) {
  CompressionZlib zlib;
  TestCipher cipher;
  const std::string body(1000, 'z');
  const pb::MSync wire =
      envelopeOf(outgoing(body, kZlib, ENCRYPT_AES_128)->serialize2String(&zlib, &cipher));
  ASSERT_EQ(wire.compress_algorimth(), 1u);
  // Has to be an ASSERT, because encrypt_type(0) below may only be read when the list has an
  // entry.
  ASSERT_EQ(wire.encrypt_type_size(), 1);
  EXPECT_EQ(wire.encrypt_type(0), pb::ENCRYPT_AES_128_CBC);

  bool inflated = false;
  const std::string cipherText = test::zlibInflate(wire.payload(), inflated);
  ASSERT_TRUE(inflated);
  EXPECT_NE(cipherText, body);
  EXPECT_EQ(TestCipher::decrypt(cipherText), body);
}

// A cipher at hand is not enough to encrypt; the encrypt type decides. The frame still states its
// choice, with one list entry holding ENCRYPT_NONE.
TEST(MSyncTest, ClearFramesDoNotTouchTheCipher) {
  TestCipher cipher;
  const std::string body = "clear body";
  const pb::MSync wire =
      envelopeOf(outgoing(body, 0, ENCRYPT_NONE)->serialize2String(nullptr, &cipher));
  EXPECT_EQ(wire.payload(), body);
  EXPECT_EQ(cipher.encryptCalls, 0);
  ASSERT_EQ(wire.encrypt_type_size(), 1);
  EXPECT_EQ(wire.encrypt_type(0), pb::ENCRYPT_NONE);
}

// Padding turns zero bytes into one full block of 16, so the encrypted form of an empty payload is
// not empty. The payload on the wire is base64 and has to be decoded before its size is compared.
TEST(MSyncTest, AnEmptyPayloadIsEncryptedIntoABlock) {
  TestCipher cipher;
  const pb::MSync wire =
      envelopeOf(outgoing("", 0, ENCRYPT_AES_128)->serialize2String(nullptr, &cipher));
  EXPECT_EQ(TestCipher::decrypt(wire.payload()), "");
  EXPECT_EQ(test::ReferenceCipher::unbase64(wire.payload()).size(), 16u);
}

// When encryption is asked for and cannot be done, the writer must give up with an empty frame and
// must not fall back to sending the body in clear. A missing cipher counts as a failure just like
// one that reports an error.
TEST(MSyncTest, AFrameThatCannotBeEncryptedIsNotWritten) {
  CompressionZlib zlib;
  TestCipher failing;
  failing.failing = true;
  struct Case {
    const char* name;
    CryptoHandler* crypto;
  } cases[] = {{"the cipher fails", &failing}, {"no cipher", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at success, so the writer has to overwrite it to pass.
    MSync::WriteStatus status = MSync::WriteStatus::Written;
    EXPECT_EQ(outgoing(std::string(1000, 's'), kZlib, ENCRYPT_AES_256)
                  ->serialize2String(&zlib, c.crypto, &status),
              "");
    EXPECT_EQ(status, MSync::WriteStatus::EncryptionFailed);
  }
}

TEST(MSyncTest, AnEncryptTypeOutsideTheEnumerationLeavesTheFrameClear) {
  TestCipher cipher;
  std::unique_ptr<MSync> msync = outgoing("body", 0, ENCRYPT_AES_128);
  // The unknown value also discards the AES_128 set before it. The list ends up empty, which
  // differs on the wire from the single ENCRYPT_NONE entry of a deliberate clear frame, though
  // encryptType() reports ENCRYPT_NONE for both.
  msync->setEncryptType(static_cast<EncryptType>(3));
  EXPECT_EQ(msync->encryptType(), ENCRYPT_NONE);
  const pb::MSync wire = envelopeOf(msync->serialize2String(nullptr, &cipher));
  EXPECT_EQ(wire.encrypt_type_size(), 0);
  EXPECT_EQ(wire.payload(), "body");
  EXPECT_EQ(cipher.encryptCalls, 0);
}

// A received envelope as the server writes one.
std::string received(pb::MSync_Command command, const std::string& payload, uint32_t compress,
                     bool withCompress = true) {
  // Sets neither version nor encrypt type, so the reading tests also show that readPayload manages
  // without them.
  pb::MSync wire;
  wire.set_command(command);
  wire.set_payload(payload);
  // An absent flag and a flag of 0 are different bytes but must both mean uncompressed, so callers
  // can ask for either.
  if (withCompress) wire.set_compress_algorimth(compress);
  return wire.SerializeAsString();
}

// One envelope and the outcome of reading it. The count of decrypt calls shows how far the reader
// got: 0 means that it stopped before the cipher or had no need of it. The body matters only for
// Decoded.
struct ReadCase {
  const char* name;
  std::string envelope;
  bool withCompressor;
  MSync::ReadStatus status;
  std::string body;
  int decryptCalls;
};

// Any trouble with the envelope or its compression ends as Undecodable before the cipher is
// called; only a cipher that was called and failed gives DecryptionFailed. An empty payload is a
// valid empty body and skips the cipher, as does a PROVISION payload, which is read in clear. The
// hex 40 02 is a command without a payload, and 4a 01 78 is a payload "x" without a command.
TEST(MSyncTest, ReadingAPayloadInflatesThenDecrypts) {
  const std::string body = "the body bytes";
  const std::string sealed = TestCipher::encrypt(body);
  const ReadCase cases[] = {
      {"clear, flag absent", received(pb::MSync_Command_SYNC, sealed, 0, false), true,
       MSync::ReadStatus::Decoded, body, 1},
      {"clear, flag 0", received(pb::MSync_Command_NOTICE, sealed, 0), true,
       MSync::ReadStatus::Decoded, body, 1},
      {"zlib", received(pb::MSync_Command_UNREAD, test::zlibStream(sealed), 1), true,
       MSync::ReadStatus::Decoded, body, 1},
      {"zlib without a compressor", received(pb::MSync_Command_SYNC, test::zlibStream(sealed), 1),
       false, MSync::ReadStatus::Undecodable, "", 0},
      {"damaged zlib", received(pb::MSync_Command_SYNC, test::zlibStream(sealed).substr(0, 9), 1),
       true, MSync::ReadStatus::Undecodable, "", 0},
      {"empty zlib payload", received(pb::MSync_Command_SYNC, "", 1), true,
       MSync::ReadStatus::Undecodable, "", 0},
      {"compression 2", received(pb::MSync_Command_SYNC, test::zlibStream(sealed), 2), true,
       MSync::ReadStatus::Undecodable, "", 0},
      {"compression with the top bit set", received(pb::MSync_Command_SYNC, sealed, 0x80000000u),
       true, MSync::ReadStatus::Undecodable, "", 0},
      {"empty payload", received(pb::MSync_Command_UNREAD, "", 0), true,
       MSync::ReadStatus::Decoded, "", 0},
      {"no payload field", fromHex("40 02"), true, MSync::ReadStatus::Decoded, "", 0},
      {"not decryptable", received(pb::MSync_Command_SYNC, "not a cipher text", 0), true,
       MSync::ReadStatus::DecryptionFailed, "", 1},
      {"provision in clear", received(pb::MSync_Command_PROVISION, body, 0), true,
       MSync::ReadStatus::Decoded, body, 0},
      {"no command", fromHex("4a 01 78"), true, MSync::ReadStatus::Undecodable, "", 0},
  };
  CompressionZlib zlib;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case so that its call counter starts at zero.
    TestCipher cipher;
    MSync msync(c.envelope);
    // A marker that shows whether the output was written. It must survive every failure, while a
    // decoded empty body replaces it with "".
    std::string out = "untouched";
    EXPECT_EQ(msync.readPayload(c.withCompressor ? &zlib : nullptr, &cipher, out), c.status);
    EXPECT_EQ(out, c.status == MSync::ReadStatus::Decoded ? c.body : "untouched");
    EXPECT_EQ(cipher.decryptCalls, c.decryptCalls);
  }
}

// Reading without a cipher is not an error, unlike writing with an encrypt type set: the payload
// is handed over unchanged.
TEST(MSyncTest, WithoutACipherThePayloadIsReadAsItIs) {
  MSync msync(received(pb::MSync_Command_SYNC, "clear", 0));
  std::string out;
  EXPECT_EQ(msync.readPayload(nullptr, nullptr, out), MSync::ReadStatus::Decoded);
  EXPECT_EQ(out, "clear");
}

// Covers each branch of the writer: an empty body, one too short to gain from zlib, one that
// shrinks well and one that does not shrink.
TEST(MSyncTest, WhatTheWriterWritesTheReaderReadsBack) {
  CompressionZlib zlib;
  TestCipher cipher;
  for (const std::string& body : {std::string(), std::string("short"), std::string(5000, 'r'),
                                  randomBytes(3000, 11)}) {
    for (EncryptType encrypt : {ENCRYPT_NONE, ENCRYPT_AES_128}) {
      // An empty body encrypts to one block, which decrypts to "": the cipher interface
      // cannot tell that from a failure, so that pair does not come back.
      if (body.empty() && encrypt != ENCRYPT_NONE) continue;
      const std::string frame = outgoing(body, kZlib, encrypt)->serialize2String(&zlib, &cipher);
      ASSERT_GT(frame.size(), 4u);
      // MSync takes the bare envelope, so the four prefix bytes are cut off first; the ASSERT
      // above makes sure that there is something behind them.
      MSync back(frame.substr(4));
      // The reader goes by the cipher's state, not by the flag: before encryption is agreed
      // the cipher holds no key and passes payloads through.
      TestCipher reader;
      reader.hasKey = encrypt != ENCRYPT_NONE;
      std::string out;
      ASSERT_EQ(back.readPayload(&zlib, &reader, out), MSync::ReadStatus::Decoded)
          << body.size() << " bytes, encryption " << encrypt;
      EXPECT_EQ(out, body) << body.size() << " bytes, encryption " << encrypt;
    }
  }
}

// A failed parse leaves no envelope at all, and each call has to cope with that: getters give
// their absent values, setAuth does nothing, and writing and reading report a status of their own.
TEST(MSyncTest, BytesThatAreNoEnvelopeGiveNothing) {
  MSync msync(fromHex("0a ff"));  // a length-delimited field that runs past the end
  CompressionZlib zlib;
  TestCipher cipher;
  MSync::WriteStatus status = MSync::WriteStatus::Written;
  EXPECT_EQ(msync.pb(), nullptr);
  EXPECT_EQ(msync.command(), 0xffffffffu);
  EXPECT_EQ(msync.compressAlgorithm(), 0u);
  EXPECT_EQ(msync.encryptType(), 0);
  EXPECT_EQ(msync.payload(), "");
  EXPECT_EQ(msync.serialize2String(&zlib, &cipher, &status), "");
  EXPECT_EQ(status, MSync::WriteStatus::NoEnvelope);
  EXPECT_EQ(msync.debugStringWithPayload("{ body }"), "");
  msync.setAuth("ignored");
  std::string body = "untouched";
  EXPECT_EQ(msync.readPayload(&zlib, &cipher, body), MSync::ReadStatus::Undecodable);
  EXPECT_EQ(body, "untouched");
}

// Zero bytes are a valid envelope without fields, so this differs from a failed parse, yet both
// read as no command. Command 0 is SYNC, which is why absence needs a value outside the
// enumeration. In 40 07 the field is there, but protobuf sets the unknown number aside; 40 03
// reads as 3.
TEST(MSyncTest, AnEnvelopeWithoutCommandReadsAsAllOnes) {
  EXPECT_EQ(MSync("").command(), MSync::kNoCommand);
  // A command number the enumeration does not have is unknown data, not a command.
  EXPECT_EQ(MSync(fromHex("40 07")).command(), MSync::kNoCommand);
  EXPECT_EQ(MSync(fromHex("40 03 4a 00")).command(), 3u);
}

TEST(MSyncTest, SettersWriteTheirFields) {
  MSync msync(fromHex("40 01"));
  msync.setGuid(JID("u", "app", "d", "r"));
  // The second guid must replace the first completely, resource included.
  msync.setGuid(JID("u2", "app", "d", "r2"));
  msync.setAuth("token");
  msync.setCompressAlgorithm(1);
  msync.setCrypto(2);
  msync.setUserAgent("agent");
  // The field is an unsigned 64-bit number, so -1 travels as a value with all bits set.
  msync.setPov(-1);
  msync.setEncryptKey("wrapped");
  msync.setEncryptType(ENCRYPT_AES_128);
  // The wire field is a list, yet setting the type again must replace the entry. Appending would
  // leave two entries, with AES_128 still the first.
  msync.setEncryptType(ENCRYPT_AES_256);

  const pb::MSync& wire = *msync.pb();
  EXPECT_EQ(wire.guid().name(), "u2");
  EXPECT_EQ(wire.guid().client_resource(), "r2");
  EXPECT_EQ(wire.auth(), "token");
  EXPECT_EQ(msync.compressAlgorithm(), 1u);
  EXPECT_EQ(wire.crypto(), 2u);
  EXPECT_EQ(wire.user_agent(), "agent");
  EXPECT_EQ(wire.pov(), 0xffffffffffffffffull);
  EXPECT_EQ(wire.encrypt_key(), "wrapped");
  ASSERT_EQ(wire.encrypt_type_size(), 1);
  EXPECT_EQ(msync.encryptType(), ENCRYPT_AES_256);
  EXPECT_FALSE(wire.has_device_id());
}

// The auth token and the encrypt key show as ***, while the payload text comes from the caller and
// is printed as given, so masking inside it is the caller's task. The pov prints signed, as -2,
// although the wire field is unsigned. The expected text, including the spelling of its field
// names, has to match to the letter.
TEST(MSyncTest, TheDumpMasksSecretsAndNamesTheFields) {
  MSync msync(fromHex("08 00 40 03"));
  msync.setGuid(JID("u", "app", "d", "r"));
  msync.setAuth("secret-token");
  msync.setCompressAlgorithm(0);
  msync.setCrypto(4);
  msync.setUserAgent("agent");
  msync.setPov(-2);
  msync.setEncryptType(ENCRYPT_AES_128);
  msync.setEncryptKey("wrapped-session-key");
  msync.pb()->set_device_id(9);

  const std::string dump = msync.debugStringWithPayload("{ password : *** }");
  EXPECT_EQ(dump,
            "{ verison : MSYNC_V1, guid : app_u@d/r, auth : ***, compress_algorimth : 0, "
            "crypto : 4, user_agent : agent, pov : -2, command : PROVISION, device_id : 9, "
            "encrypt_type : [ 1 ], encrypt_key : ***, payload : { password : *** } }");
  EXPECT_EQ(dump.find("secret-token"), std::string::npos);
  EXPECT_EQ(dump.find("wrapped-session-key"), std::string::npos);
  // The builder is emptied: a second dump is the same text.
  EXPECT_EQ(msync.debugStringWithPayload("{ password : *** }"), dump);
}

TEST(MSyncTest, TheDumpShowsOnlyWhatIsPresent) {
  // Envelope bytes, the payload text handed in, and the dump they must give. An envelope without
  // fields still prints its braces, and a command of 0 prints as SYNC because presence counts, not
  // value.
  struct Case {
    const char* envelope;
    const char* body;
    const char* dump;
  } cases[] = {
      {"", "", "{  }"},
      {"40 00", "", "{ command : SYNC }"},
      {"40 01 4a 00", "{  }", "{ command : UNREAD, payload : {  } }"},
      {"08 01 40 02", "", "{ verison : MSYNC_V2, command : NOTICE }"},
  };
  for (const Case& c : cases) {
    MSync msync(fromHex(c.envelope));
    EXPECT_EQ(msync.debugStringWithPayload(c.body), c.dump) << c.envelope;
  }
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
