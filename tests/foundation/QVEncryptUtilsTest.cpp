/*
 * Checks AES-CBC, Base64, key generation, RSA encryption and hashing, largely against a reference
 * built on OpenSSL or against fixed results. The cipher tests run once per key length on an
 * instance set up with that key, while the other utilities are called as static functions. Output
 * arrives as a heap array plus a length, which small helpers turn into a string and free. Those
 * helpers also check that a failed call leaves the output pointer null. A cipher must be given a
 * key before it encrypts or decrypts, and removing the key disables it again.
 */
#include "QVEncryptUtils.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ReferenceCipher.h"

namespace quorvex {
namespace {

using test::ReferenceCipher;
using test::TestRsaKey;

const std::string kKey128 = "0123456789abcdef";
const std::string kKey256 = "0123456789abcdef0123456789ABCDEF";

// Gives a view, not a copy: the pointer is valid only while the string lives. A temporary passed
// inside a call lasts until that call returns.
const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The length is passed explicitly so that a zero byte inside the vector would not cut the copy
// short.
std::string initVector() {
  return std::string(reinterpret_cast<const char*>(QVEncryptUtils::initVector()),
                     QVEncryptUtils::kInitVectorLength);
}

// Takes ownership of an array the utilities handed out.
std::string adopt(unsigned char* data, int len) {
  // Owning the array before copying frees it even if building the string throws, and the array
  // form matches an allocation made with new[].
  std::unique_ptr<unsigned char[]> owned(data);
  return std::string(reinterpret_cast<const char*>(owned.get()), static_cast<size_t>(len));
}

std::string adopt(char* data, int len) {
  return adopt(reinterpret_cast<unsigned char*>(data), len);
}

// Parameter: the key length in bytes.
class QVEncryptUtilsCipherTest : public ::testing::TestWithParam<int> {
 protected:
  // A new instance for each test keeps a key set by one test from reaching the next. The fatal
  // check skips the test body when set-up fails.
  void SetUp() override {
    mCipher.reset(QVEncryptUtils::createInstance());
    ASSERT_TRUE(setUpWith(*mCipher, key()));
  }

  const std::string& key() const { return GetParam() == 16 ? kKey128 : kKey256; }

  // Takes the cipher and key as arguments so that a test can also switch a running instance to a
  // different key; the key's size picks the variant.
  static bool setUpWith(QVEncryptUtils& cipher, const std::string& key) {
    const int len = static_cast<int>(key.size());
    return key.size() == 16 ? cipher.initAES128cbc(bytesOf(key), len)
                            : cipher.initAES256cbc(bytesOf(key), len);
  }

  // The raw ciphertext, or nothing when encryption fails.
  bool encrypt(const std::string& plain, std::string& cipherText) {
    // Starting from null lets the failure branch prove that nothing was handed out.
    unsigned char* out = nullptr;
    int outLen = -1;
    if (!mCipher->symmetricEncrypt(bytesOf(plain), static_cast<int>(plain.size()), &out,
                                   outLen)) {
      EXPECT_EQ(out, nullptr);
      return false;
    }
    cipherText = adopt(out, outLen);
    return true;
  }

  bool decrypt(const std::string& cipherText, std::string& plain) {
    unsigned char* out = nullptr;
    int outLen = -1;
    if (!mCipher->symmetricDecrypt(bytesOf(cipherText), static_cast<int>(cipherText.size()),
                                   &out, outLen)) {
      EXPECT_EQ(out, nullptr);
      return false;
    }
    // Has to come before adopt(), which frees the array. The terminator lies just past the
    // reported length, so it is not counted as plaintext.
    EXPECT_EQ(out[outLen], 0) << "the plaintext is followed by a zero byte";
    plain = adopt(out, outLen);
    return true;
  }

  std::unique_ptr<QVEncryptUtils> mCipher;
};

INSTANTIATE_TEST_SUITE_P(KeySizes, QVEncryptUtilsCipherTest,
                         ::testing::Values(16, 32),
                         [](const auto& info) { return info.param == 16 ? "AES128" : "AES256"; });

// Padding adds between 1 and 16 bytes, so the result is the next multiple of 16 above the input,
// even when the input already is one. 16 bytes become 32, and 1000 become 1008.
TEST_P(QVEncryptUtilsCipherTest, CiphertextIsThePaddedLength) {
  const std::vector<std::pair<size_t, size_t>> sizes = {
      {0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {1000, 1008}};
  for (const auto& size : sizes) {
    std::string cipherText;
    ASSERT_TRUE(encrypt(std::string(size.first, 'x'), cipherText)) << size.first;
    EXPECT_EQ(cipherText.size(), size.second) << size.first << " bytes in";
  }
}

// CBC chains each block to the one before it. The message in between would shift the third result
// if the chain carried over from call to call instead of restarting at the vector.
TEST_P(QVEncryptUtilsCipherTest, EveryMessageStartsFromTheSameVector) {
  std::string first;
  std::string second;
  ASSERT_TRUE(encrypt("the same plaintext", first));
  ASSERT_TRUE(encrypt("something else in between", second));
  ASSERT_TRUE(encrypt("the same plaintext", second));
  EXPECT_EQ(first, second);
}

TEST_P(QVEncryptUtilsCipherTest, MatchesOpenSslCalledDirectly) {
  // Both directions are compared with the reference, because a mistake made alike in encrypting
  // and decrypting would survive a plain round trip. The samples cover empty input, an exact
  // block, embedded zeros and a long message.
  for (const std::string& plain : {std::string(), std::string("abc"), std::string(16, 'q'),
                                  std::string("with\0zero\0bytes", 15), std::string(70000, 'z')}) {
    std::string ours;
    ASSERT_TRUE(encrypt(plain, ours));
    EXPECT_EQ(ours, ReferenceCipher::aesCbcEncrypt(key(), initVector(), plain))
        << plain.size() << " bytes";
    EXPECT_EQ(ReferenceCipher::aesCbcDecrypt(key(), initVector(), ours), plain);

    std::string theirs = ReferenceCipher::aesCbcEncrypt(key(), initVector(), plain);
    std::string decrypted;
    ASSERT_TRUE(decrypt(theirs, decrypted));
    EXPECT_EQ(decrypted, plain);
  }
}

TEST_P(QVEncryptUtilsCipherTest, DamagedCiphertextFailsAndHandsOutNothing) {
  std::string good;
  ASSERT_TRUE(encrypt("a message of some thirty-odd bytes", good));
  // A last block that decrypts to 0x00 at its end is never valid PKCS#7 padding.
  const std::string badPadding = ReferenceCipher::aesCbcEncrypt(
      key(), initVector(), std::string(31, 'p') + std::string(1, '\0'), false);

  // The message is 34 bytes and encrypts to 48, so the first two entries are 47 and 49 bytes, not
  // whole blocks. Empty input fails too, since even an empty message encrypts to one block.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte long", good + "x"},
      {"one block short of a block", good.substr(0, 15)},
      {"empty", ""},
      {"bad padding", badPadding},
  };
  for (const auto& item : damaged) {
    std::string plain = "untouched";
    EXPECT_FALSE(decrypt(item.second, plain)) << item.first;
    EXPECT_EQ(plain, "untouched") << item.first;
  }
}

TEST_P(QVEncryptUtilsCipherTest, CiphertextEndingInZeroSurvivesBase64) {
  // Find a message whose ciphertext ends in a zero byte: about one in 256 does.
  std::string cipherText;
  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(encrypt("message " + std::to_string(i), cipherText));
    if (cipherText.back() == '\0') break;
  }
  // Catches the case where the loop ran out without finding such a message.
  ASSERT_EQ(cipherText.back(), '\0');

  const std::string text =
      QVEncryptUtils::b64Encode(bytesOf(cipherText), static_cast<int>(cipherText.size()), 0);
  char* decoded = nullptr;
  int decodedLen = 0;
  QVEncryptUtils::b64Decode(text, &decoded, decodedLen);
  // The string is built from the reported length. Measuring up to the first zero byte would lose
  // the very byte this test is about.
  const std::string roundTrip = adopt(decoded, decodedLen);
  EXPECT_EQ(roundTrip, cipherText);
  std::string plain;
  EXPECT_TRUE(decrypt(roundTrip, plain));
}

// With flag 0 the text ends in a line feed and with flag 1 it does not; decryption accepts both.
// These calls return only a string, so an empty result stands for empty input as well as for
// failure.
TEST_P(QVEncryptUtilsCipherTest, TextFormsRoundTripAndTreatEmptyAsEmpty) {
  const std::string plain("text with \0 inside", 18);
  const std::string text = mCipher->aesEncrypt(plain, 0);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(mCipher->aesDecrypt(text), plain);
  EXPECT_EQ(mCipher->aesDecrypt(mCipher->aesEncrypt(plain, 1)), plain);

  EXPECT_EQ(mCipher->aesEncrypt("", 0), "");
  EXPECT_EQ(mCipher->aesDecrypt(""), "");
  EXPECT_EQ(mCipher->aesDecrypt("bm90IGEgY2lwaGVydGV4dA=="), "");
}

// Here success is reported apart from the text, so an empty message can be told from an error: it
// becomes one block of padding and decrypts back to empty.
TEST_P(QVEncryptUtilsCipherTest, EmptyPlaintextIsOneBlockThroughTheTextCalls) {
  std::string text;
  ASSERT_TRUE(mCipher->encryptToText("", 1, text));
  EXPECT_EQ(text, ReferenceCipher::base64(ReferenceCipher::aesCbcEncrypt(key(), initVector(), "")));
  std::string plain = "stale";
  ASSERT_TRUE(mCipher->decryptText(text, plain));
  EXPECT_EQ(plain, "");

  // A stale value shows that a refused text leaves the caller's string as it was.
  plain = "stale";
  EXPECT_FALSE(mCipher->decryptText("", plain));
  // The 24 characters, two of them padding, hold 16 bytes. That is a whole block, so it is refused
  // for its content, not its length.
  EXPECT_FALSE(mCipher->decryptText("bm90IGEgY2lwaGVydGV4dA==", plain));
  EXPECT_EQ(plain, "stale");
}

TEST_P(QVEncryptUtilsCipherTest, AnotherKeyReplacesTheFirst) {
  std::string underFirst;
  ASSERT_TRUE(encrypt("hello", underFirst));
  const std::string other = key() == kKey128 ? kKey256 : kKey128;
  // The second key goes in without removing the first, and it has the other length, so the
  // instance must change cipher variant as well.
  ASSERT_TRUE(setUpWith(*mCipher, other));
  std::string underSecond;
  ASSERT_TRUE(encrypt("hello", underSecond));
  EXPECT_EQ(underSecond, ReferenceCipher::aesCbcEncrypt(other, initVector(), "hello"));
}

TEST_P(QVEncryptUtilsCipherTest, SendAndReceiveThreadsShareOneInstance) {
  const std::string outgoing(3000, 'o');
  const std::string incoming = ReferenceCipher::aesCbcEncrypt(key(), initVector(), "in");
  const std::string expectedOut = ReferenceCipher::aesCbcEncrypt(key(), initVector(), outgoing);
  // Each counter is written by one thread only, and both are read after the join, so they need no
  // lock. The cipher is shared without one as well, which is the point of the test.
  int sendFailures = 0;
  int receiveFailures = 0;
  std::thread sender([&] {
    for (int i = 0; i < 2000; ++i) {
      std::string cipherText;
      if (!encrypt(outgoing, cipherText) || cipherText != expectedOut) ++sendFailures;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    std::string plain;
    if (!decrypt(incoming, plain) || plain != "in") ++receiveFailures;
  }
  sender.join();
  EXPECT_EQ(sendFailures, 0);
  EXPECT_EQ(receiveFailures, 0);
}

TEST(QVEncryptUtilsTest, WithoutSetUpNothingIsEncrypted) {
  std::unique_ptr<QVEncryptUtils> cipher(QVEncryptUtils::createInstance());
  unsigned char* out = nullptr;
  int outLen = 0;
  EXPECT_FALSE(cipher->symmetricEncrypt(bytesOf("secret"), 6, &out, outLen));
  // Sixteen bytes make a whole block, so the length gives no reason to fail and the missing key
  // must be the cause.
  EXPECT_FALSE(cipher->symmetricDecrypt(bytesOf(std::string(16, 'c')), 16, &out, outLen));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(cipher->aesEncrypt("secret", 0), "");

  ASSERT_TRUE(cipher->initAES128cbc(bytesOf(kKey128), 16));
  ASSERT_TRUE(cipher->unInitAES128cbc());
  EXPECT_EQ(cipher->aesEncrypt("secret", 0), "");
}

TEST(QVEncryptUtilsTest, KeyShorterThanTheCipherNeedsIsRefused) {
  std::unique_ptr<QVEncryptUtils> cipher(QVEncryptUtils::createInstance());
  EXPECT_FALSE(cipher->initAES128cbc(bytesOf(kKey128), 15));
  // Sixteen bytes would do for AES-128 but are half of what AES-256 needs, so the check depends on
  // the variant.
  EXPECT_FALSE(cipher->initAES256cbc(bytesOf(kKey256), 16));
  EXPECT_FALSE(cipher->initAES128cbc(nullptr, 16));
  EXPECT_EQ(cipher->aesEncrypt("secret", 0), "") << "a refused key leaves no set-up behind";
}

// Only flag 1 leaves out the closing line feed; 7 behaves like 0. Empty data therefore gives a
// lone line feed with flag 0 and nothing with flag 1.
TEST(QVEncryptUtilsBase64Test, ShortInputs) {
  struct Case {
    std::string data;
    int lineFlag;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"abc", 0, "YWJj\n"}, {"abc", 1, "YWJj"},  {"abc", 7, "YWJj\n"},
      {"", 0, "\n"},        {"", 1, ""},         {"a", 1, "YQ=="},
      {"ab", 0, "YWI=\n"},  {std::string("\0\xff", 2), 1, "AP8="},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(QVEncryptUtils::b64Encode(bytesOf(item.data), static_cast<int>(item.data.size()),
                                        item.lineFlag),
              item.text)
        << "flag " << item.lineFlag << " for \"" << item.data << "\"";
  }
}

TEST(QVEncryptUtilsBase64Test, LongInputWrapsAtSeventyTwoOnlyWithFlagZero) {
  std::string data;
  // 37 is odd, so the products modulo 256 run through all byte values before repeating, and the
  // sample contains each of them.
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 37));
  const std::string reference = ReferenceCipher::base64(data);

  const std::string oneLine = QVEncryptUtils::b64Encode(bytesOf(data), 1000, 1);
  EXPECT_EQ(oneLine, reference);

  const std::string wrapped = QVEncryptUtils::b64Encode(bytesOf(data), 1000, 0);
  std::string expected;
  // 1000 bytes make 1336 characters: 18 full lines of 72 and a last one of 40, each followed by a
  // line feed.
  for (size_t at = 0; at < reference.size(); at += 72) {
    expected += reference.substr(at, 72) + "\n";
  }
  EXPECT_EQ(wrapped, expected);
  EXPECT_EQ(ReferenceCipher::unbase64(wrapped), data);

  // 54 bytes fill exactly one line: its own line feed, then the closing one.
  const std::string line = QVEncryptUtils::b64Encode(bytesOf(data), 54, 0);
  EXPECT_EQ(line.size(), 74u);
  EXPECT_EQ(line.substr(72), "\n\n");
}

// The data itself ends in zeros, so the decoder has to work out the length from the padding signs
// rather than trim zero bytes. 203 bytes leave two over after the last full group of three, which
// gives one sign.
TEST(QVEncryptUtilsBase64Test, DecodeIgnoresLineBreaksAndKeepsTrailingZeros) {
  const std::string data = std::string(200, 'd') + std::string(3, '\0');
  const std::string wrapped = QVEncryptUtils::b64Encode(bytesOf(data), 203, 0);
  const std::string oneLine = QVEncryptUtils::b64Encode(bytesOf(data), 203, 1);
  ASSERT_NE(wrapped, oneLine);
  for (const std::string& text : {wrapped, oneLine}) {
    char* out = nullptr;
    int outLen = -1;
    QVEncryptUtils::b64Decode(text, &out, outLen);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(adopt(out, outLen), data);
  }
}

// Decoding nothing still allocates: the caller gets a non-null array holding just a terminator and
// must delete it.
TEST(QVEncryptUtilsBase64Test, DecodeOfEmptyTextIsAnEmptyArray) {
  char* out = nullptr;
  int outLen = -1;
  QVEncryptUtils::b64Decode("", &out, outLen);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(outLen, 0);
  EXPECT_EQ(out[0], 0);
  delete[] out;
}

TEST(QVEncryptUtilsKeyTest, KeysAreRandomWithoutZeroBytes) {
  for (int len : {16, 32}) {
    unsigned char* first = nullptr;
    unsigned char* second = nullptr;
    int asked = len;
    ASSERT_TRUE(QVEncryptUtils::generateSymmetricKey(&first, asked));
    ASSERT_TRUE(QVEncryptUtils::generateSymmetricKey(&second, asked));
    EXPECT_EQ(asked, len) << "the length is read, not written";
    // The array holds one byte more than the key, a terminator, so len + 1 bytes are adopted and
    // the last is checked separately from the key bytes.
    const std::string a = adopt(first, len + 1);
    const std::string b = adopt(second, len + 1);
    EXPECT_EQ(a.back(), '\0');
    EXPECT_EQ(std::count(a.begin(), a.end() - 1, '\0'), 0);
    EXPECT_EQ(std::count(b.begin(), b.end() - 1, '\0'), 0);
    EXPECT_NE(a, b);
  }
}

TEST(QVEncryptUtilsKeyTest, ZeroBytesAreReplacedOverManyKeys) {
  // 4,000 keys of 32 bytes draw about 500 zero bytes that must all be replaced.
  for (int i = 0; i < 4000; ++i) {
    unsigned char* key = nullptr;
    int len = 32;
    ASSERT_TRUE(QVEncryptUtils::generateSymmetricKey(&key, len));
    // Only the 32 key bytes are adopted here; including the terminator would make the search below
    // find a zero every time.
    const std::string bytes = adopt(key, 32);
    ASSERT_EQ(bytes.find('\0'), std::string::npos) << "key " << i;
  }
}

// Zero and negative lengths are refused before anything is handed out, so the pointer stays null
// through both calls.
TEST(QVEncryptUtilsKeyTest, NonPositiveLengthIsRefused) {
  unsigned char* key = nullptr;
  int len = 0;
  EXPECT_FALSE(QVEncryptUtils::generateSymmetricKey(&key, len));
  len = -4;
  EXPECT_FALSE(QVEncryptUtils::generateSymmetricKey(&key, len));
  EXPECT_EQ(key, nullptr);
}

// Makes a well-formed public key of the wrong kind, so that its refusal has to rest on the key
// type and not on broken PEM. Returns an empty string if a step fails.
std::string ellipticCurvePublicPem() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
  if (!key || !out || PEM_write_bio_PUBKEY(out.get(), key.get()) != 1) return "";
  char* data = nullptr;
  // The pointer leads into the BIO's own memory and has no terminator, so the text is copied by
  // length before the BIO is freed.
  const long length = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(length));
}

class QVEncryptUtilsRsaTest : public ::testing::Test {
 protected:
  // Generating an RSA key is slow, so one is shared by the whole suite. The tests only read it.
  static void SetUpTestSuite() { sKey = std::make_unique<TestRsaKey>(2048); }
  static void TearDownTestSuite() { sKey.reset(); }

  // The RSA ciphertext, or nothing when refused.
  static bool encrypt(const std::string& pem, const std::string& data, std::string& result) {
    unsigned char* out = nullptr;
    int outLen = -1;
    if (!QVEncryptUtils::encryptByRSAPublicKey(bytesOf(pem), static_cast<int>(pem.size()),
                                               bytesOf(data), static_cast<int>(data.size()),
                                               &out, outLen)) {
      EXPECT_EQ(out, nullptr);
      return false;
    }
    result = adopt(out, outLen);
    return true;
  }

  static std::unique_ptr<TestRsaKey> sKey;
};

std::unique_ptr<TestRsaKey> QVEncryptUtilsRsaTest::sKey;

// A 2048-bit modulus is 256 bytes and PKCS#1 v1.5 padding takes at least 11, which leaves 245 for
// data; 246 is refused. The ciphertext fills the modulus however short the data is.
TEST_F(QVEncryptUtilsRsaTest, EncryptsUpToTheModulusLessElevenBytes) {
  for (size_t len : {1u, 16u, 32u, 245u}) {
    const std::string data(len, 'k');
    std::string result;
    ASSERT_TRUE(encrypt(sKey->publicPem(), data, result)) << len;
    EXPECT_EQ(result.size(), 256u);
    EXPECT_EQ(sKey->decrypt(result), data);
  }
  std::string result;
  EXPECT_FALSE(encrypt(sKey->publicPem(), std::string(246, 'k'), result));
}

// Equal input must give different output, so ciphertexts cannot be compared with a fixed result;
// the size test decrypts them instead.
TEST_F(QVEncryptUtilsRsaTest, PaddingIsRandomisedEachTime) {
  std::string first;
  std::string second;
  ASSERT_TRUE(encrypt(sKey->publicPem(), "session key", first));
  ASSERT_TRUE(encrypt(sKey->publicPem(), "session key", second));
  EXPECT_NE(first, second);
}

TEST_F(QVEncryptUtilsRsaTest, TextWithoutAnRsaPublicKeyIsRefused) {
  const std::string pem = sKey->publicPem();
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"plain text", "not a key at all"},
      {"private key block", sKey->privatePem()},
      {"cut short", pem.substr(0, pem.size() / 2)},
      {"elliptic-curve public key", ellipticCurvePublicPem()},
  };
  for (const auto& item : texts) {
    std::string result;
    EXPECT_FALSE(encrypt(item.second, "data", result)) << item.first;
  }
}

// Digests are encoded without a closing line feed. MD5's 16 bytes take 24 characters and SHA-256's
// 32 bytes take 44, whatever the input length, as the 5000-byte case shows.
TEST(QVEncryptUtilsHashTest, DigestsAreSingleLineBase64) {
  struct Case {
    QVHashType type;
    std::string data;
    std::string digest;
  };
  const std::vector<Case> cases = {
      {QVHashType::MD5, "abc", "kAFQmDzST7DWlj99KOF/cg=="},
      {QVHashType::MD5, "", "1B2M2Y8AsgTpgAmY7PhCfg=="},
      {QVHashType::SHA256, "abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
  };
  for (const auto& item : cases) {
    std::string out;
    ASSERT_TRUE(QVEncryptUtils::calculateDataHash(
        bytesOf(item.data), static_cast<int>(item.data.size()), item.type, out));
    EXPECT_EQ(out, item.digest);
  }
  std::string out;
  ASSERT_TRUE(QVEncryptUtils::calculateDataHash(bytesOf(std::string(5000, 'h')), 5000,
                                                QVHashType::SHA256, out));
  EXPECT_EQ(out.size(), 44u);
}

// The cast produces a type that is refused, and the earlier content of the output shows that it is
// not cleared on failure.
TEST(QVEncryptUtilsHashTest, UnknownTypeIsRefusedAndLeavesTheOutputAlone) {
  std::string out = "before";
  EXPECT_FALSE(
      QVEncryptUtils::calculateDataHash(bytesOf("abc"), 3, static_cast<QVHashType>(2), out));
  EXPECT_EQ(out, "before");
}

}  // namespace
}  // namespace quorvex
