// The randomised counterpart of the fuzz program (fuzz/chat), run in every build and under
// the sanitizers: the seed texts, damaged copies of them and random bytes, each read as a
// group acknowledgement's counts, a group read-acknowledgement notice and an upload answer,
// must keep the rules of ChatJsonFuzzDriver.h and never trip a sanitizer.
#include <gtest/gtest.h>

#include "AnswerMutator.h"
#include "ChatJsonFuzzDriver.h"

namespace quorvex {
namespace test {
namespace {

TEST(ChatJsonFuzzTest, SeedsDamagedTextsAndRandomBytesKeepEveryRule) {
  EXPECT_EQ(brokenByAnswers("chat/seeds/ChatJsonFuzz", fuzz::readChatJson, 5000, 1), "");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
