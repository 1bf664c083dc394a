/*
 * Keeps the session key, its length, the encryption type and the cipher in step from one handshake
 * to the next. initSymmetricEncrypt undoes the previous round and makes the key that
 * encryptByRSAPublicKey then wraps for the server, so it has to run first. The recorded type
 * steers both payload directions: with encryption off, encrypting yields an empty string while
 * decrypting passes its input through.
 */
#include "QVCryptoAdapter.h"

#include <openssl/crypto.h>

#include <climits>

#include "ProtocolEnums.h"
#include "QVLog.h"

namespace quorvex {

namespace {

const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Guards the cast to int in encryptByRSAPublicKey, which would turn an oversized length into a
// wrong one.
bool fitsInt(const std::string& text) { return text.size() <= static_cast<size_t>(INT_MAX); }

// The session key length of an encryption type, or 0 for a type without one.
int keyLengthOf(int type) {
  switch (type) {
    case protocol::ENCRYPT_AES_128:
      return 16;
    case protocol::ENCRYPT_AES_256:
      return 32;
    default:
      return 0;
  }
}

}  // namespace

QVCryptoAdapter::QVCryptoAdapter() : mCipher(QVEncryptUtils::createInstance()) {}

QVCryptoAdapter::~QVCryptoAdapter() { dropKey(); }

bool QVCryptoAdapter::initSymmetricEncrypt(int type) {
  unInitSymmetricEncrypt();
  if (type == protocol::ENCRYPT_NONE) return true;
  const int keyLength = keyLengthOf(type);
  if (keyLength == 0) return false;

  // Recorded before the key exists, so the type stays set when key generation or cipher set-up
  // fails. The next unInitSymmetricEncrypt then still undoes that kind of cipher.
  mEncryptType = type;
  unsigned char* key = nullptr;
  int length = keyLength;
  if (!QVEncryptUtils::generateSymmetricKey(&key, length)) return false;
  mSessionKey.reset(key);
  mKeyLength = keyLength;
  return type == protocol::ENCRYPT_AES_128 ? mCipher->initAES128cbc(key, keyLength)
                                           : mCipher->initAES256cbc(key, keyLength);
}

// True when there was nothing to undo. The key and the type are dropped even when the cipher
// reports a failure.
bool QVCryptoAdapter::unInitSymmetricEncrypt() {
  bool result = true;
  if (mEncryptType == protocol::ENCRYPT_AES_128) result = mCipher->unInitAES128cbc();
  if (mEncryptType == protocol::ENCRYPT_AES_256) result = mCipher->unInitAES256cbc();
  dropKey();
  mEncryptType = protocol::ENCRYPT_NONE;
  return result;
}

void QVCryptoAdapter::dropKey() {
  // The wipe comes first because it needs both the buffer and mKeyLength. OPENSSL_cleanse is not
  // optimised away, as a plain memset before a release may be.
  if (mSessionKey) OPENSSL_cleanse(mSessionKey.get(), static_cast<size_t>(mKeyLength));
  mSessionKey.reset();
  mKeyLength = 0;
}

std::string QVCryptoAdapter::symmetricEncrypt(const std::string& plain) {
  std::string text;
  if (mEncryptType <= protocol::ENCRYPT_NONE || !mCipher->encryptToText(plain, 0, text)) {
    return "";
  }
  return text;
}

std::string QVCryptoAdapter::symmetricDecrypt(const std::string& text) {
  std::string plain;
  // An encrypted empty body and a failure look the same here; symmetricDecryptTo tells them apart.
  return symmetricDecryptTo(text, plain) ? plain : std::string();
}

bool QVCryptoAdapter::symmetricDecryptTo(const std::string& text, std::string& plain) {
  if (mEncryptType < protocol::ENCRYPT_AES_128) {
    plain = text;
    return true;
  }
  const bool decrypted = mCipher->decryptText(text, plain);
  // Only lengths and results: never the key or what the payload holds.
  if (!decrypted) {
    QVLog::getInstance(0)->getErrorLogStream() << "symmetricDecrypt fail: " << decrypted;
    plain.clear();
    return false;
  }
  QVLog::getInstance(0)->getDebugLogStream() << "symmetricDecrypt OK: " << plain.size();
  return true;
}

std::string QVCryptoAdapter::encryptByRSAPublicKey(const std::string& publicKey) {
  if (mKeyLength == 0 || !mSessionKey || publicKey.empty() || !fitsInt(publicKey)) return "";
  unsigned char* wrapped = nullptr;
  int wrappedLen = 0;
  if (!QVEncryptUtils::encryptByRSAPublicKey(bytesOf(publicKey),
                                             static_cast<int>(publicKey.size()),
                                             mSessionKey.get(), mKeyLength, &wrapped,
                                             wrappedLen)) {
    return "";
  }
  // Takes over the wrapped key's buffer, so it is released once the base64 text is built.
  std::unique_ptr<unsigned char[]> owned(wrapped);
  return QVEncryptUtils::b64Encode(owned.get(), wrappedLen, 0);
}

}  // namespace quorvex
