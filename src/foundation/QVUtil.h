// Random numbers and call identifiers.
//
// All members are static and safe from any thread. The random source is one generator for
// the whole process, seeded once from the platform's random device and drawn under a lock,
// so values do not repeat just because two calls fall in the same second.
#ifndef QUORVEX_QVUTIL_H
#define QUORVEX_QVUTIL_H

#include <atomic>
#include <string>

namespace quorvex {

// The counter behind getCallUUID: zero at start, incremented atomically on every call.
extern std::atomic<int> mUUIDIndex;

class QVUtil {
 public:
  // A uniformly drawn number from 0 to n - 1; 0 when n is below 1.
  static int getRandom(int n);

  // The current milliseconds, "-", then the counter's value before this call
  // ("1700000000000-0" for the first call of a process). Unique within a process.
  static std::string getCallUUID();
};

}  // namespace quorvex

#endif  // QUORVEX_QVUTIL_H
