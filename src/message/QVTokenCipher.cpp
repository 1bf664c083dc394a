#include "QVTokenCipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "QVEncryptUtils.h"
#include "QVLog.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

constexpr size_t kRandomBlockLength = 16;
// The single-line base64 text of a SHA-256 digest.
constexpr size_t kDigestTextLength = 44;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : mFd(fd) {}
  ~FileDescriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return mFd; }
  bool valid() const { return mFd >= 0; }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool close() {
    const int fd = mFd;
    mFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int mFd;
};

bool randomBytes(int length, std::string& out) {
  unsigned char* bytes = nullptr;
  if (!QVEncryptUtils::generateSymmetricKey(&bytes, length)) return false;
  std::unique_ptr<unsigned char[]> owned(bytes);
  out.assign(reinterpret_cast<const char*>(owned.get()), static_cast<size_t>(length));
  return true;
}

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

bool writeAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool QVTokenCipher::isProtected(const std::string& stored) {
  return stored.compare(0, kMark.size(), kMark) == 0;
}

bool QVTokenCipher::protect(const std::string& token, std::string& stored) const {
  std::string key;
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
  if (!loadKey(key)) return false;
  const auto cipher = cipherWithKey(key);
  std::string plain;
  if (!cipher || !cipher->decryptText(stored.substr(kMark.size()), plain)) return false;
  const size_t header = kRandomBlockLength + kDigestTextLength;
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
  FileDescriptor file(::open(mKeyPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.valid()) return false;
  // One byte more than a key, to notice a file that is too long.
  std::string bytes(kKeyLength + 1, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.get(), &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != static_cast<size_t>(kKeyLength)) return false;
  bytes.resize(got);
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
  FileDescriptor file(
      ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.valid()) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVTokenCipher::createKey cannot write the key file, errno " << errno;
    return false;
  }
  const bool written = writeAll(file.get(), fresh) && ::fsync(file.get()) == 0;
  if (!file.close() || !written) {
    ::unlink(draft.c_str());
    return false;
  }
  // link() never replaces: when another process made a key first, that key wins.
  if (::link(draft.c_str(), mKeyPath.c_str()) == 0) {
    ::unlink(draft.c_str());
    key = fresh;
    return true;
  }
  if (errno == EEXIST && loadKey(key)) {
    ::unlink(draft.c_str());
    return true;
  }
  // What is there is no key (damaged or cut short): nothing can be read with it anyway.
  if (::rename(draft.c_str(), mKeyPath.c_str()) == 0) {
    key = fresh;
    return true;
  }
  ::unlink(draft.c_str());
  return false;
}

}  // namespace quorvex
