#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "Meta.h"

namespace quorvex {
namespace protocol {
namespace {

// Exit code of the child process that made the first identifiers of its process: 16 plus
// the high four bits of the tag when the identifiers were right, 1 otherwise.
[[noreturn]] void makeFirstIdentifiersAndExit() {
  const unsigned long long secondsBefore = static_cast<unsigned long long>(std::time(nullptr));
  const unsigned long long first = Meta::generateId();
  const unsigned long long second = Meta::generateId();
  const unsigned long long third = Meta::generateId();
  const unsigned long long secondsAfter = static_cast<unsigned long long>(std::time(nullptr));
  const unsigned long long tag = first & 0xFF;
  const bool clockBits =
      (tag & 0x0F) == (secondsBefore & 0x0F) || (tag & 0x0F) == (secondsAfter & 0x0F);
  const bool ok = first == 256 + tag && second == 512 + tag && third == 768 + tag && clockBits;
  if (!ok) std::fprintf(stderr, "identifiers %llu %llu %llu\n", first, second, third);
  std::exit(ok ? 16 + static_cast<int>(tag >> 4) : 1);
}

// The high four bits of the tag come from where the counter sits in this build, so they
// are the same in the child and here.
bool madeFirstIdentifiersWithThisTagHighBits(int status) {
  const int highBits = static_cast<int>((Meta::generateId() & 0xF0) >> 4);
  return WIFEXITED(status) && WEXITSTATUS(status) == 16 + highBits;
}

// The child runs this test afresh from the binary, so its first identifiers are the first
// of its process whatever this process has made.
TEST(MetaIdDeathTest, FirstIdentifiersOfAProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(makeFirstIdentifiersAndExit(), madeFirstIdentifiersWithThisTagHighBits, "");
}

TEST(MetaIdTest, IdentifiersRiseBy256WithTheSameLowByte) {
  unsigned long long previous = Meta::generateId();
  ASSERT_GE(previous, 256u);
  for (int i = 0; i < 100; ++i) {
    const unsigned long long id = Meta::generateId();
    EXPECT_EQ(id, previous + 256);
    EXPECT_EQ(id & 0xFF, previous & 0xFF);
    previous = id;
  }
}

TEST(MetaIdTest, ThreadsNeverShareAnIdentifier) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 10000;
  std::vector<std::vector<unsigned long long>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      made[t].reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(Meta::generateId());
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<unsigned long long> all;
  const unsigned long long lowByte = made[0][0] & 0xFF;
  for (const auto& ids : made) {
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (unsigned long long id : ids) ASSERT_EQ(id & 0xFF, lowByte);
    all.insert(all.end(), ids.begin(), ids.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
