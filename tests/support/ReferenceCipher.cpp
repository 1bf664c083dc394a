/*
 * Runs AES-CBC, base64 and RSA through OpenSSL's EVP calls, with std::string as the byte
 * container, so zero bytes inside the data survive. Both AES directions go through one helper that
 * joins the Update and Final output, while the RSA operations call OpenSSL twice, first for the
 * buffer size and then for the result. A key pair keeps its OpenSSL key for decryption next to two
 * PEM texts, the public one in the form that the encryption side parses. Failures surface as
 * std::runtime_error, and unique_ptr releases the temporary OpenSSL objects on those paths.
 */
#include "ReferenceCipher.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>
#include <vector>

namespace quorvex {
namespace test {

namespace {

const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Picks the variant by key length in bytes; a 24-byte key (AES-192) is refused like any other
// length.
const EVP_CIPHER* cipherFor(const std::string& key) {
  if (key.size() == 16) return EVP_aes_128_cbc();
  if (key.size() == 32) return EVP_aes_256_cbc();
  throw std::runtime_error("AES key must be 16 or 32 bytes");
}

std::string runCipher(bool encrypt, const std::string& key, const std::string& iv,
                      const std::string& input, bool padding) {
  // OpenSSL gets only a pointer to the vector and reads 16 bytes from it, so a shorter string
  // would be read past its end.
  if (iv.size() != 16) throw std::runtime_error("AES-CBC vector must be 16 bytes");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
      EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // Room for the input plus two blocks: padding adds 1 to 16 bytes, so 16 bytes of plain text
  // become 32 of cipher text, in a buffer of 48.
  std::vector<unsigned char> output(input.size() + 32);
  int body = 0;
  int tail = 0;
  if (!context ||
      EVP_CipherInit_ex(context.get(), cipherFor(key), nullptr, bytesOf(key), bytesOf(iv),
                        encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) != 1 ||
      EVP_CipherUpdate(context.get(), output.data(), &body, bytesOf(input),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), output.data() + body, &tail) != 1) {
    throw std::runtime_error("reference AES-CBC refused the input");
  }
  // Final writes right behind what Update wrote, so the result is the sum. Encrypting 20 bytes
  // with padding gives 16 + 16 = 32; decrypting those 32 gives 16 + 4 = 20, as the last block is
  // held back until its padding is checked.
  return std::string(reinterpret_cast<const char*>(output.data()),
                     static_cast<size_t>(body + tail));
}

// Copies the text out by length, since the pointer leads into the BIO's own memory, which is not
// zero-terminated and goes with the BIO.
std::string drain(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(length));
}

}  // namespace

std::string ReferenceCipher::aesCbcEncrypt(const std::string& key, const std::string& iv,
                                           const std::string& plain, bool padding) {
  return runCipher(true, key, iv, plain, padding);
}

std::string ReferenceCipher::aesCbcDecrypt(const std::string& key, const std::string& iv,
                                           const std::string& cipherText, bool padding) {
  return runCipher(false, key, iv, cipherText, padding);
}

std::string ReferenceCipher::base64(const std::string& bytes) {
  // Four characters for every three bytes begun, plus the terminating zero that OpenSSL writes: 4
  // bytes need (4 + 2) / 3 * 4 + 1 = 9. The returned length, here 8, leaves out that zero.
  std::vector<unsigned char> text((bytes.size() + 2) / 3 * 4 + 1);
  const int length =
      EVP_EncodeBlock(text.data(), bytesOf(bytes), static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(length));
}

std::string ReferenceCipher::unbase64(const std::string& text) {
  std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(
      EVP_ENCODE_CTX_new(), &EVP_ENCODE_CTX_free);
  std::vector<unsigned char> bytes(text.size() + 1);
  int body = 0;
  int tail = 0;
  if (!context) throw std::runtime_error("no base64 context");
  EVP_DecodeInit(context.get());
  // Update returns 0 once it has met the end of the data, which is no error, so only a negative
  // result fails. Final catches a last group with fewer than four characters.
  if (EVP_DecodeUpdate(context.get(), bytes.data(), &body, bytesOf(text),
                       static_cast<int>(text.size())) < 0 ||
      EVP_DecodeFinal(context.get(), bytes.data() + body, &tail) != 1) {
    throw std::runtime_error("not base64 text");
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<size_t>(body + tail));
}

// PKCS#1 v1.5 fills up with random bytes, so equal inputs give different cipher texts: check a
// result by decrypting it, not by comparing. The padding takes at least 11 bytes, so a 2048-bit
// key (256 bytes) seals at most 245.
std::string ReferenceCipher::rsaEncrypt(const std::string& publicPem, const std::string& plain) {
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size())), &BIO_free);
  // The BIO reads publicPem in place, without a copy. A failed BIO ends in the same exception as
  // an unreadable key.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      in ? PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
  if (!key) throw std::runtime_error("not a PEM public key");
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new(key.get(), nullptr), &EVP_PKEY_CTX_free);
  size_t length = 0;
  if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_encrypt(context.get(), nullptr, &length, bytesOf(plain), plain.size()) != 1) {
    throw std::runtime_error("RSA encryption could not start");
  }
  std::vector<unsigned char> sealed(length);
  if (EVP_PKEY_encrypt(context.get(), sealed.data(), &length, bytesOf(plain), plain.size()) !=
      1) {
    throw std::runtime_error("RSA encryption failed");
  }
  return std::string(reinterpret_cast<const char*>(sealed.data()), length);
}

TestRsaKey::TestRsaKey(int bits) {
  mKey = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
  if (mKey == nullptr) throw std::runtime_error("RSA key generation failed");
  std::unique_ptr<BIO, decltype(&BIO_free)> publicOut(BIO_new(BIO_s_mem()), &BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> privateOut(BIO_new(BIO_s_mem()), &BIO_free);
  if (!publicOut || !privateOut || PEM_write_bio_PUBKEY(publicOut.get(), mKey) != 1 ||
      PEM_write_bio_PrivateKey(privateOut.get(), mKey, nullptr, nullptr, 0, nullptr,
                               nullptr) != 1) {
    // The destructor does not run for an object whose constructor throws, so the key is freed
    // here.
    EVP_PKEY_free(mKey);
    throw std::runtime_error("RSA key could not be written as PEM");
  }
  mPublicPem = drain(publicOut.get());
  mPrivatePem = drain(privateOut.get());
}

TestRsaKey::~TestRsaKey() { EVP_PKEY_free(mKey); }

// Clearing the source's pointer leaves one owner; the source's destructor then frees a null key,
// which OpenSSL ignores.
TestRsaKey::TestRsaKey(TestRsaKey&& other) noexcept
    : mKey(other.mKey),
      mPublicPem(std::move(other.mPublicPem)),
      mPrivatePem(std::move(other.mPrivatePem)) {
  other.mKey = nullptr;
}

std::string TestRsaKey::decrypt(const std::string& cipherText) const {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new(mKey, nullptr), &EVP_PKEY_CTX_free);
  size_t length = 0;
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_decrypt(context.get(), nullptr, &length, bytesOf(cipherText),
                       cipherText.size()) != 1) {
    throw std::runtime_error("RSA decryption could not start");
  }
  // The first call reports an upper bound, 256 bytes for a 2048-bit key; the second sets length to
  // the real size, which is why the result is cut by length and not by plain.size().
  std::vector<unsigned char> plain(length);
  if (EVP_PKEY_decrypt(context.get(), plain.data(), &length, bytesOf(cipherText),
                       cipherText.size()) != 1) {
    throw std::runtime_error("RSA decryption failed");
  }
  return std::string(reinterpret_cast<const char*>(plain.data()), length);
}

}  // namespace test
}  // namespace quorvex
