/*
 * Encrypts and decrypts whole messages with AES-CBC through two OpenSSL contexts that share one
 * key. setUp() builds the pair for either key size, after which each call restarts its context
 * from the fixed vector and so does not depend on earlier messages. Output buffers reach the
 * caller only on success. The text forms go through the base class, which calls back into the raw
 * operations here, and these take the lock.
 */
#include "QVEncryptUtilsImpl.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace quorvex {

namespace {

constexpr int kBlockSize = 16;

// Runs one whole message through a set-up context, in the direction it was set up for.
// Restarting with the vector alone keeps cipher and key: every message starts afresh.
bool cipherOneMessage(EVP_CIPHER_CTX* context, const unsigned char* in, int inLen,
                      unsigned char* out, int& outLen) {
  // Encrypting 20 bytes writes 16 in the update and 16 in the final step, 32 in all. Decrypting
  // those 32 writes 16 first, because the last block is held back until its padding can be
  // checked, and then the remaining 4.
  int body = 0;
  int tail = 0;
  if (EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, QVEncryptUtils::initVector(),
                        -1) != 1 ||
      EVP_CipherUpdate(context, out, &body, in, inLen) != 1 ||
      EVP_CipherFinal_ex(context, out + body, &tail) != 1) {
    return false;
  }
  outLen = body + tail;
  return true;
}

}  // namespace

void QVEncryptUtilsImpl::ContextDeleter::operator()(EVP_CIPHER_CTX* context) const {
  EVP_CIPHER_CTX_free(context);
}

bool QVEncryptUtilsImpl::initAES128cbc(const unsigned char* key, int keyLen) {
  return setUp(EVP_aes_128_cbc(), key, keyLen);
}

// Both unInit methods drop the same pair of contexts, so either one ends a set-up of either key
// size.
bool QVEncryptUtilsImpl::unInitAES128cbc() {
  releaseContexts();
  return true;
}

bool QVEncryptUtilsImpl::initAES256cbc(const unsigned char* key, int keyLen) {
  return setUp(EVP_aes_256_cbc(), key, keyLen);
}

bool QVEncryptUtilsImpl::unInitAES256cbc() {
  releaseContexts();
  return true;
}

bool QVEncryptUtilsImpl::setUp(const EVP_CIPHER* cipher, const unsigned char* key,
                               int keyLen) {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  // Releasing before the key is checked means that a refused key leaves the instance not set up
  // instead of running on with the old key. releaseContexts() locks mLock again, which is why the
  // mutex is recursive.
  releaseContexts();
  if (key == nullptr || keyLen < EVP_CIPHER_get_key_length(cipher)) return false;

  Context encrypt(EVP_CIPHER_CTX_new());
  Context decrypt(EVP_CIPHER_CTX_new());
  if (!encrypt || !decrypt) return failWithOpenSslError();
  // Both contexts stay local until both are ready, so the members are never left with one
  // direction set up and the other not.
  if (EVP_EncryptInit_ex(encrypt.get(), cipher, nullptr, key, initVector()) != 1 ||
      EVP_DecryptInit_ex(decrypt.get(), cipher, nullptr, key, initVector()) != 1) {
    return failWithOpenSslError();
  }
  mEncryptContext = std::move(encrypt);
  mDecryptContext = std::move(decrypt);
  return true;
}

void QVEncryptUtilsImpl::releaseContexts() {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  mEncryptContext.reset();
  mDecryptContext.reset();
}

bool QVEncryptUtilsImpl::symmetricEncrypt(const unsigned char* in, int inLen,
                                          unsigned char** out, int& outLen) {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  if (!mEncryptContext || out == nullptr || !isReadable(in, inLen)) return false;
  // Keeps the capacity calculation below from overflowing.
  if (inLen > INT_MAX - kBlockSize) return false;

  // PKCS#7 always adds 1 to 16 bytes, so this is the exact ciphertext size.
  const int capacity = (inLen / kBlockSize) * kBlockSize + kBlockSize;
  // 0 bytes of input need 16, 15 also need 16, and 16 need 32, since a full last block gets a
  // whole block of padding.
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]());
  int written = 0;
  if (!cipherOneMessage(mEncryptContext.get(), in, inLen, buffer.get(), written)) {
    return failWithOpenSslError();
  }
  *out = buffer.release();
  outLen = written;
  return true;
}

bool QVEncryptUtilsImpl::symmetricDecrypt(const unsigned char* in, int inLen,
                                          unsigned char** out, int& outLen) {
  std::lock_guard<std::recursive_mutex> guard(mLock);
  if (!mDecryptContext || out == nullptr || !isReadable(in, inLen)) return false;
  if (inLen == INT_MAX) return false;

  // The plaintext is shorter than the ciphertext, which leaves room for the closing zero.
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[inLen + 1]());
  int written = 0;
  // This also fails when the input is not a multiple of 16 bytes or its padding does not check
  // out, as usually happens with a wrong key.
  if (!cipherOneMessage(mDecryptContext.get(), in, inLen, buffer.get(), written)) {
    return failWithOpenSslError();
  }
  buffer[written] = 0;
  *out = buffer.release();
  outLen = written;
  return true;
}

std::string QVEncryptUtilsImpl::aesEncrypt(const std::string& plain, int lineFlag) {
  std::string text;
  if (plain.empty() || !encryptToText(plain, lineFlag, text)) return "";
  return text;
}

std::string QVEncryptUtilsImpl::aesDecrypt(const std::string& text) {
  std::string plain;
  if (text.empty() || !decryptText(text, plain)) return "";
  return plain;
}

}  // namespace quorvex
