// The randomised counterpart of the fuzz program (fuzz/chat), run in every build and under
// the sanitizers: the seed texts, damaged copies of them and random bytes, each read as a
// group acknowledgement's counts, a group read-acknowledgement notice and an upload answer,
// must keep the rules of ChatJsonFuzzDriver.h and never trip a sanitizer.
#include <gtest/gtest.h>

#include <string>

#include "AnswerMutator.h"
#include "ChatJsonFuzzDriver.h"

namespace quorvex {
namespace test {
namespace {

TEST(ChatJsonFuzzTest, SeedsDamagedTextsAndRandomBytesKeepEveryRule) {
  EXPECT_EQ(brokenByAnswers("chat/seeds/ChatJsonFuzz", fuzz::readChatJson, 5000, 1), "");
  // Nesting far deeper than the damage goes, as a text and inside a notice.
  const std::string deep(2 << 20, '[');
  for (const std::string& text : {deep, "{\"group_ack\":" + deep + "]}"}) {
    EXPECT_EQ(fuzz::readChatJson(text), "");
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex
