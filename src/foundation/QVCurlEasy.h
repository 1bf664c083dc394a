// One libcurl easy handle, owned for its whole life, with the settings every transfer of
// the system keeps:
// - only http and https, also for redirects (addresses come from server lists and peers);
// - HTTPS verifies the server's certificate chain and host name; nothing here or above can
//   turn that off;
// - no signals (transfers run on worker threads).
//
// Every failing libcurl call throws QVCurlException. A handle belongs to one thread at a
// time; different handles may be used at the same time on different threads. libcurl's
// process-wide initialisation runs once, before the first handle is made.
#ifndef QUORVEX_QVCURLEASY_H
#define QUORVEX_QVCURLEASY_H

#include <curl/curl.h>

#include <string>

#include "QVCurlException.h"

namespace quorvex {

class QVCurlEasy {
 public:
  QVCurlEasy();
  ~QVCurlEasy();
  QVCurlEasy(const QVCurlEasy&) = delete;
  QVCurlEasy& operator=(const QVCurlEasy&) = delete;

  // Numeric options. Pass longs (1L): libcurl reads them as long.
  void setOption(CURLoption option, long value);
  // Options of type curl_off_t (the *_LARGE ones).
  void setLargeOption(CURLoption option, curl_off_t value);
  // Text options. libcurl keeps its own copy of every text option except CURLOPT_POSTFIELDS,
  // which is therefore refused here: use setBody.
  void setOption(CURLoption option, const std::string& value);
  // Pointer options: callback functions, their data, header lists, forms. What they point to
  // must outlive the transfer.
  template <class T>
  void setOption(CURLoption option, T* pointer) {
    QVCurlException::check(curl_easy_setopt(mHandle, option, pointer), "set_option");
  }

  // The request body, copied into the handle, bytes as they are (NUL bytes included).
  void setBody(const std::string& body);

  // Runs the transfer; throws when libcurl reports a failure. An HTTP error status is not one.
  void perform();
  // The last response's status code (0 when none was received).
  long responseCode();
  // The absolute address the last response's Location names, were it followed; empty when
  // it names none.
  std::string redirectUrl();

  CURL* get() const { return mHandle; }

 private:
  CURL* mHandle;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLEASY_H
