/*
 * Moves whole buffers through POSIX read and write calls that may stop short, on a descriptor the
 * object closes once: an explicit close forgets the number, so the destructor then finds nothing
 * to do.
 */
#include "QVFileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvex {

QVFileDescriptor::~QVFileDescriptor() {
  if (mFd >= 0) ::close(mFd);
}

bool QVFileDescriptor::close() {
  const int fd = mFd;
  mFd = -1;
  return fd >= 0 && ::close(fd) == 0;
}

bool QVFileDescriptor::writeAll(const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(mFd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

bool QVFileDescriptor::readAll(std::string& bytes) {
  std::vector<char> block(64 * 1024);
  for (;;) {
    const ssize_t count = ::read(mFd, block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(block.data(), static_cast<size_t>(count));
  }
}

bool QVFileDescriptor::writeSyncAndClose(const std::string& bytes) {
  const bool written = writeAll(bytes) && ::fsync(mFd) == 0;
  // close() stands first so that the descriptor is released even when the write or the flush
  // failed.
  return close() && written;
}

}  // namespace quorvex
