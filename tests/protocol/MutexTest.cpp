#include "Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MutexGuard.h"

namespace quorvex {
namespace util {
namespace {

TEST(MutexTest, TheHoldingThreadMayLockAgainAndOthersWaitForTheLastUnlock) {
  Mutex mutex;
  std::atomic<bool> taken{false};
  std::thread other;
  {
    MutexGuard outer(mutex);
    {
      MutexGuard inner(mutex);
    }
    other = std::thread([&] {
      MutexGuard guard(mutex);
      taken = true;
    });
    // Still held by the outer guard after the inner one went.
    for (int i = 0; i < 20; ++i) std::this_thread::yield();
    EXPECT_FALSE(taken);
  }
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace util
}  // namespace quorvex
