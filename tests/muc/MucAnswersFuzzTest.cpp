// The randomised counterpart of the fuzz program (fuzz/muc), run in every build and under
// the sanitizers: the seed answers, damaged copies of them and random bytes, each read as
// the answer to every group and chat-room request, must keep the rules of
// MucAnswersFuzzDriver.h and never trip a sanitizer.
#include <gtest/gtest.h>

#include "AnswerMutator.h"
#include "MucAnswersFuzzDriver.h"

namespace quorvex {
namespace test {
namespace {

TEST(MucAnswersFuzzTest, SeedsDamagedAnswersAndRandomBytesKeepEveryRule) {
  EXPECT_EQ(brokenByAnswers("muc/seeds/MucAnswersFuzz", fuzz::readMucAnswer, 1000, 1), "");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
