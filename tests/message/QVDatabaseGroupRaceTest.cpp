// Groups loaded on one thread while other threads read the same objects or load too: a
// reader sees a whole row or none of it, and every load finds the one live object of an id.
// Run under ThreadSanitizer, a field written without its state's lock, or a cache entry
// without the cache's, is a report.
#include <gtest/gtest.h>

#include <thread>

#include "GroupStoreFixture.h"
#include "WriterReaderRace.h"

namespace quorvex {
namespace {

using Names = std::vector<std::string>;

class QVDatabaseGroupRaceTest : public test::GroupStoreFixture {};

TEST_F(QVDatabaseGroupRaceTest, AReaderNeverSeesAHalfRefreshedGroup) {
  const Names firstMembers = {"a1", "a2", "a3"};
  const Names secondMembers = {"b1", "b2", "b3", "b4", "b5", "b6", "b7"};
  ASSERT_TRUE(database->insertGroup(group("g1", "first", firstMembers)));
  const auto held = database->loadAllGroupsFromDB(groupCache);
  ASSERT_EQ(1u, held.size());
  const std::shared_ptr<QVGroup> shared = held[0];
  // The test's own connection writes the row; it need not wait for the disk.
  file().exec("PRAGMA synchronous = OFF");

  const auto write = [&](bool second) {
    file().exec(second ? "UPDATE 'group' SET groupsubject = 'second', memberscount = 7, "
                         "members = 'b1,b2,b3,b4,b5,b6,b7'"
                       : "UPDATE 'group' SET groupsubject = 'first', memberscount = 3, "
                         "members = 'a1,a2,a3'");
    const auto loaded = database->loadAllGroupsFromDB(groupCache);
    ASSERT_EQ(1u, loaded.size());
    ASSERT_EQ(shared, loaded[0]);
  };
  const auto read = [&] {
    const Names members = shared->groupMembers();
    if (members != firstMembers && members != secondMembers) return false;
    // A copy is taken under one hold of the state's lock: all of one row.
    const QVGroup copy(*shared);
    const std::string subject = copy.groupSubject();
    const Names copied = copy.groupMembers();
    const int count = copy.groupMembersCount();
    return (subject == "first" && copied == firstMembers && count == 3) ||
           (subject == "second" && copied == secondMembers && count == 7);
  };
  EXPECT_TRUE(test::readerSawOnlyWholeStates(write, read, 300));
}

TEST_F(QVDatabaseGroupRaceTest, LoadsOnManyThreadsShareOneObjectPerId) {
  for (const char* id : {"g1", "g2", "g3"}) ASSERT_TRUE(database->insertGroup(group(id, id)));
  constexpr int kThreads = 4;
  constexpr int kLoads = 50;
  std::vector<std::vector<std::shared_ptr<QVGroup>>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLoads; ++i) {
        // Every other load lets go of what it found, so objects come and go meanwhile.
        auto loaded = database->loadAllGroupsFromDB(groupCache);
        if (i % 2 == 0 || i == kLoads - 1) results[t] = std::move(loaded);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(3u, results[t].size()) << t;
    for (size_t g = 0; g < 3; ++g) EXPECT_EQ(results[0][g], results[t][g]) << t << " " << g;
  }
  EXPECT_EQ(3u, groupCache.size());
}

}  // namespace
}  // namespace quorvex
