// Keeps the REST token unreadable inside the database file.
//
// A protected value is kMark followed by single-line base64 of the AES-256-CBC encryption
// (QVEncryptUtils) of: a random block, the SHA-256 digest text of the token, and the token.
// The random first block makes every protected value of the same token different; the
// digest tells a damaged value from a sound one. The key is 32 random bytes kept in its own
// file, outside the database file, readable by the owner only; it is made on the first
// protect().
//
// A stored value without the mark was written in clear by an earlier version and is read
// back as it is.
//
// No state beyond the key file's path; every call reads the file again. Not synchronised:
// callers serialise calls that may create the key (QVDatabase calls under its lock); two
// processes creating it at once still agree on one key.
#ifndef QUORVEX_QVTOKENCIPHER_H
#define QUORVEX_QVTOKENCIPHER_H

#include <string>
#include <utility>

namespace quorvex {

class QVTokenCipher {
 public:
  static inline const std::string kMark = "qvtoken1:";
  static constexpr int kKeyLength = 32;

  explicit QVTokenCipher(std::string keyPath) : mKeyPath(std::move(keyPath)) {}

  // The protected form of `token`, making the key file when there is none (or it is
  // damaged). False, and `stored` untouched, when no key can be had or encryption fails;
  // the token is then not to be stored at all.
  bool protect(const std::string& token, std::string& stored) const;
  // The token of a stored value: a clear value as it is; a protected one decrypted and
  // checked. False, and `token` untouched, when a protected value cannot be read (no key,
  // another key, damaged text).
  bool unprotect(const std::string& stored, std::string& token) const;

  static bool isProtected(const std::string& stored);

 private:
  bool loadKey(std::string& key) const;
  bool createKey(std::string& key) const;

  std::string mKeyPath;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTOKENCIPHER_H
