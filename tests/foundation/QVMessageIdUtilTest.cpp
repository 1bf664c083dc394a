/*
 * Runs seperateMessageId over a table of ids split at underscores: empty pieces do not count, and
 * without exactly two pieces the id comes back unchanged.
 */
#include "QVMessageIdUtil.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(QVMessageIdUtilTest, KeepsTheFirstOfExactlyTwoPieces) {
  const struct {
    const char* id;
    const char* expected;
  } cases[] = {
      {"1_2", "1"},
      {"1__2", "1"},
      {"_1_2_", "1"},
      {"17000000000001234", "17000000000001234"},
      {"1_2_3", "1_2_3"},
      {"1_", "1_"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVMessageIdUtil::seperateMessageId(c.id), c.expected) << c.id;
  }
}

}  // namespace
}  // namespace quorvex
