#include "QVCurlProgress.h"

namespace quorvex {

void QVCurlProgress::attach(QVCurlEasy& easy, const Function& progress) {
  easy.setOption(CURLOPT_NOPROGRESS, 0L);
  easy.setOption(CURLOPT_XFERINFOFUNCTION, &QVCurlProgress::report);
  easy.setOption(CURLOPT_XFERINFODATA, const_cast<Function*>(&progress));
}

int QVCurlProgress::report(void* progress, curl_off_t downloadTotal, curl_off_t downloadNow,
                           curl_off_t uploadTotal, curl_off_t uploadNow) {
  if (downloadTotal == 0 && uploadTotal == 0) return 0;
  const Function& function = *static_cast<const Function*>(progress);
  if (!function) return 0;
  // No exception may cross libcurl's C frames; a failing report costs the caller one report,
  // not the transfer.
  try {
    if (downloadTotal > 0) {
      function(static_cast<double>(downloadTotal), static_cast<double>(downloadNow));
    } else {
      function(static_cast<double>(uploadTotal), static_cast<double>(uploadNow));
    }
  } catch (...) {
  }
  return 0;
}

}  // namespace quorvex
