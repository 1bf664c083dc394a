// One group shared between a thread that replaces its lists and threads that read and copy
// them, as the connection, callback and script threads do. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QVGroup.h"
#include "QVMucPrivate.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

constexpr int kRounds = 500;
constexpr int kReaders = 3;

Names namesOf(const std::string& prefix) {
  Names names;
  for (int i = 0; i < 20; ++i) names.push_back(prefix + std::to_string(10 + i));
  return names;
}

TEST(QVMucConcurrencyTest, ReadersAndCopiesSeeEitherTheOldOrTheNewSetNeverAMix) {
  const Names first = namesOf("a");
  const Names second = namesOf("b");
  auto group = std::make_shared<QVGroup>("g1");
  group->mPrivate->setMembers(Names(first));
  group->mPrivate->setAdmins(Names(first));

  std::atomic<bool> done{false};
  std::atomic<bool> sawMix{false};
  std::atomic<int> reading{0};
  auto whole = [&](const Names& seen) { return seen == first || seen == second; };

  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      bool counted = false;
      while (!done.load()) {
        if (!whole(group->groupMembers())) sawMix = true;
        const QVGroup copy(*group);
        if (!whole(copy.groupAdmins())) sawMix = true;
        // The copy's member type belongs to the same round as its lists.
        const bool member = copy.groupMemberType() == QVMucMemberType::MEMBER;
        if (member != (copy.groupAdmins() == second)) sawMix = true;
        if (!counted) ++reading;
        counted = true;
      }
    });
  }
  EXPECT_TRUE(eventually([&] { return reading.load() == kReaders; }));
  for (int round = 0; round < kRounds; ++round) {
    const Names& next = round % 2 == 0 ? second : first;
    // Both lists change in one hold of the state's lock, as a reader of a record does.
    std::lock_guard<std::recursive_mutex> lock(group->mPrivate->mMutex);
    group->mPrivate->setMembers(Names(next));
    group->mPrivate->setAdmins(Names(next));
    group->mPrivate->setMemberType(round % 2 == 0 ? QVMucMemberType::MEMBER
                                                  : QVMucMemberType::NONE);
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_FALSE(sawMix.load());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
