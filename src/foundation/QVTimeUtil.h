// Timestamps and local time.
//
// Timestamps are signed 64-bit milliseconds since the Unix epoch from the system clock,
// written as plain decimal text. All members are static and safe from any thread.
#ifndef QUORVEX_QVTIMEUTIL_H
#define QUORVEX_QVTIMEUTIL_H

#include <string>

namespace quorvex {

class QVTimeUtil {
 public:
  // Now, in milliseconds since the Unix epoch.
  static long long intTimestamp();
  // Decimal text read as strtoll does: leading white space and a sign allowed, reading
  // stops at the first non-digit, no digits give 0, out-of-range values give the nearest
  // 64-bit limit.
  static long long intTimestamp(const std::string& text);

  static std::string strTimestamp();
  static std::string strTimestamp(long long n);

  // The local date and time as "2024/03/07 09:05:01" (format "%d/%02d/%02d %02d:%02d:%02d").
  static std::string localTime();

  // Blocks the calling thread for whole seconds (nothing for a value below 1).
  static void Sleep(long long seconds);
};

}  // namespace quorvex

#endif  // QUORVEX_QVTIMEUTIL_H
