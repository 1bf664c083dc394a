#include "QVCurlWriter.h"

namespace quorvex {

void QVCurlWriter::intoBuffer(QVCurlEasy& easy, std::string& buffer) {
  easy.setOption(CURLOPT_WRITEFUNCTION, &QVCurlWriter::appendToBuffer);
  easy.setOption(CURLOPT_WRITEDATA, &buffer);
}

void QVCurlWriter::intoFile(QVCurlEasy& easy, std::FILE* file) {
  easy.setOption(CURLOPT_WRITEFUNCTION, &QVCurlWriter::writeToFile);
  easy.setOption(CURLOPT_WRITEDATA, file);
}

size_t QVCurlWriter::appendToBuffer(char* data, size_t size, size_t count, void* buffer) {
  // No exception may cross libcurl's C frames; a short count makes it stop the transfer.
  try {
    static_cast<std::string*>(buffer)->append(data, size * count);
    return size * count;
  } catch (...) {
    return 0;
  }
}

size_t QVCurlWriter::writeToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(file));
}

}  // namespace quorvex
