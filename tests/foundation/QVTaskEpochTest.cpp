// Tasks bound to an epoch: they run while it lasts, and a later epoch's tasks are not held
// back by an earlier advance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QVTaskEpoch.h"

namespace quorvex {
namespace {

TEST(QVTaskEpochTest, ATaskRunsOnlyInTheEpochItWasBoundIn) {
  std::vector<std::string> ran;
  QVTaskEpoch epoch;
  const QVTaskQueue::Task first = epoch.bind([&] { ran.push_back("first"); });
  first();
  epoch.advance();
  const QVTaskQueue::Task second = epoch.bind([&] { ran.push_back("second"); });
  first();
  second();
  second();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "second"}));
}

TEST(QVTaskEpochTest, ATaskOutlivingItsEpochsOwnerDoesNothingAfterAnAdvance) {
  int runs = 0;
  QVTaskQueue::Task bound;
  {
    auto epoch = std::make_unique<QVTaskEpoch>();
    bound = epoch->bind([&] { ++runs; });
    bound();
    epoch->advance();
  }
  bound();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(QVTaskEpoch().bind(nullptr));
}

}  // namespace
}  // namespace quorvex
