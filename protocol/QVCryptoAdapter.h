// The payload cipher of the message-server connection, installed in the protocol chat
// client as its crypto handler. For every login handshake it makes a fresh random session
// key of the kind asked for (16 bytes for AES-128-CBC, 32 for AES-256-CBC), hands the
// protocol layer that key wrapped with the server's RSA public key, and afterwards turns
// outgoing payloads into base64 text of their ciphertext and incoming ones back again.
//
// Results: an empty string from symmetricEncrypt, symmetricDecrypt or encryptByRSAPublicKey
// means failure (no key, an unusable server key, a payload that does not decrypt). A failed
// encryption never hands back the clear text. Without a key, symmetricDecrypt returns its
// input unchanged, so clear payloads pass before encryption is negotiated.
//
// Ownership: the adapter owns its cipher and its session key; the client that creates it
// keeps it alive for as long as the chat client holds the pointer. Neither the key nor any
// payload is ever written to the log.
//
// Thread safety: initSymmetricEncrypt, unInitSymmetricEncrypt and encryptByRSAPublicKey run
// on the connection thread during the handshake; symmetricEncrypt may run on any sending
// thread at the same time as symmetricDecrypt on the receiving one (the cipher serialises
// them itself).
#ifndef QUORVEX_QVCRYPTOADAPTER_H
#define QUORVEX_QVCRYPTOADAPTER_H

#include <atomic>
#include <memory>
#include <string>

#include "CryptoHandler.h"
#include "QVEncryptUtils.h"

namespace quorvex {

class QVCryptoAdapter final : public protocol::CryptoHandler {
 public:
  QVCryptoAdapter();
  ~QVCryptoAdapter();
  QVCryptoAdapter(const QVCryptoAdapter&) = delete;
  QVCryptoAdapter& operator=(const QVCryptoAdapter&) = delete;

  // Drops any earlier key; type 1 or 2 makes a new key and sets the cipher up with it,
  // type 0 switches encryption off. Any other type is refused and leaves encryption off.
  bool initSymmetricEncrypt(int type) override;
  // Drops the key and the cipher set-up; encryption is off afterwards.
  bool unInitSymmetricEncrypt() override;
  // Base64 text (a line feed every 72 characters and one at the end) of the ciphertext.
  std::string symmetricEncrypt(const std::string& plain) override;
  // The plaintext of such a text, zero bytes included.
  std::string symmetricDecrypt(const std::string& text) override;
  // True with an empty `plain` for an encrypted empty body.
  bool symmetricDecryptTo(const std::string& text, std::string& plain) override;
  // Base64 text, as above, of the session key encrypted with the PEM public key.
  std::string encryptByRSAPublicKey(const std::string& publicKey) override;

 private:
  void dropKey();

  std::unique_ptr<QVEncryptUtils> mCipher;
  std::unique_ptr<unsigned char[]> mSessionKey;
  int mKeyLength = 0;
  // Read by the sending and receiving threads, written during the handshake.
  std::atomic<int> mEncryptType{0};
};

}  // namespace quorvex

#endif  // QUORVEX_QVCRYPTOADAPTER_H
