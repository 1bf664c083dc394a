#include "QVCurlProgress.h"

#include <utility>

#include "QVCancellation.h"

namespace quorvex {

QVCurlProgress::QVCurlProgress(Function progress, Direction direction,
                               std::shared_ptr<const QVCancellation> cancellation)
    : mProgress(std::move(progress)),
      mDirection(direction),
      mCancellation(std::move(cancellation)) {}

void QVCurlProgress::attach(QVCurlEasy& easy) {
  easy.setOption(CURLOPT_NOPROGRESS, 0L);
  easy.setOption(CURLOPT_XFERINFOFUNCTION, &QVCurlProgress::report);
  easy.setOption(CURLOPT_XFERINFODATA, static_cast<void*>(this));
}

int QVCurlProgress::report(void* self, curl_off_t downloadTotal, curl_off_t downloadNow,
                           curl_off_t uploadTotal, curl_off_t uploadNow) {
  const QVCurlProgress& progress = *static_cast<const QVCurlProgress*>(self);
  // Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK.
  if (progress.mCancellation && progress.mCancellation->isCancelled()) return 1;
  const bool upload = progress.mDirection == UPLOAD;
  const curl_off_t total = upload ? uploadTotal : downloadTotal;
  const curl_off_t now = upload ? uploadNow : downloadNow;
  if (total == 0 || !progress.mProgress) return 0;
  // No exception may cross libcurl's C frames; a failing report costs the caller one report,
  // not the transfer.
  try {
    progress.mProgress(static_cast<double>(total), static_cast<double>(now));
  } catch (...) {
  }
  return 0;
}

}  // namespace quorvex
