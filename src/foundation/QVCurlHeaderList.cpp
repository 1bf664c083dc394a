#include "QVCurlHeaderList.h"

#include "QVCurlException.h"

namespace quorvex {

QVCurlHeaderList::~QVCurlHeaderList() { curl_slist_free_all(mList); }

void QVCurlHeaderList::add(const std::string& line) {
  // On failure libcurl leaves the old list intact and returns null.
  curl_slist* extended = curl_slist_append(mList, line.c_str());
  if (!extended) throw QVCurlException(CURLE_OUT_OF_MEMORY, "slist_append");
  mList = extended;
}

}  // namespace quorvex
