// Hands libcurl's progress figures to a caller's function(total, now), in bytes.
//
// The figures of the transfer's own direction are reported: a download's once the server has
// announced the body's length, an upload's once there are any (not those of the answer that
// follows it); while that total is 0 nothing is reported. Reporting never stops a transfer. The function runs on the thread that performs
// the transfer, as often as libcurl reports progress, and must outlive the transfer.
#ifndef QUORVEX_QVCURLPROGRESS_H
#define QUORVEX_QVCURLPROGRESS_H

#include <functional>

#include "QVCurlEasy.h"

namespace quorvex {

class QVCurlProgress {
 public:
  using Function = std::function<void(double total, double now)>;
  enum Direction { DOWNLOAD, UPLOAD };

  static void attach(QVCurlEasy& easy, const Function& progress, Direction direction);

 private:
  template <Direction direction>
  static int report(void* progress, curl_off_t downloadTotal, curl_off_t downloadNow,
                    curl_off_t uploadTotal, curl_off_t uploadNow);
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLPROGRESS_H
