// One gzip file that bundles several files one after another, each behind a header line
// naming it: "\n\n<<<<<<<<<<File: " + path + " >>>>>>>>>>\n\n", then the file's bytes. The
// bundle is a single gzip stream of plain text, not an archive; any gzip reader unpacks it.
//
// Use: createGZFile, addFileToGZ for each file, closeGZFile (or let the object go). The
// bundle is complete and readable only once it is closed.
// Ownership: the compressor owns the open gzip handle and closes it when destroyed.
// Thread safety: none; one thread uses a compressor from creation to close. No operation
// logs or throws.
#ifndef QUORVEX_QVFILECOMPRESSOR_H
#define QUORVEX_QVFILECOMPRESSOR_H

#include <zlib.h>

#include <cstdint>
#include <string>

namespace quorvex {

class QVFileCompressor {
 public:
  // Source files are streamed through one buffer of this size; none is loaded whole.
  static constexpr size_t kBlockSize = 10240;

  QVFileCompressor() = default;
  virtual ~QVFileCompressor();
  QVFileCompressor(const QVFileCompressor&) = delete;
  QVFileCompressor& operator=(const QVFileCompressor&) = delete;

  // Creates or truncates `path` as a gzip file at zlib's default level. A bundle still open
  // is closed (and so completed) first. True when the new one opened.
  bool createGZFile(const std::string& path);
  // Appends the header and the content of the regular file at `path`. False, with nothing
  // written, for a missing or unreadable file or anything but a regular file; false after a
  // partial write when zlib does not accept everything (the bundle keeps what was written).
  bool addFileToGZ(const std::string& path);
  // Writes `len` bytes; returns how many zlib accepted, 0 when no bundle is open or on error.
  int64_t write(const void* data, unsigned long len);
  // Flushes and closes the open bundle; does nothing when none is open.
  void closeGZFile();

 private:
  gzFile mFile = nullptr;
};

}  // namespace quorvex

#endif  // QUORVEX_QVFILECOMPRESSOR_H
