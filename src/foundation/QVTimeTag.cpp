#include "QVTimeTag.h"

#include <algorithm>
#include <cstdio>

namespace quorvex {

int64_t QVTimeTag::timeSpent() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(mStop - mStart).count();
}

std::string QVTimeTag::timeStr() const {
  const int64_t spent = timeSpent();
  // Minutes in 64 bits: a span beyond 24 days would wrap to a negative count in 32.
  const long long minutes = std::min<int64_t>(spent / 1000 / 60, 59);
  const long long seconds = spent / 1000 % 60;
  const long long millis = spent % 1000;
  char text[80];
  std::snprintf(text, sizeof text, "%2lld:%2lld:%3lld", minutes, seconds, millis);
  return text;
}

}  // namespace quorvex
