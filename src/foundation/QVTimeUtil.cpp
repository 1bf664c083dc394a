/*
 * Reads the system clock, turns millisecond stamps into decimal text and back, formats the local
 * date, and pauses a thread, keeping no state between calls.
 */
#include "QVTimeUtil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace quorvex {

long long QVTimeUtil::intTimestamp() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long QVTimeUtil::intTimestamp(const std::string& text) {
  return std::strtoll(text.c_str(), nullptr, 10);
}

std::string QVTimeUtil::strTimestamp() { return strTimestamp(intTimestamp()); }

std::string QVTimeUtil::strTimestamp(long long n) {
  // The longest signed 64-bit value takes 20 characters and a terminator, so nothing is cut.
  char text[32];
  std::snprintf(text, sizeof text, "%lld", n);
  return text;
}

std::string QVTimeUtil::localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2.
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void QVTimeUtil::Sleep(long long seconds) {
  if (seconds < 1) return;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace quorvex
