/*
 * Checks how byte counts become progress reports: each amount is turned into a whole percentage of
 * the total, and the callback hears of it only when it differs from the last one reported.
 */
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "QVTransferProgress.h"

namespace quorvex {
namespace {

// One transfer: the amounts are fed in order against a fixed total, and reported lists the
// callbacks expected.
struct ProgressCase {
  const char* name;
  double total;
  std::vector<double> amounts;
  std::vector<int> reported;
};

class QVTransferProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(QVTransferProgressTest, ReportsEachChangeOfTheWholePercentage) {
  std::vector<int> reported;
  QVTransferProgress progress([&](int percent) { reported.push_back(percent); });
  QVHttpRequest::ProgressFunction function = progress.function();
  for (double amount : GetParam().amounts) function(GetParam().total, amount);
  EXPECT_EQ(reported, GetParam().reported);
}

// Fractions are cut off: 2.99 of 3 is 99.67 percent and reports 99. A percentage too large for an
// int is skipped, and the next amount still reports.
INSTANTIATE_TEST_SUITE_P(
    Amounts, QVTransferProgressTest,
    ::testing::Values(
        ProgressCase{"RepeatsDropped", 100, {0, 10, 10, 55, 100}, {0, 10, 55, 100}},
        ProgressCase{"FirstCallAlwaysReports", 100, {40}, {40}},
        ProgressCase{"TruncatedTowardsZero", 3, {1, 2, 2.99, 3}, {33, 66, 99, 100}},
        ProgressCase{"DecreaseReported", 200, {100, 50, 50}, {50, 25}},
        ProgressCase{"NoTotalNoReport", 0, {0, 10}, {}},
        ProgressCase{"OutOfIntRangeNoReport", 1, {std::numeric_limits<double>::max(), 1}, {100}}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

TEST(QVTransferProgressStateTest, EachTransferStartsFromNothingReported) {
  std::vector<int> reported;
  const auto record = [&](int percent) { reported.push_back(percent); };
  QVTransferProgress first(record);
  first.update(100, 100);
  EXPECT_EQ(first.lastPercent(), 100);
  QVTransferProgress second(record);
  // -1 is no percentage reached so far, so even a first value of 0 counts as a change.
  EXPECT_EQ(second.lastPercent(), -1);
  second.update(100, 100);
  EXPECT_EQ(reported, (std::vector<int>{100, 100}));
}

}  // namespace
}  // namespace quorvex
