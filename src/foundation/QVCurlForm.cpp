#include "QVCurlForm.h"

namespace quorvex {

QVCurlForm::QVCurlForm(QVCurlEasy& easy) : mEasy(easy), mForm(curl_mime_init(easy.get())) {
  if (!mForm) throw QVCurlException(CURLE_OUT_OF_MEMORY, "mime_init");
}

// Freeing the form first is safe: libcurl unbinds it from the handle that still points to it.
QVCurlForm::~QVCurlForm() { curl_mime_free(mForm); }

void QVCurlForm::addFilePart(const std::string& name, std::FILE* file, curl_off_t size,
                             const std::string& fileName) {
  curl_mimepart* part = curl_mime_addpart(mForm);
  if (!part) throw QVCurlException(CURLE_OUT_OF_MEMORY, "mime_addpart");
  QVCurlException::check(curl_mime_name(part, name.c_str()), "mime_name");
  QVCurlException::check(curl_mime_data_cb(part, size, &QVCurlForm::readFile,
                                           &QVCurlForm::seekFile, nullptr, file),
                         "mime_data_cb");
  if (!fileName.empty()) {
    QVCurlException::check(curl_mime_filename(part, fileName.c_str()), "mime_filename");
  }
}

void QVCurlForm::setAsBody() { mEasy.setOption(CURLOPT_MIMEPOST, mForm); }

size_t QVCurlForm::readFile(char* buffer, size_t size, size_t count, void* file) {
  std::FILE* stream = static_cast<std::FILE*>(file);
  const size_t read = std::fread(buffer, 1, size * count, stream);
  if (read == 0 && std::ferror(stream)) return CURL_READFUNC_ABORT;
  return read;
}

// libcurl rewinds a part when it has to send the body again (an authentication round or a
// redirect that keeps the method).
int QVCurlForm::seekFile(void* file, curl_off_t offset, int origin) {
  return fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(offset), origin) == 0
             ? CURL_SEEKFUNC_OK
             : CURL_SEEKFUNC_CANTSEEK;
}

}  // namespace quorvex
