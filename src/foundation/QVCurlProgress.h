// Hands libcurl's progress figures to a caller's function(total, now), in bytes.
//
// Download figures are reported once the server has announced the body's length; until then
// upload figures are reported when there are any; while both totals are 0 nothing is
// reported. Reporting never stops a transfer. The function runs on the thread that performs
// the transfer, as often as libcurl reports progress, and must outlive the transfer.
#ifndef QUORVEX_QVCURLPROGRESS_H
#define QUORVEX_QVCURLPROGRESS_H

#include <functional>

#include "QVCurlEasy.h"

namespace quorvex {

class QVCurlProgress {
 public:
  using Function = std::function<void(double total, double now)>;

  static void attach(QVCurlEasy& easy, const Function& progress);

 private:
  static int report(void* progress, curl_off_t downloadTotal, curl_off_t downloadNow,
                    curl_off_t uploadTotal, curl_off_t uploadNow);
};

}  // namespace quorvex

#endif  // QUORVEX_QVCURLPROGRESS_H
