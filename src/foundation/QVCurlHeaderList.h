// The header lines of one transfer as libcurl's list, freed with the object.
//
// Lines go out as given ("Name:value"), in the order added. The list must outlive every
// transfer of the handle it is set on. One thread at a time; no lock.
#ifndef QUORVEX_QVCURLHEADERLIST_H
#define QUORVEX_QVCURLHEADERLIST_H

#include <curl/curl.h>

#include <string>

namespace quorvex {

class QVCurlHeaderList {
 public:
  QVCurlHeaderList() = default;
  ~QVCurlHeaderList();
  QVCurlHeaderList(const QVCurlHeaderList&) = delete;
  QVCurlHeaderList& operator=(const QVCurlHeaderList&) = delete;

  // Throws QVCurlException when libcurl cannot take the line.
  void add(const std::string& line);

  bool empty() const { return mList == nullptr; }
  curl_slist* get() const { return mList; }

 private:
  curl_slist* mList = nullptr;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLHEADERLIST_H
