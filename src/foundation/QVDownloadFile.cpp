/*
 * Reserves a uniquely named file next to the destination, lets the caller write to it through a
 * stdio stream, and then either renames it into place or deletes it. mFile and mTemporaryPath
 * carry the state: both are set once the constructor succeeds, close() ends only the stream, and a
 * non-empty path means there is still a file to remove. A failed commit() and the destructor both
 * go through discard(), which does nothing more once the path is cleared.
 */
#include "QVDownloadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "QVPathUtil.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

const int kNameAttempts = 16;

std::string randomSuffix() {
  static const char kDigits[] = "0123456789abcdef";
  std::string suffix = ".download-";
  for (int i = 0; i < 8; ++i) suffix += kDigits[QVUtil::getRandom(16)];
  return suffix;
}

}  // namespace

QVDownloadFile::QVDownloadFile(const std::string& destination) : mDestination(destination) {
  if (destination.empty() || QVPathUtil::isDirectory(destination)) return;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = destination + randomSuffix();
    // O_EXCL: never write into a file that someone else made under the same name.
    const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    mFile = fdopen(descriptor, "wb");
    if (!mFile) {
      ::close(descriptor);
      unlink(candidate.c_str());
      return;
    }
    mTemporaryPath = candidate;
    return;
  }
}

QVDownloadFile::~QVDownloadFile() { discard(); }

int64_t QVDownloadFile::size() {
  if (!mFile) return 0;
  std::fflush(mFile);
  return QVPathUtil::fileSize(mTemporaryPath);
}

bool QVDownloadFile::truncate() {
  if (!mFile) return false;
  // Flushing first keeps bytes still in the buffer from landing after the cut; without the rewind
  // below, the next write would start at the old offset and leave a gap of zeros before it.
  if (std::fflush(mFile) != 0 || ftruncate(fileno(mFile), 0) != 0) return false;
  std::rewind(mFile);
  return true;
}

bool QVDownloadFile::close() {
  if (!mFile) return false;
  // Buffered data reaches the disk only now: a full disk shows here.
  const bool flushed = std::fflush(mFile) == 0;
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  return flushed && closed;
}

bool QVDownloadFile::commit() {
  if (mTemporaryPath.empty()) return false;
  const bool written = close();
  if (written && std::rename(mTemporaryPath.c_str(), mDestination.c_str()) == 0) {
    mTemporaryPath.clear();
    return true;
  }
  // discard() closes and unlinks, which can change errno, so the reason for the failure is kept
  // across it.
  const int error = errno;
  discard();
  errno = error;
  return false;
}

void QVDownloadFile::discard() {
  close();
  if (mTemporaryPath.empty()) return;
  unlink(mTemporaryPath.c_str());
  mTemporaryPath.clear();
}

}  // namespace quorvex
