/*
 * Turns a failing code into an exception whose what() joins call and library text, such as
 * "perform: Timeout was reached" for CURLE_OPERATION_TIMEDOUT.
 */
#include "QVCurlException.h"

namespace quorvex {

QVCurlException::QVCurlException(CURLcode code, const std::string& function)
    : std::runtime_error(function + ": " + curl_easy_strerror(code)),
      mCode(code),
      mFunction(function),
      mErrorText(curl_easy_strerror(code)) {}

void QVCurlException::check(CURLcode code, const char* function) {
  if (code != CURLE_OK) throw QVCurlException(code, function);
}

}  // namespace quorvex
