// Reference cryptography for tests, made by calling OpenSSL directly so that a test can
// compare the system's cipher layer with an independent result: AES-CBC with an explicit
// key and vector, and an RSA key pair made on the spot.
#ifndef QUORVEX_TESTS_REFERENCECIPHER_H
#define QUORVEX_TESTS_REFERENCECIPHER_H

#include <openssl/types.h>

#include <memory>
#include <string>

namespace quorvex {
namespace test {

class ReferenceCipher {
 public:
  // AES-CBC, the key size chosen by the key's length (16 or 32 bytes). With `padding`
  // false no PKCS#7 padding is added or removed. Throws std::runtime_error when OpenSSL
  // refuses (for decryption: bad padding, or a length that is not whole blocks).
  static std::string aesCbcEncrypt(const std::string& key, const std::string& iv,
                                   const std::string& plain, bool padding = true);
  static std::string aesCbcDecrypt(const std::string& key, const std::string& iv,
                                   const std::string& cipherText, bool padding = true);

  // Standard base64 without line breaks, and its decoding, which also accepts line feeds.
  // Decoding throws std::runtime_error on text that is not base64.
  static std::string base64(const std::string& bytes);
  static std::string unbase64(const std::string& text);

  // PKCS#1 v1.5 encryption under a PEM "PUBLIC KEY"; throws std::runtime_error when the key
  // does not read or OpenSSL refuses.
  static std::string rsaEncrypt(const std::string& publicPem, const std::string& plain);
};

// An RSA key pair made in the test; move-only.
class TestRsaKey {
 public:
  explicit TestRsaKey(int bits = 2048);
  ~TestRsaKey();
  TestRsaKey(TestRsaKey&& other) noexcept;
  TestRsaKey& operator=(TestRsaKey&&) = delete;
  TestRsaKey(const TestRsaKey&) = delete;
  TestRsaKey& operator=(const TestRsaKey&) = delete;

  // The public key as a PEM "PUBLIC KEY" block, and the private key as PEM "PRIVATE KEY".
  const std::string& publicPem() const { return mPublicPem; }
  const std::string& privatePem() const { return mPrivatePem; }
  // PKCS#1 v1.5 decryption with the private key; throws std::runtime_error on failure.
  std::string decrypt(const std::string& cipherText) const;

 private:
  EVP_PKEY* mKey = nullptr;
  std::string mPublicPem;
  std::string mPrivatePem;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_REFERENCECIPHER_H
