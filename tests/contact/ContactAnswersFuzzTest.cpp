// The randomised counterpart of the fuzz program (fuzz/contact), run in every build and
// under the sanitizers: the seed answers, damaged copies of them and random bytes, each read
// as a contact-list, block-list, push-settings and profile answer, must keep the rules of
// ContactAnswersFuzzDriver.h and never trip a sanitizer.
#include <gtest/gtest.h>

#include "AnswerMutator.h"
#include "ContactAnswersFuzzDriver.h"

namespace quorvex {
namespace test {
namespace {

TEST(ContactAnswersFuzzTest, SeedsDamagedAnswersAndRandomBytesKeepEveryRule) {
  EXPECT_EQ(brokenByAnswers("contact/seeds/ContactAnswersFuzz", fuzz::readContactAnswer, 5000, 1),
            "");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
