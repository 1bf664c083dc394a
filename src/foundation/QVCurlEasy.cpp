#include "QVCurlEasy.h"

namespace quorvex {

namespace {

// Once for the process; never undone, because transfers may still run on other threads
// while the process is ending.
void initialiseLibraryOnce() {
  static const CURLcode result = curl_global_init(CURL_GLOBAL_ALL);
  QVCurlException::check(result, "global_init");
}

}  // namespace

QVCurlEasy::QVCurlEasy() : mHandle(nullptr) {
  initialiseLibraryOnce();
  mHandle = curl_easy_init();
  if (!mHandle) throw QVCurlException(CURLE_FAILED_INIT, "easy_init");
  // A constructor that throws runs no destructor: release the handle ourselves.
  try {
    setOption(CURLOPT_PROTOCOLS_STR, std::string("http,https"));
    setOption(CURLOPT_REDIR_PROTOCOLS_STR, std::string("http,https"));
    setOption(CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(CURLOPT_SSL_VERIFYHOST, 2L);
    setOption(CURLOPT_NOSIGNAL, 1L);
  } catch (...) {
    curl_easy_cleanup(mHandle);
    throw;
  }
}

QVCurlEasy::~QVCurlEasy() { curl_easy_cleanup(mHandle); }

void QVCurlEasy::setOption(CURLoption option, long value) {
  QVCurlException::check(curl_easy_setopt(mHandle, option, value), "set_option");
}

void QVCurlEasy::setLargeOption(CURLoption option, curl_off_t value) {
  QVCurlException::check(curl_easy_setopt(mHandle, option, value), "set_option");
}

void QVCurlEasy::setOption(CURLoption option, const std::string& value) {
  if (option == CURLOPT_POSTFIELDS) throw QVCurlException(CURLE_BAD_FUNCTION_ARGUMENT, "set_option");
  QVCurlException::check(curl_easy_setopt(mHandle, option, value.c_str()), "set_option");
}

void QVCurlEasy::setBody(const std::string& body) {
  // The size first: CURLOPT_COPYPOSTFIELDS copies that many bytes instead of using strlen.
  setLargeOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  QVCurlException::check(curl_easy_setopt(mHandle, CURLOPT_COPYPOSTFIELDS, body.data()), "set_option");
}

void QVCurlEasy::perform() { QVCurlException::check(curl_easy_perform(mHandle), "perform"); }

long QVCurlEasy::responseCode() {
  long code = 0;
  QVCurlException::check(curl_easy_getinfo(mHandle, CURLINFO_RESPONSE_CODE, &code), "get_info");
  return code;
}

std::string QVCurlEasy::redirectUrl() {
  char* url = nullptr;
  QVCurlException::check(curl_easy_getinfo(mHandle, CURLINFO_REDIRECT_URL, &url), "get_info");
  return url ? std::string(url) : std::string();
}

}  // namespace quorvex
