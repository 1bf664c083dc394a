#include "QVCurlProgress.h"

namespace quorvex {

void QVCurlProgress::attach(QVCurlEasy& easy, const Function& progress, Direction direction) {
  easy.setOption(CURLOPT_NOPROGRESS, 0L);
  if (direction == UPLOAD) {
    easy.setOption(CURLOPT_XFERINFOFUNCTION, &QVCurlProgress::report<UPLOAD>);
  } else {
    easy.setOption(CURLOPT_XFERINFOFUNCTION, &QVCurlProgress::report<DOWNLOAD>);
  }
  easy.setOption(CURLOPT_XFERINFODATA, const_cast<Function*>(&progress));
}

template <QVCurlProgress::Direction direction>
int QVCurlProgress::report(void* progress, curl_off_t downloadTotal, curl_off_t downloadNow,
                           curl_off_t uploadTotal, curl_off_t uploadNow) {
  const curl_off_t total = direction == UPLOAD ? uploadTotal : downloadTotal;
  const curl_off_t now = direction == UPLOAD ? uploadNow : downloadNow;
  if (total == 0) return 0;
  const Function& function = *static_cast<const Function*>(progress);
  if (!function) return 0;
  // No exception may cross libcurl's C frames; a failing report costs the caller one report,
  // not the transfer.
  try {
    function(static_cast<double>(total), static_cast<double>(now));
  } catch (...) {
  }
  return 0;
}

}  // namespace quorvex
