// The randomised counterpart of the fuzz program (fuzz/session), run in every build and
// under the sanitizers: the seed refusals, damaged copies of them and random bytes, each read
// as the refusal of an account registration, must keep the rules of AccountAnswerFuzzDriver.h
// and never trip a sanitizer.
#include <gtest/gtest.h>

#include <string>

#include "AccountAnswerFuzzDriver.h"
#include "AnswerMutator.h"

namespace quorvex {
namespace test {
namespace {

TEST(AccountAnswerFuzzTest, SeedsDamagedRefusalsAndRandomBytesKeepEveryRule) {
  EXPECT_EQ(brokenByAnswers("session/seeds/AccountAnswerFuzz", fuzz::readAccountAnswer, 5000, 1),
            "");
  // Nesting far deeper than the damage goes.
  EXPECT_EQ(fuzz::readAccountAnswer(std::string(2 << 20, '[')), "");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
