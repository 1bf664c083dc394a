#include "QVFileCompressor.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "QVPathUtil.h"

namespace quorvex {

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

bool isRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

QVFileCompressor::~QVFileCompressor() { closeGZFile(); }

bool QVFileCompressor::createGZFile(const std::string& path) {
  closeGZFile();
  mFile = gzopen(path.c_str(), "w");
  return mFile != nullptr;
}

bool QVFileCompressor::addFileToGZ(const std::string& path) {
  if (!QVPathUtil::isFileExist(path)) return false;
  // A folder opens for reading on this platform and a pipe would block: only regular files
  // are bundled, and the check comes before anything is written.
  if (!isRegularFile(path)) return false;
  FileHandle source(std::fopen(path.c_str(), "rb"));
  if (!source) return false;

  const std::string header = "\n\n<<<<<<<<<<File: " + path + " >>>>>>>>>>\n\n";
  if (write(header.data(), header.size()) != static_cast<int64_t>(header.size())) return false;

  std::vector<char> block(kBlockSize);
  for (;;) {
    const size_t got = std::fread(block.data(), 1, block.size(), source.get());
    if (got > 0 && write(block.data(), got) != static_cast<int64_t>(got)) return false;
    if (got < block.size()) return std::ferror(source.get()) == 0;
  }
}

int64_t QVFileCompressor::write(const void* data, unsigned long len) {
  if (!mFile) return 0;
  // gzwrite takes an unsigned int: a longer buffer goes in pieces.
  const char* bytes = static_cast<const char*>(data);
  int64_t accepted = 0;
  while (len > 0) {
    const unsigned piece = len > UINT_MAX / 2 ? UINT_MAX / 2 : static_cast<unsigned>(len);
    const int written = gzwrite(mFile, bytes + accepted, piece);
    if (written <= 0) return 0;
    accepted += written;
    len -= static_cast<unsigned long>(written);
    if (static_cast<unsigned>(written) < piece) break;
  }
  return accepted;
}

void QVFileCompressor::closeGZFile() {
  if (!mFile) return;
  gzclose(mFile);
  mFile = nullptr;
}

}  // namespace quorvex
