/*
 * Turns a token into marked, encrypted text and back. protect() loads the key, or makes one when
 * loading fails, and encrypts the token behind a random block and a digest; unprotect() undoes
 * this and compares the digest before it gives anything out. Both write their output only after
 * the last step that can fail. The key is handed over in the file at mKeyPath, so an empty path
 * means no key, and only clear values can then be read.
 */
#include "QVTokenCipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "QVEncryptUtils.h"
#include "QVFileDescriptor.h"
#include "QVLog.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

// One AES block, so the random bytes fill the first CBC block and the digest starts with the
// second.
constexpr size_t kRandomBlockLength = 16;
// The single-line base64 text of a SHA-256 digest.
constexpr size_t kDigestTextLength = 44;

bool randomBytes(int length, std::string& out) {
  unsigned char* bytes = nullptr;
  if (!QVEncryptUtils::generateSymmetricKey(&bytes, length)) return false;
  // Takes over the array before the copy, so it is freed even when assign() throws.
  std::unique_ptr<unsigned char[]> owned(bytes);
  out.assign(reinterpret_cast<const char*>(owned.get()), static_cast<size_t>(length));
  return true;
}

// The length is checked because unprotect() cuts at fixed offsets: a digest of another length
// would shift the token.
bool digestText(const std::string& text, std::string& digest) {
  return QVEncryptUtils::calculateDataHash(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<int>(text.size()), QVHashType::SHA256,
                                           digest) &&
         digest.size() == kDigestTextLength;
}

std::unique_ptr<QVEncryptUtils> cipherWithKey(const std::string& key) {
  std::unique_ptr<QVEncryptUtils> cipher(QVEncryptUtils::createInstance());
  if (!cipher->initAES256cbc(reinterpret_cast<const unsigned char*>(key.data()),
                             static_cast<int>(key.size()))) {
    return nullptr;
  }
  return cipher;
}

}  // namespace

bool QVTokenCipher::isProtected(const std::string& stored) {
  // A value shorter than the mark, also an empty one, compares as different and counts as clear.
  return stored.compare(0, kMark.size(), kMark) == 0;
}

bool QVTokenCipher::protect(const std::string& token, std::string& stored) const {
  std::string key;
  // Loading comes first: a new key made over a good one would leave the values stored earlier
  // unreadable.
  if (!loadKey(key) && !createKey(key)) return false;
  const auto cipher = cipherWithKey(key);
  std::string block;
  std::string digest;
  if (!cipher || !randomBytes(kRandomBlockLength, block) || !digestText(token, digest)) {
    return false;
  }
  std::string text;
  if (!cipher->encryptToText(block + digest + token, 1, text)) return false;
  stored = kMark + text;
  return true;
}

bool QVTokenCipher::unprotect(const std::string& stored, std::string& token) const {
  if (!isProtected(stored)) {
    token = stored;
    return true;
  }
  std::string key;
  // No key is made here, since a fresh one could not decrypt a value written with another.
  if (!loadKey(key)) return false;
  const auto cipher = cipherWithKey(key);
  std::string plain;
  if (!cipher || !cipher->decryptText(stored.substr(kMark.size()), plain)) return false;
  const size_t header = kRandomBlockLength + kDigestTextLength;
  // The header is 16 + 44 = 60 bytes. With 59, substr() would throw; exactly 60 is an empty token
  // and still has to pass the digest check.
  if (plain.size() < header) return false;
  const std::string candidate = plain.substr(header);
  std::string digest;
  if (!digestText(candidate, digest) || plain.compare(kRandomBlockLength, kDigestTextLength,
                                                      digest) != 0) {
    return false;
  }
  token = candidate;
  return true;
}

bool QVTokenCipher::loadKey(std::string& key) const {
  if (mKeyPath.empty()) return false;
  QVFileDescriptor file(::open(mKeyPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid()) return false;
  std::string bytes;
  // A file of 31 or 33 bytes is as good as none, which sends protect() on to createKey().
  if (!file.readAll(bytes) || bytes.size() != static_cast<size_t>(kKeyLength)) return false;
  key = bytes;
  return true;
}

bool QVTokenCipher::createKey(std::string& key) const {
  if (mKeyPath.empty()) return false;
  std::string fresh;
  if (!randomBytes(kKeyLength, fresh)) return false;
  // Written whole under a private name first, so nobody ever reads half a key.
  const std::string draft = mKeyPath + ".new." + std::to_string(::getpid()) + "." +
                            std::to_string(QVUtil::getRandom(1000000000));
  // O_EXCL refuses a draft name that already exists, and 0600 keeps the file to its owner from the
  // moment it is made.
  QVFileDescriptor file(
      ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.valid()) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVTokenCipher::createKey cannot write the key file, errno " << errno;
    return false;
  }
  if (!file.writeSyncAndClose(fresh)) {
    ::unlink(draft.c_str());
    return false;
  }
  // link() never replaces: when another process made a key first, that key wins.
  if (::link(draft.c_str(), mKeyPath.c_str()) == 0) {
    ::unlink(draft.c_str());
    key = fresh;
    return true;
  }
  // errno is tested before loadKey() runs, because the calls in there may change it.
  if (errno == EEXIST && loadKey(key)) {
    ::unlink(draft.c_str());
    return true;
  }
  // What is there is no key (damaged or cut short): nothing can be read with it anyway.
  if (::rename(draft.c_str(), mKeyPath.c_str()) == 0) {
    // rename() has used up the draft name, so no unlink() is needed.
    key = fresh;
    return true;
  }
  ::unlink(draft.c_str());
  return false;
}

}  // namespace quorvex
