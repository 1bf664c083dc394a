// A payload cipher for frame tests, built on OpenSSL directly (ReferenceCipher) so that the
// frame code is checked against an independent cipher: AES-128-CBC under a fixed test key
// and vector, carried as base64 text the way the session-key adapter carries it. It counts
// its calls, and can be told to fail or to hold no key (then it decrypts to its input,
// as the adapter does before encryption is agreed).
//
// Safe from several threads at once: the counters are atomic and the rest is constant.
#ifndef QUORVEX_TESTS_PROTOCOL_TESTCIPHER_H
#define QUORVEX_TESTS_PROTOCOL_TESTCIPHER_H

#include <atomic>
#include <stdexcept>
#include <string>

#include "CryptoHandler.h"
#include "ReferenceCipher.h"

namespace quorvex {
namespace protocol {

class TestCipher final : public CryptoHandler {
 public:
  static std::string key() { return "test-session-key"; }
  static std::string iv() { return "fedcba9876543210"; }

  // What the server does with a clear body, and undoes with one it receives.
  static std::string encrypt(const std::string& plain) {
    return test::ReferenceCipher::base64(test::ReferenceCipher::aesCbcEncrypt(key(), iv(), plain));
  }
  static std::string decrypt(const std::string& text) {
    return test::ReferenceCipher::aesCbcDecrypt(key(), iv(), test::ReferenceCipher::unbase64(text));
  }

  bool initSymmetricEncrypt(int) override { return true; }
  bool unInitSymmetricEncrypt() override { return true; }
  std::string encryptByRSAPublicKey(const std::string&) override { return std::string(); }

  std::string symmetricEncrypt(const std::string& plain) override {
    ++encryptCalls;
    if (failing) return std::string();
    return encrypt(plain);
  }

  std::string symmetricDecrypt(const std::string& text) override {
    std::string plain;
    return symmetricDecryptTo(text, plain) ? plain : std::string();
  }

  bool symmetricDecryptTo(const std::string& text, std::string& plain) override {
    ++decryptCalls;
    if (failing) return false;
    if (!hasKey) {
      plain = text;
      return true;
    }
    try {
      plain = decrypt(text);
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }

  std::atomic<bool> failing{false};
  std::atomic<bool> hasKey{true};
  std::atomic<int> encryptCalls{0};
  std::atomic<int> decryptCalls{0};
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PROTOCOL_TESTCIPHER_H
