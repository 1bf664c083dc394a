// The progress of one file transfer in whole percent, reported each time it changes: the
// first report of a transfer always goes out, then only a different whole percentage (also
// a lower one), so a large file costs at most about a hundred reports, not one per block.
//
//   QVTransferProgress progress([&](int percent) { post(callback, percent); });
//   request.upload(answer, progress.function());
//
// Make one per transfer attempt: each starts from "nothing reported". One thread at a time
// (the transferring one); no lock.
#ifndef QUORVEX_QVTRANSFERPROGRESS_H
#define QUORVEX_QVTRANSFERPROGRESS_H

#include <functional>

#include "QVHttpRequest.h"

namespace quorvex {

class QVTransferProgress {
 public:
  using Report = std::function<void(int percent)>;

  explicit QVTransferProgress(Report report);

  // Byte counts as QVHttpRequest gives them: percent = transferred × 100 / total, truncated
  // towards zero. A call without a positive total, or whose percentage is out of the int
  // range, reports nothing.
  void update(double total, double transferred);
  // A progress function of QVHttpRequest that calls update(); this object must outlive the
  // transfer.
  QVHttpRequest::ProgressFunction function();

  // The last percentage reported; -1 before the first.
  int lastPercent() const { return mLastPercent; }

 private:
  Report mReport;
  int mLastPercent = -1;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTRANSFERPROGRESS_H
