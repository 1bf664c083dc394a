// Where libcurl puts a response body: appended to a text buffer in memory, or written to an
// open file as it arrives.
//
// The target must outlive the transfer. The callbacks run on the thread that performs the
// transfer. A target that cannot take the bytes (memory exhausted, disk full) ends the
// transfer with CURLE_WRITE_ERROR.
#ifndef QUORVEX_QVCURLWRITER_H
#define QUORVEX_QVCURLWRITER_H

#include <cstdio>
#include <string>

#include "QVCurlEasy.h"

namespace quorvex {

class QVCurlWriter {
 public:
  static void intoBuffer(QVCurlEasy& easy, std::string& buffer);
  // The caller owns the file.
  static void intoFile(QVCurlEasy& easy, std::FILE* file);

 private:
  static size_t appendToBuffer(char* data, size_t size, size_t count, void* buffer);
  static size_t writeToFile(char* data, size_t size, size_t count, void* file);
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLWRITER_H
