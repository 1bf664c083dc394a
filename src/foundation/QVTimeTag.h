// A stopwatch over the steady clock: start() before an operation, stop() after it, then
// read the span. A plain value, copied by value; no lock, one thread at a time. Setting the
// wall clock between start() and stop() does not change the span.
//
// The span is stop minus start, so it is negative when the tag was not stopped after its
// last start.
#ifndef QUORVEX_QVTIMETAG_H
#define QUORVEX_QVTIMETAG_H

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvex {

class QVTimeTag {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Both points at the clock's zero.
  QVTimeTag() = default;
  // A span measured elsewhere (or made up by a test).
  QVTimeTag(TimePoint start, TimePoint stop) : mStart(start), mStop(stop) {}

  void start() { mStart = std::chrono::steady_clock::now(); }
  void stop() { mStop = std::chrono::steady_clock::now(); }

  // Stop minus start in whole milliseconds, truncated toward zero.
  int64_t timeSpent() const;
  // The span as minutes, seconds and milliseconds, "%2d:%2d:%3d": right-aligned and padded
  // with blanks, 9 characters for any span up to an hour. The minutes stop at 59; seconds
  // and milliseconds always come from the full span.
  std::string timeStr() const;

 private:
  TimePoint mStart;
  TimePoint mStop;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTIMETAG_H
