// The payload cipher the protocol chat client uses for the session key and the frame
// payloads. Implemented outside the protocol layer and installed with
// ChatClient::setCryptoHandler; the chat client keeps the pointer, never owns or deletes it.
//
// What the chat client relies on:
// - initSymmetricEncrypt(type): any previous session key is dropped; for a type above 0 a
//   fresh random key of that type exists afterwards, for 0 none.
// - encryptByRSAPublicKey(pem): the current session key encrypted under the server's RSA
//   public key (PEM text), as base64 text; empty means failure.
// - unInitSymmetricEncrypt(): the session key is forgotten.
// - symmetricEncrypt / symmetricDecrypt: the payload under the session key; without a key
//   decryption gives the input back unchanged; empty means failure (symmetricDecryptTo
//   reports the outcome apart, so an empty clear text stays possible).
// The bool results mean success; the protocol layer does not read them.
//
// Threads: symmetricEncrypt runs on any sending thread while symmetricDecrypt may run on the
// connection thread at the same moment; the other three run on the connection thread during
// the login handshake. An implementation must allow encryption and decryption at once.
#ifndef QUORVEX_PROTOCOL_CRYPTOHANDLER_H
#define QUORVEX_PROTOCOL_CRYPTOHANDLER_H

#include <string>

namespace quorvex {
namespace protocol {

class CryptoHandler {
 public:
  virtual bool initSymmetricEncrypt(int encryptType) = 0;
  virtual bool unInitSymmetricEncrypt() = 0;
  virtual std::string symmetricEncrypt(std::string const& data) = 0;
  virtual std::string symmetricDecrypt(std::string const& data) = 0;
  virtual std::string encryptByRSAPublicKey(std::string const& publicKey) = 0;

  // symmetricDecrypt with the outcome apart from the text, because a server may encrypt an
  // empty body: its one block decrypts to nothing, which the string form cannot tell from a
  // failure. The frame reader uses this form. The default keeps the string form's meaning.
  virtual bool symmetricDecryptTo(std::string const& data, std::string& plain) {
    plain = symmetricDecrypt(data);
    return !plain.empty();
  }

 protected:
  // Not virtual: the protocol layer never deletes a handler, and nobody may delete one
  // through this interface.
  ~CryptoHandler() = default;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CRYPTOHANDLER_H
