/*
 * Checks QVCryptoAdapter against a separate RSA and AES counterpart that acts as the server.
 * initSymmetricEncrypt() makes a session key, encryptByRSAPublicKey() wraps it for the server, and
 * the fixture unwraps it to encrypt and decrypt on the other side. The key has to be initialised
 * before it can be wrapped or used to encrypt. Each test has its own adapter and log capture,
 * while the RSA key pair is shared by the whole suite.
 */
#include "QVCryptoAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "QVEncryptUtils.h"
#include "QVLog.h"
#include "ReferenceCipher.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::LogCapture;
using test::ReferenceCipher;
using test::TestRsaKey;

// The length is passed explicitly because the vector is raw bytes, and a zero byte would otherwise
// end the string early. Both sides use this same vector, so the encrypted text does not carry it.
std::string initVector() {
  return std::string(reinterpret_cast<const char*>(QVEncryptUtils::initVector()),
                     QVEncryptUtils::kInitVectorLength);
}

// Plays the message server: holds the RSA key pair whose public half the client is given,
// unwraps the session key from the login, and speaks AES-CBC with it through OpenSSL itself.
class QVCryptoAdapterTest : public ::testing::Test {
 protected:
  // Generating an RSA pair is slow, so one serves all tests. Its 2048 bits fix the wrapped key at
  // 256 bytes, on which the character counts in WrappedKeyIsBase64OfOneModulusWithLineFeeds
  // depend.
  static void SetUpTestSuite() { sServerKey = std::make_unique<TestRsaKey>(2048); }
  static void TearDownTestSuite() { sServerKey.reset(); }

  void SetUp() override {
    QVLog::getInstance(0)->setLogPath(mLogFolder.path());
    mLog = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    // Teardown reverses SetUp: the capture goes before the logger is destroyed. The log folder is
    // a fixture member, so it outlives both.
    mLog.reset();
    QVLog::destroy();
  }

  // The session key as the server recovers it from the login's encrypt_key text.
  std::string handshake(int type) {
    // EXPECT is used because ASSERT macros need a function returning void. Each call replaces the
    // adapter's session key, so a key returned earlier no longer matches it.
    EXPECT_TRUE(mAdapter.initSymmetricEncrypt(type));
    const std::string wrapped = mAdapter.encryptByRSAPublicKey(sServerKey->publicPem());
    EXPECT_FALSE(wrapped.empty());
    return sServerKey->decrypt(ReferenceCipher::unbase64(wrapped));
  }

  std::string serverEncrypt(const std::string& key, const std::string& plain) {
    return ReferenceCipher::base64(ReferenceCipher::aesCbcEncrypt(key, initVector(), plain));
  }

  std::string serverDecrypt(const std::string& key, const std::string& text) {
    return ReferenceCipher::aesCbcDecrypt(key, initVector(), ReferenceCipher::unbase64(text));
  }

  static std::unique_ptr<TestRsaKey> sServerKey;
  test::TempDir mLogFolder;
  std::unique_ptr<LogCapture> mLog;
  QVCryptoAdapter mAdapter;
};

std::unique_ptr<TestRsaKey> QVCryptoAdapterTest::sServerKey;

// Sizes and contents around the edges of a 16-byte block: empty, zero bytes that must not be
// trimmed as padding, exact blocks, and a long text. The mixed entry passes its length, 8 + 1 + 5
// + 2 = 16, to keep what follows the embedded zero.
const std::vector<std::string>& samplePayloads() {
  static const std::vector<std::string> payloads = {
      std::string(),
      std::string(1, '\0'),
      std::string(5, '\0'),
      std::string("protobuf\0bytes\xff\x01", 16),
      std::string(16, 'b'),
      std::string(70000, 'l'),
  };
  return payloads;
}

TEST_F(QVCryptoAdapterTest, NewAdapterPassesClearPayloadsAndHasNoKey) {
  EXPECT_EQ(mAdapter.symmetricDecrypt("clear payload"), "clear payload");
  // Without a key the two directions differ: decrypting passes text through, encrypting returns
  // empty.
  EXPECT_EQ(mAdapter.symmetricEncrypt("clear payload"), "");
  EXPECT_EQ(mAdapter.encryptByRSAPublicKey(sServerKey->publicPem()), "");
}

TEST_F(QVCryptoAdapterTest, RoundTripsEveryPayloadUnderEitherKeySize) {
  for (int type : {1, 2}) {
    ASSERT_TRUE(mAdapter.initSymmetricEncrypt(type));
    for (const std::string& payload : samplePayloads()) {
      const std::string text = mAdapter.symmetricEncrypt(payload);
      // Even an empty payload encrypts to some text, so an empty result can only mean failure.
      ASSERT_FALSE(text.empty()) << "type " << type << ", " << payload.size() << " bytes";
      EXPECT_EQ(text.back(), '\n');
      EXPECT_EQ(mAdapter.symmetricDecrypt(text), payload);
      // The old content shows that the output is replaced, not appended to.
      std::string plain = "left over";
      EXPECT_TRUE(mAdapter.symmetricDecryptTo(text, plain));
      EXPECT_EQ(plain, payload);
    }
  }
}

TEST_F(QVCryptoAdapterTest, ServerReadsWhatWeSendAndWeReadWhatItSends) {
  for (int type : {1, 2}) {
    const std::string key = handshake(type);
    // Type 1 gives a 16-byte key (AES-128) and type 2 a 32-byte key (AES-256).
    ASSERT_EQ(key.size(), type == 1 ? 16u : 32u);
    for (const std::string& payload : samplePayloads()) {
      EXPECT_EQ(serverDecrypt(key, mAdapter.symmetricEncrypt(payload)), payload);
      EXPECT_EQ(mAdapter.symmetricDecrypt(serverEncrypt(key, payload)), payload);
    }
  }
}

TEST_F(QVCryptoAdapterTest, WrappedKeyIsBase64OfOneModulusWithLineFeeds) {
  ASSERT_TRUE(mAdapter.initSymmetricEncrypt(2));
  const std::string wrapped = mAdapter.encryptByRSAPublicKey(sServerKey->publicPem());
  // 256 bytes: 344 characters, a line feed after each 72 of them and one at the end.
  EXPECT_EQ(wrapped.size(), 344u + 5u);
  // Base64 turns 256 bytes into 86 groups of 4, or 344 characters: four full lines of 72 and one
  // of 56, each ended by a line feed.
  EXPECT_EQ(std::count(wrapped.begin(), wrapped.end(), '\n'), 5);
  EXPECT_EQ(wrapped.back(), '\n');
  EXPECT_EQ(wrapped[72], '\n');

  const std::string key = sServerKey->decrypt(ReferenceCipher::unbase64(wrapped));
  ASSERT_EQ(key.size(), 32u);
  // No zero byte may occur in the key; code reading it as a C string would lose everything after
  // one.
  EXPECT_EQ(key.find('\0'), std::string::npos);
}

TEST_F(QVCryptoAdapterTest, EachHandshakeMakesANewKey) {
  const std::string firstKey = handshake(1);
  const std::string underFirst = mAdapter.symmetricEncrypt("sent before the reconnect");
  const std::string secondKey = handshake(1);
  EXPECT_NE(firstKey, secondKey);
  EXPECT_EQ(serverDecrypt(secondKey, mAdapter.symmetricEncrypt("after")), "after");
  // Under the wrong key the padding check fails nearly always; the text never comes back.
  EXPECT_NE(mAdapter.symmetricDecrypt(underFirst), "sent before the reconnect");
}

TEST_F(QVCryptoAdapterTest, TypeZeroAndUnInitSwitchEncryptionOff) {
  for (bool byUnInit : {false, true}) {
    // A key is set up first, so the checks below show that it is really dropped.
    handshake(1);
    if (byUnInit) {
      EXPECT_TRUE(mAdapter.unInitSymmetricEncrypt());
    } else {
      EXPECT_TRUE(mAdapter.initSymmetricEncrypt(0));
    }
    EXPECT_EQ(mAdapter.encryptByRSAPublicKey(sServerKey->publicPem()), "");
    EXPECT_EQ(mAdapter.symmetricEncrypt("payload"), "");
    EXPECT_EQ(mAdapter.symmetricDecrypt("payload"), "payload");
  }
}

TEST_F(QVCryptoAdapterTest, UnknownTypeIsRefusedAndLeavesEncryptionOff) {
  for (int type : {3, -1, 255}) {
    handshake(2);
    // A refused type does not keep the previous key: the adapter ends up as after type 0, passing
    // received text through.
    EXPECT_FALSE(mAdapter.initSymmetricEncrypt(type)) << type;
    EXPECT_EQ(mAdapter.encryptByRSAPublicKey(sServerKey->publicPem()), "");
    EXPECT_EQ(mAdapter.symmetricEncrypt("payload"), "");
    EXPECT_EQ(mAdapter.symmetricDecrypt("payload"), "payload");
  }
}

TEST_F(QVCryptoAdapterTest, UnusableServerKeyGivesNoWrappedKey) {
  ASSERT_TRUE(mAdapter.initSymmetricEncrypt(1));
  const std::string pem = sServerKey->publicPem();
  // The private PEM is well formed but of the wrong kind, and the last entry is a public key cut
  // short.
  for (const std::string& text :
       {std::string(), std::string("not a key"), sServerKey->privatePem(), pem.substr(0, 100)}) {
    EXPECT_EQ(mAdapter.encryptByRSAPublicKey(text), "") << text;
  }
}

TEST_F(QVCryptoAdapterTest, PayloadThatDoesNotDecryptGivesEmpty) {
  const std::string key = handshake(1);
  const std::string good = serverEncrypt(key, "a payload of a few blocks, long enough");
  std::string raw = ReferenceCipher::unbase64(good);
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"clear text", "plain words, not base64 of blocks"},
      {"empty", ""},
      {"a block short of a whole", ReferenceCipher::base64(raw.substr(0, raw.size() - 1))},
      {"bad padding", ReferenceCipher::base64(ReferenceCipher::aesCbcEncrypt(
                          key, initVector(), std::string(15, 'x') + '\0', false))},
  };
  for (const auto& item : damaged) {
    EXPECT_EQ(mAdapter.symmetricDecrypt(item.second), "") << item.first;
    std::string plain = "left over";
    EXPECT_FALSE(mAdapter.symmetricDecryptTo(item.second, plain)) << item.first;
    EXPECT_EQ(plain, "") << item.first;
  }
  // Each damaged text is decrypted twice, once per method, and each attempt logs one failure: 2 *
  // 4 = 8 lines.
  const std::vector<std::string> lines = mLog->lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find("symmetricDecrypt fail: 0") != std::string::npos;
                          }),
            static_cast<long>(2 * damaged.size()));
}

TEST_F(QVCryptoAdapterTest, LogHoldsLengthsButNeverKeysOrPayloads) {
  const std::string payload = "private words of a conversation";
  for (int type : {1, 2}) {
    const std::string key = handshake(type);
    const std::string received = mAdapter.symmetricDecrypt(serverEncrypt(key, payload));
    ASSERT_EQ(received, payload);
    mAdapter.symmetricEncrypt(payload);
    mAdapter.symmetricDecrypt("not a ciphertext");

    const std::vector<std::string> lines = mLog->lines();
    // The length is logged, here 31, but not the text.
    EXPECT_TRUE(mLog->contains("symmetricDecrypt OK: " + std::to_string(payload.size())));
    EXPECT_TRUE(mLog->contains("symmetricDecrypt fail: 0"));
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(payload), std::string::npos) << line;
      EXPECT_EQ(line.find(key), std::string::npos) << line;
      // The key is searched for both raw and as base64, since an encoded key would give it away
      // just as well.
      EXPECT_EQ(line.find(ReferenceCipher::base64(key)), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace quorvex
