/*
 * Checks the call identifiers and bounded random numbers of QVUtil. getCallUUID advances the
 * shared counter mUUIDIndex, so exact suffixes can be expected only after setting it to zero; the
 * threaded test checks uniqueness alone.
 */
#include "QVUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "QVTimeUtil.h"

namespace quorvex {
namespace {

TEST(QVUtilTest, CallIdentifiersAreMillisecondsAndTheCounter) {
  mUUIDIndex = 0;
  const long long before = QVTimeUtil::intTimestamp();
  const std::string first = QVUtil::getCallUUID();
  const std::string second = QVUtil::getCallUUID();
  const long long after = QVTimeUtil::intTimestamp();

  const auto hyphen = first.find('-');
  ASSERT_NE(hyphen, std::string::npos);
  // The part before the hyphen, read back as a number, must lie between the clock readings around
  // both calls; equality passes, since all may share a millisecond.
  const long long ms = QVTimeUtil::intTimestamp(first.substr(0, hyphen));
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after);
  EXPECT_EQ(first.substr(hyphen), "-0");
  EXPECT_EQ(second.substr(second.find('-')), "-1");
}

TEST(QVUtilTest, CallIdentifiersStayUniqueAcrossThreads) {
  std::vector<std::vector<std::string>> perThread(8);
  std::vector<std::thread> threads;
  for (auto& ids : perThread) {
    threads.emplace_back([&ids] {
      for (int i = 0; i < 500; ++i) ids.push_back(QVUtil::getCallUUID());
    });
  }
  // Each thread fills its own vector; joining first ensures that the writes have ended before the
  // merge reads them.
  for (auto& thread : threads) thread.join();
  std::set<std::string> all;
  for (const auto& ids : perThread) all.insert(ids.begin(), ids.end());
  // A set drops duplicates: one repeated identifier would leave 3999 entries instead of 4000.
  EXPECT_EQ(all.size(), 8u * 500u);
}

TEST(QVUtilTest, RandomStaysInRange) {
  for (int i = 0; i < 1000; ++i) {
    const int value = QVUtil::getRandom(10);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 10);
  }
  EXPECT_EQ(QVUtil::getRandom(1), 0);
}

TEST(QVUtilTest, RandomDoesNotRepeatWithinOneSecond) {
  // Back-to-back draws fall in the same second; a generator reseeded from the clock would
  // hand out one value here.
  std::set<int> values;
  for (int i = 0; i < 100; ++i) values.insert(QVUtil::getRandom(2147483647));
  EXPECT_GT(values.size(), 90u);
}

TEST(QVUtilTest, RandomOfANonPositiveBoundIsZero) {
  EXPECT_EQ(QVUtil::getRandom(0), 0);
  EXPECT_EQ(QVUtil::getRandom(-5), 0);
}

}  // namespace
}  // namespace quorvex
