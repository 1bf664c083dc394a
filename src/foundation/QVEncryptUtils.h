// The cipher toolbox of the message-server connection, over OpenSSL's libcrypto and libb64:
// AES-CBC payload encryption with 128-bit or 256-bit keys, base64 text around raw bytes,
// random session keys, RSA public-key encryption of such a key, and MD5 or SHA-256 digests.
//
// The keyed operations are virtual and implemented by QVEncryptUtilsImpl (one encryption and
// one decryption context per instance); the stateless operations are static.
//
// Ownership: every array handed out through an output pointer is made with new[]; the
// caller owns it and releases it with delete[]. A failed operation hands out nothing.
// createInstance() hands its caller a new object to delete.
//
// Wire compatibility: every message is encrypted on its own from the same fixed
// initialisation vector (the build setting QV_PAYLOAD_IV), in CBC mode with PKCS#7 padding
// and no MAC; the session key travels under PKCS#1 v1.5 RSA padding. This is what the
// message server speaks; changing any of it makes our frames unreadable to it.
//
// Thread safety: the static operations keep no state and may run on any thread. An instance
// serialises its own keyed operations with a recursive mutex, so one instance may be shared
// by a sending and a receiving thread.
#ifndef QUORVEX_QVENCRYPTUTILS_H
#define QUORVEX_QVENCRYPTUTILS_H

#include <string>

namespace quorvex {

enum class QVHashType : int {
  MD5 = 0,
  SHA256 = 1,
};

class QVEncryptUtils {
 public:
  // Length in bytes of the initialisation vector, for either key size.
  static constexpr int kInitVectorLength = 16;

  virtual ~QVEncryptUtils() = default;

  // Sets the instance up with one key (the first 16, or 32, bytes of `key`); a key shorter
  // than that is refused. Any earlier set-up is torn down first.
  virtual bool initAES128cbc(const unsigned char* key, int keyLen) = 0;
  virtual bool unInitAES128cbc() = 0;
  virtual bool initAES256cbc(const unsigned char* key, int keyLen) = 0;
  virtual bool unInitAES256cbc() = 0;

  // Raw block operations. Encryption hands out (inLen / 16) * 16 + 16 bytes; decryption
  // hands out the plaintext followed by one zero byte that `outLen` does not count.
  // Both fail while the instance is not set up.
  virtual bool symmetricEncrypt(const unsigned char* in, int inLen, unsigned char** out,
                                int& outLen) = 0;
  virtual bool symmetricDecrypt(const unsigned char* in, int inLen, unsigned char** out,
                                int& outLen) = 0;

  // Text forms: base64 of the ciphertext, and back. Empty in gives empty out; an empty
  // result otherwise means failure, never the clear text.
  virtual std::string aesEncrypt(const std::string& plain, int lineFlag) = 0;
  virtual std::string aesDecrypt(const std::string& text) = 0;

  // The same through the raw operations, with success told apart from the result, so that
  // an empty plaintext is a message like any other: its text is one encrypted block.
  bool encryptToText(const std::string& plain, int lineFlag, std::string& text);
  bool decryptText(const std::string& text, std::string& plain);

  // A new instance that is not yet set up.
  static QVEncryptUtils* createInstance();

  // The fixed initialisation vector, kInitVectorLength bytes.
  static const unsigned char* initVector();

  // Standard base64. Line flag 1: one line without any line feed. Any other value: a line
  // feed after every 72 characters of output and one more at the end, so that no input
  // gives a lone line feed.
  static std::string b64Encode(const unsigned char* data, int len, int lineFlag);

  // Decodes `text`, skipping every character outside the base64 alphabet (line feeds,
  // padding). `out` receives a new zero-filled array one byte longer than the text and
  // `outLen` the number of bytes decoded.
  static void b64Decode(const std::string& text, char** out, int& outLen);

  // `len` random bytes from OpenSSL's generator, none of them zero, followed by one zero
  // byte. `len` is read, not written.
  static bool generateSymmetricKey(unsigned char** key, int& len);

  // Encrypts `data` with the RSA public key in `pem` (a PEM "PUBLIC KEY" block) under
  // PKCS#1 v1.5 padding. Refuses data longer than the modulus size minus 11. On success the
  // output holds exactly the modulus size in bytes.
  static bool encryptByRSAPublicKey(const unsigned char* pem, int pemLen,
                                    const unsigned char* data, int dataLen,
                                    unsigned char** out, int& outLen);

  // `out` becomes the single-line base64 text of the digest: 24 characters for MD5, 44 for
  // SHA-256. An unknown type returns false and leaves `out` as it was.
  static bool calculateDataHash(const unsigned char* data, int len, QVHashType type,
                                std::string& out);

 protected:
  // Clears the reasons a failed OpenSSL call left on the thread's error queue (a later TLS
  // call on the same thread would take them for its own) and returns false.
  static bool failWithOpenSslError();
  // True when `len` bytes can be read from `data`.
  static bool isReadable(const unsigned char* data, int len);
};

}  // namespace quorvex

#endif  // QUORVEX_QVENCRYPTUTILS_H
