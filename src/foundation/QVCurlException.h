// The failure of one libcurl call made through the curl layer (QVCurlEasy, QVCurlHeaderList,
// QVCurlForm): the library's result code, its text for that code, and the name of the call
// that failed ("perform", "get_info", "set_option", ...).
//
// Only the curl layer throws it and only QVHttpRequest catches it, which logs it and turns it
// into a result code; it never leaves the foundation layer. A plain value: copyable, no lock.
#ifndef QUORVEX_QVCURLEXCEPTION_H
#define QUORVEX_QVCURLEXCEPTION_H

#include <curl/curl.h>

#include <stdexcept>
#include <string>

namespace quorvex {

class QVCurlException : public std::runtime_error {
 public:
  QVCurlException(CURLcode code, const std::string& function);

  CURLcode code() const { return mCode; }
  const std::string& function() const { return mFunction; }
  // The library's own text for the code, free of URLs, header lines and bodies.
  const std::string& errorText() const { return mErrorText; }

  // Throws when `code` is not CURLE_OK.
  static void check(CURLcode code, const char* function);

 private:
  CURLcode mCode;
  std::string mFunction;
  std::string mErrorText;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLEXCEPTION_H
