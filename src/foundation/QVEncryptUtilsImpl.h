// The keyed half of QVEncryptUtils: one AES-CBC encryption context and one decryption
// context, both set up with the same key and the fixed initialisation vector, and restarted
// from that vector for every message.
//
// States: not set up (after construction, an unInit or a failed init) or set up with one
// key (after a successful init). Encryption and decryption fail while not set up.
// Thread safety: every init, unInit, encryption and decryption holds the instance's
// recursive mutex for its whole run, so a re-initialisation waits for a running encryption.
#ifndef QUORVEX_QVENCRYPTUTILSIMPL_H
#define QUORVEX_QVENCRYPTUTILSIMPL_H

#include <openssl/types.h>

#include <memory>
#include <mutex>
#include <string>

#include "QVEncryptUtils.h"

namespace quorvex {

class QVEncryptUtilsImpl : public QVEncryptUtils {
 public:
  QVEncryptUtilsImpl() = default;
  QVEncryptUtilsImpl(const QVEncryptUtilsImpl&) = delete;
  QVEncryptUtilsImpl& operator=(const QVEncryptUtilsImpl&) = delete;

  bool initAES128cbc(const unsigned char* key, int keyLen) override;
  bool unInitAES128cbc() override;
  bool initAES256cbc(const unsigned char* key, int keyLen) override;
  bool unInitAES256cbc() override;
  bool symmetricEncrypt(const unsigned char* in, int inLen, unsigned char** out,
                        int& outLen) override;
  bool symmetricDecrypt(const unsigned char* in, int inLen, unsigned char** out,
                        int& outLen) override;
  std::string aesEncrypt(const std::string& plain, int lineFlag) override;
  std::string aesDecrypt(const std::string& text) override;

 private:
  struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const;
  };
  using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

  bool setUp(const EVP_CIPHER* cipher, const unsigned char* key, int keyLen);
  void releaseContexts();

  std::recursive_mutex mLock;
  Context mEncryptContext;
  Context mDecryptContext;
};

}  // namespace quorvex

#endif  // QUORVEX_QVENCRYPTUTILSIMPL_H
