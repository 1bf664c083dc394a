/*
 * Checks the clock and timestamp helpers. Values that depend on the current time are bounded by
 * readings around the call or matched by shape; conversions of given values are compared exactly.
 */
#include "QVTimeUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <regex>
#include <string>

namespace quorvex {
namespace {

TEST(QVTimeUtilTest, NowIsTheSystemClockInMilliseconds) {
  using namespace std::chrono;
  const long long before =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const long long now = QVTimeUtil::intTimestamp();
  const long long after =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

// Leading blanks and a sign are accepted, and reading stops at the first other character, so
// "12abc" gives 12. Text without a number gives 0, and values out of range stop at the nearest
// limit.
TEST(QVTimeUtilTest, ReadsDecimalText) {
  const struct {
    const char* text;
    long long value;
  } cases[] = {
      {"1700000000123", 1700000000123LL},
      {"  -42", -42},
      {"+7", 7},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"99999999999999999999", LLONG_MAX},
      {"-99999999999999999999", LLONG_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVTimeUtil::intTimestamp(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(QVTimeUtilTest, WritesDecimalText) {
  EXPECT_EQ(QVTimeUtil::strTimestamp(0), "0");
  EXPECT_EQ(QVTimeUtil::strTimestamp(-15), "-15");
  EXPECT_EQ(QVTimeUtil::strTimestamp(LLONG_MAX), "9223372036854775807");
  const std::string now = QVTimeUtil::strTimestamp();
  // Thirteen digits cover 10^12 up to 10^13 - 1, the range of present-day millisecond timestamps;
  // a value in seconds would have ten.
  EXPECT_TRUE(std::regex_match(now, std::regex("[0-9]{13}"))) << now;
}

TEST(QVTimeUtilTest, LocalTimeIsPaddedWithSlashesAndColons) {
  const std::string text = QVTimeUtil::localTime();
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} "
                                                "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << text;
}

TEST(QVTimeUtilTest, SleepOfNothingReturnsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  QVTimeUtil::Sleep(0);
  QVTimeUtil::Sleep(-3);
  // Half a second leaves room for a loaded machine while still catching a negative delay taken as
  // a huge one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace quorvex
