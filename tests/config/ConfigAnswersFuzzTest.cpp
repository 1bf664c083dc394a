// The randomised counterparts of the fuzz programs of tests/config (fuzz/config), run in
// every build and under the sanitizers: the seed answers, damaged copies of them and random
// bytes, read as a token, security, device-listing and sign-out answer, and as the server
// list the way a download reads what it fetched, must keep the rules of
// ConfigAnswersFuzzDriver.h and ServerListFuzzDriver.h and never trip a sanitizer.
#include <gtest/gtest.h>

#include <string>

#include "AnswerMutator.h"
#include "ConfigAnswersFuzzDriver.h"
#include "ServerListFuzzDriver.h"

namespace quorvex {
namespace test {
namespace {

TEST(ConfigAnswersFuzzTest, SeedsDamagedAnswersAndRandomBytesKeepEveryRule) {
  EXPECT_EQ(brokenByAnswers("config/seeds/ConfigAnswersFuzz", fuzz::readConfigAnswer, 5000, 1), "");
}

TEST(ConfigAnswersFuzzTest, SeedsDamagedListsAndRandomBytesKeepEveryServerListRule) {
  // One manager for the whole test, as in the fuzz program.
  fuzz::ServerListReader reader;
  const AnswerReader read = [&reader](const std::string& text) { return reader.read(text); };
  EXPECT_EQ(brokenByAnswers("config/seeds/ServerListFuzz", read, 2000, 1), "");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
