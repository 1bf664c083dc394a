// An open POSIX file descriptor, closed when the object goes away, with the whole-buffer
// read and write loops that the file code of every subsystem needs (short counts and
// EINTR resumed).
//
// Not thread-safe: one owner uses it at a time.
#ifndef QUORVEX_QVFILEDESCRIPTOR_H
#define QUORVEX_QVFILEDESCRIPTOR_H

#include <string>

namespace quorvex {

class QVFileDescriptor {
 public:
  explicit QVFileDescriptor(int fd) : mFd(fd) {}
  ~QVFileDescriptor();
  QVFileDescriptor(const QVFileDescriptor&) = delete;
  QVFileDescriptor& operator=(const QVFileDescriptor&) = delete;

  int get() const { return mFd; }
  bool valid() const { return mFd >= 0; }

  // Closes now and reports whether the close succeeded: a late write error shows here.
  bool close();

  // Writes every byte; false on a failed or zero-length write.
  bool writeAll(const std::string& bytes);
  // Appends everything up to the end of the file; false on a read error.
  bool readAll(std::string& bytes);
  // Writes every byte, flushes it to the disk and closes: a new file is complete on true.
  bool writeSyncAndClose(const std::string& bytes);

 private:
  int mFd;
};

}  // namespace quorvex

#endif  // QUORVEX_QVFILEDESCRIPTOR_H
