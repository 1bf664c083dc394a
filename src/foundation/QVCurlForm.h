// A multipart/form-data request body (libcurl's MIME form) made for one easy handle.
//
// Part contents are streamed from open files while the transfer runs, never loaded whole.
// The form must outlive the transfers of its handle; the files its parts read must stay open
// as long as the form. One thread at a time; no lock.
#ifndef QUORVEX_QVCURLFORM_H
#define QUORVEX_QVCURLFORM_H

#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "QVCurlEasy.h"

namespace quorvex {

class QVCurlForm {
 public:
  // Throws QVCurlException when libcurl cannot make the form.
  explicit QVCurlForm(QVCurlEasy& easy);
  ~QVCurlForm();
  QVCurlForm(const QVCurlForm&) = delete;
  QVCurlForm& operator=(const QVCurlForm&) = delete;

  // Adds a part named `name` whose `size` bytes are read from `file`, which the caller owns.
  // The part carries no content type; it carries a file name only when `fileName` is not
  // empty. Throws QVCurlException on failure.
  void addFilePart(const std::string& name, std::FILE* file, curl_off_t size,
                   const std::string& fileName);

  // Makes the form the handle's request body, which turns the request into a POST.
  void setAsBody();

 private:
  static size_t readFile(char* buffer, size_t size, size_t count, void* file);
  static int seekFile(void* file, curl_off_t offset, int origin);

  QVCurlEasy& mEasy;
  curl_mime* mForm;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLFORM_H
