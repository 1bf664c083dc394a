/*
 * Turns byte strings into encrypted base64 text and back, and supplies the random keys, RSA
 * encryption and digests used around that. encryptToText() and decryptText() chain the virtual
 * cipher calls, carried out by the subclass that createInstance() makes, with the static base64
 * functions, so an instance needs a successful init before either can work. Key generation and RSA
 * encryption hold their result in a unique_ptr until the last check has passed; a failing path
 * frees it and leaves the caller's pointer as it was.
 */
#include "QVEncryptUtils.h"

// libb64's C headers declare their functions without C linkage.
extern "C" {
#include <b64/cdecode.h>
#include <b64/cencode.h>
}
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "QVEncryptUtilsImpl.h"

#ifndef QV_PAYLOAD_IV
#error "QV_PAYLOAD_IV must be defined by the build (16 ASCII characters)"
#endif

namespace quorvex {

namespace {

// sizeof counts the literal's terminating zero, hence the + 1: 16 characters give 17.
static_assert(sizeof(QV_PAYLOAD_IV) == QVEncryptUtils::kInitVectorLength + 1,
              "QV_PAYLOAD_IV must be exactly 16 characters");

// libb64 ends a line after this many characters of output.
constexpr size_t kBase64LineLength = 72;
// PKCS#1 v1.5 padding takes at least this many bytes of the modulus.
constexpr int kPkcs1Overhead = 11;

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

// One random byte from 1 to 255, every value equally likely.
bool randomNonZeroByte(unsigned char& byte) {
  // Drawing again, rather than replacing a zero with some fixed value, is what keeps the 255
  // remaining values equally likely.
  do {
    if (RAND_bytes(&byte, 1) != 1) return false;
  } while (byte == 0);
  return true;
}

}  // namespace

bool QVEncryptUtils::failWithOpenSslError() {
  ERR_clear_error();
  return false;
}

// A null pointer passes when the length is 0, so code that accepts empty input must not assume
// that `data` itself can be read.
bool QVEncryptUtils::isReadable(const unsigned char* data, int len) {
  return len >= 0 && (len == 0 || data != nullptr);
}

QVEncryptUtils* QVEncryptUtils::createInstance() { return new QVEncryptUtilsImpl(); }

const unsigned char* QVEncryptUtils::initVector() {
  return reinterpret_cast<const unsigned char*>(QV_PAYLOAD_IV);
}

bool QVEncryptUtils::encryptToText(const std::string& plain, int lineFlag, std::string& text) {
  if (plain.size() > static_cast<size_t>(INT_MAX)) return false;
  unsigned char* cipherText = nullptr;
  int cipherLen = 0;
  if (!symmetricEncrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size()), &cipherText, cipherLen)) {
    return false;
  }
  // The cipher hands out a new[] array; owning it here frees it even if the encoding below throws.
  // Two bytes of plaintext become 16 bytes of ciphertext and 24 base64 characters, plus a line
  // feed unless lineFlag is 1.
  std::unique_ptr<unsigned char[]> owned(cipherText);
  text = b64Encode(owned.get(), cipherLen, lineFlag);
  return true;
}

bool QVEncryptUtils::decryptText(const std::string& text, std::string& plain) {
  char* decoded = nullptr;
  int decodedLen = 0;
  // This hands out an array even for empty or oversized text, with decodedLen 0 in both cases.
  // Decryption then fails for lack of a full final block, so such text returns false and `plain`
  // keeps its value.
  b64Decode(text, &decoded, decodedLen);
  std::unique_ptr<char[]> ownedDecoded(decoded);

  unsigned char* plainBytes = nullptr;
  int plainLen = 0;
  if (!symmetricDecrypt(reinterpret_cast<const unsigned char*>(ownedDecoded.get()), decodedLen,
                        &plainBytes, plainLen)) {
    return false;
  }
  std::unique_ptr<unsigned char[]> ownedPlain(plainBytes);
  // Assigning by length keeps zero bytes inside the plaintext; the closing zero is not part of it.
  plain.assign(reinterpret_cast<const char*>(ownedPlain.get()), static_cast<size_t>(plainLen));
  return true;
}

std::string QVEncryptUtils::b64Encode(const unsigned char* data, int len, int lineFlag) {
  if (!isReadable(data, len)) return "";
  // Room for every group of 3 bytes, a partial one included, as 4 characters, plus the line feeds.
  // 16 bytes give 24 characters and 1 line feed; 54 bytes give 72 characters and 2, one for the
  // full line and one at the end.
  const size_t characters = (static_cast<size_t>(len) + 2) / 3 * 4;
  const size_t lineFeeds = characters / kBase64LineLength + 1;
  std::string text(characters + lineFeeds, '\0');

  base64_encodestate state;
  base64_init_encodestate(&state);
  int written = base64_encode_block(reinterpret_cast<const char*>(data), len, &text[0], &state);
  written += base64_encode_blockend(&text[0] + written, &state);
  text.resize(static_cast<size_t>(written));

  // libb64 always breaks lines; the single-line form takes them out again.
  if (lineFlag == 1) text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

void QVEncryptUtils::b64Decode(const std::string& text, char** out, int& outLen) {
  if (out == nullptr) return;
  outLen = 0;
  if (text.size() >= static_cast<size_t>(INT_MAX)) {
    *out = new char[1]();
    return;
  }
  std::unique_ptr<char[]> buffer(new char[text.size() + 1]());
  if (!text.empty()) {
    base64_decodestate state;
    base64_init_decodestate(&state);
    outLen = base64_decode_block(text.data(), static_cast<int>(text.size()), buffer.get(),
                                 &state);
  }
  *out = buffer.release();
}

bool QVEncryptUtils::generateSymmetricKey(unsigned char** key, int& len) {
  // INT_MAX is refused because the array needs len + 1 bytes, which would overflow.
  if (key == nullptr || len <= 0 || len == INT_MAX) return false;
  if (RAND_status() != 1) return false;

  std::unique_ptr<unsigned char[]> bytes(new unsigned char[len + 1]());
  if (RAND_bytes(bytes.get(), len) != 1) return failWithOpenSslError();
  // No key byte may be zero: the zero after the key is what ends it.
  for (int i = 0; i < len; ++i) {
    if (bytes[i] == 0 && !randomNonZeroByte(bytes[i])) return failWithOpenSslError();
  }
  *key = bytes.release();
  return true;
}

bool QVEncryptUtils::encryptByRSAPublicKey(const unsigned char* pem, int pemLen,
                                           const unsigned char* data, int dataLen,
                                           unsigned char** out, int& outLen) {
  if (pem == nullptr || pemLen <= 0 || out == nullptr || !isReadable(data, dataLen)) {
    return false;
  }
  // The BIO reads `pem` in place without copying it, so the caller's bytes must stay valid until
  // the key has been parsed.
  std::unique_ptr<BIO, BioDeleter> reader(BIO_new_mem_buf(pem, pemLen));
  if (!reader) return failWithOpenSslError();
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(
      PEM_read_bio_PUBKEY(reader.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return failWithOpenSslError();

  const int size = EVP_PKEY_get_size(key.get());
  // A 2048-bit key has a size of 256 bytes and takes at most 245 bytes of data, so a 32-byte AES
  // key fits easily.
  if (size <= kPkcs1Overhead || dataLen > size - kPkcs1Overhead) return false;

  std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(
      EVP_PKEY_CTX_new(key.get(), nullptr));
  if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) {
    return failWithOpenSslError();
  }
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]());
  // Goes in as the capacity of the buffer and comes back as the number of bytes written.
  size_t written = static_cast<size_t>(size);
  const unsigned char none = 0;
  if (EVP_PKEY_encrypt(context.get(), buffer.get(), &written, dataLen > 0 ? data : &none,
                       static_cast<size_t>(dataLen)) != 1) {
    return failWithOpenSslError();
  }
  if (written != static_cast<size_t>(size)) return false;
  *out = buffer.release();
  outLen = size;
  return true;
}

bool QVEncryptUtils::calculateDataHash(const unsigned char* data, int len, QVHashType type,
                                       std::string& out) {
  const EVP_MD* digest = nullptr;
  // There is no default case: a value outside the enum leaves `digest` null and is refused below.
  switch (type) {
    case QVHashType::MD5:
      digest = EVP_md5();
      break;
    case QVHashType::SHA256:
      digest = EVP_sha256();
      break;
  }
  if (digest == nullptr || !isReadable(data, len)) return false;

  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int valueLen = 0;
  const unsigned char none = 0;
  if (EVP_Digest(len > 0 ? data : &none, static_cast<size_t>(len), value, &valueLen, digest,
                 nullptr) != 1) {
    return failWithOpenSslError();
  }
  // Digests of 16 and 32 bytes encode to 24 and 44 characters, less than one 72-character line, so
  // the only line feed is the last character. A 64-byte digest would have another one inside the
  // text, which pop_back() would not remove.
  std::string text = b64Encode(value, static_cast<int>(valueLen), 0);
  text.pop_back();  // the closing line feed
  out = std::move(text);
  return true;
}

}  // namespace quorvex
