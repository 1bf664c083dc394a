/*
 * Turns byte counts into whole percentages and reports one only when it differs from the last,
 * which the object remembers between calls.
 */
#include "QVTransferProgress.h"

#include <limits>
#include <utility>

namespace quorvex {

QVTransferProgress::QVTransferProgress(Report report) : mReport(std::move(report)) {}

void QVTransferProgress::update(double total, double transferred) {
  // The negated test also refuses a NaN total, which a plain "total <= 0" would let through.
  if (!(total > 0)) return;
  const double exact = (transferred * 100.0) / total;
  // Converting a value outside the int range would be undefined.
  if (!(exact > -1.0 && exact < static_cast<double>(std::numeric_limits<int>::max()))) return;
  const int percent = static_cast<int>(exact);
  if (percent == mLastPercent) return;
  mLastPercent = percent;
  if (mReport) mReport(percent);
}

QVHttpRequest::ProgressFunction QVTransferProgress::function() {
  return [this](double total, double transferred) { update(total, transferred); };
}

}  // namespace quorvex
