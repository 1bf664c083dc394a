// Hands libcurl's progress figures to a caller's function(total, now), in bytes, and ends
// the transfer once a cancellation is asked for.
//
// The figures of the transfer's own direction are reported: a download's once the server has
// announced the body's length, an upload's once there are any (not those of the answer that
// follows it); while that total is 0 nothing is reported. Reporting never stops a transfer;
// a cancellation does, at libcurl's next progress call: at least about once a second, also
// while nothing moves. The function runs on the thread that performs the transfer, as often
// as libcurl reports progress. The object must outlive the transfer it is attached to.
#ifndef QUORVEX_QVCURLPROGRESS_H
#define QUORVEX_QVCURLPROGRESS_H

#include <functional>
#include <memory>

#include "QVCurlEasy.h"

namespace quorvex {

class QVCancellation;

class QVCurlProgress {
 public:
  using Function = std::function<void(double total, double now)>;
  enum Direction { DOWNLOAD, UPLOAD };

  // `progress` may be empty, `cancellation` null.
  QVCurlProgress(Function progress, Direction direction,
                 std::shared_ptr<const QVCancellation> cancellation);
  QVCurlProgress(const QVCurlProgress&) = delete;
  QVCurlProgress& operator=(const QVCurlProgress&) = delete;

  void attach(QVCurlEasy& easy);

 private:
  static int report(void* self, curl_off_t downloadTotal, curl_off_t downloadNow,
                    curl_off_t uploadTotal, curl_off_t uploadNow);

  const Function mProgress;
  const Direction mDirection;
  const std::shared_ptr<const QVCancellation> mCancellation;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLPROGRESS_H
