/*
 * Tests the containers that wrap a standard map, vector or set together with a recursive mutex of
 * their own. Besides the usual container results, it covers what the lock must guarantee: no
 * deadlock when containers are assigned to themselves or to each other, nested use inside
 * synchronize, and release when the block throws. Helper threads are used wherever a lock is
 * examined, because the owner of a recursive mutex can always lock it again.
 */
#include "qvstl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace quorvex {
namespace {

using StringIntMap = QVMap<std::string, int>;

// True when another thread can take the container's lock right now.
bool lockIsFree(const QVSTLBase& container) {
  // The attempt has to run on another thread; on the calling thread it would succeed even while
  // that thread held the lock. The lock is given back before the result is returned.
  return std::async(std::launch::async, [&container] {
           std::unique_lock<std::recursive_mutex> lock(container.getMutex(), std::try_to_lock);
           return lock.owns_lock();
         }).get();
}

TEST(QVMapTest, InsertKeepsOldValueAndReportsPresence) {
  StringIntMap map;
  EXPECT_TRUE(map.insert({"a", 1}).second);
  auto again = map.insert({"a", 2});
  EXPECT_FALSE(again.second);
  // The returned iterator points at the element already there, which still has the value 1.
  EXPECT_EQ(again.first->second, 1);
  EXPECT_EQ(map.erase("missing"), 0u);
  EXPECT_EQ(map.find("missing"), map.end());
  EXPECT_EQ(map.erase("a"), 1u);
  EXPECT_TRUE(map.empty());
}

TEST(QVMapTest, SelfAssignmentChangesNothingAndTakesNoLock) {
  StringIntMap map{{"a", 1}, {"b", 2}};
  // Held by another thread: a self-assignment that tried to lock would block forever.
  std::promise<void> locked, release;
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> lock(map.getMutex());
    locked.set_value();
    release.get_future().wait();
  });
  // Without this wait the assignment could run before the holder has the lock, and the test would
  // prove nothing.
  locked.get_future().wait();
  StringIntMap& alias = map;
  map = alias;
  release.set_value();
  holder.join();
  // The contents are read only after the join, when the lock is free again.
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find("b")->second, 2);
}

TEST(QVMapTest, CrossAssignmentFromTwoThreadsCompletes) {
  StringIntMap a{{"a", 1}};
  StringIntMap b{{"b", 2}};
  std::atomic<bool> go{false};
  auto assignMany = [&go](StringIntMap& to, StringIntMap& from) {
    while (!go) std::this_thread::yield();
    // The two threads lock the same pair in opposite roles. If each took its own map first and
    // then the other's, they would sooner or later block each other; the many rounds make that
    // overlap likely.
    for (int i = 0; i < 20000; ++i) to = from;
  };
  std::thread first(assignMany, std::ref(a), std::ref(b));
  std::thread second(assignMany, std::ref(b), std::ref(a));
  go = true;
  first.join();
  second.join();
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 1u);
  // The first complete assignment makes both maps equal and later ones keep them so. Copying under
  // one lock and storing under another could merely swap the contents, which the sizes alone would
  // not show.
  EXPECT_EQ(a.get(), b.get());
}

TEST(QVMapTest, SynchronizeAllowsMemberCallsInsideTheBlock) {
  StringIntMap map;
  synchronize(map, [&map] {
    map.insert({"x", 7});
    auto it = map.find("x");
    ASSERT_NE(it, map.end());
    // Locks a second time on the same thread, which only a recursive mutex permits.
    synchronize(map, [&map] { map.insert({"y", 8}); });
  });
  EXPECT_EQ(map.size(), 2u);
  EXPECT_TRUE(lockIsFree(map));
}

TEST(QVMapTest, SynchronizeReleasesTheLockWhenTheBlockThrows) {
  StringIntMap map;
  const StringIntMap& constMap = map;
  EXPECT_THROW(synchronize(map, [] { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_TRUE(lockIsFree(map));
  EXPECT_THROW(synchronize(constMap, [] { throw std::logic_error("boom"); }), std::logic_error);
  EXPECT_TRUE(lockIsFree(map));
}

TEST(QVMapTest, CopyIsIndependentOfItsSource) {
  StringIntMap source{{"a", 1}};
  StringIntMap copy(source);
  copy.insert({"b", 2});
  EXPECT_EQ(source.size(), 1u);
  // With the source held, the copy's lock must still be free, which shows that the mutex is not
  // shared between them.
  std::lock_guard<std::recursive_mutex> sourceLocked(source.getMutex());
  EXPECT_TRUE(lockIsFree(copy));
  std::map<std::string, int> snapshot = source.clone();
  EXPECT_EQ(snapshot.size(), 1u);
}

TEST(QVMapTest, SwapAndAssignFromStandardMap) {
  StringIntMap map{{"a", 1}};
  std::map<std::string, int> plain{{"z", 26}};
  map.swap(plain);
  EXPECT_EQ(plain.count("a"), 1u);
  EXPECT_EQ(map.find("z")->second, 26);
  map = std::map<std::string, int>{{"q", 1}, {"r", 2}};
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.rbegin()->first, "r");
}

TEST(QVVectorTest, OperationsAndSelfAssignmentOfInnerVector) {
  QVVector<std::string> vector{"a", "b", "c"};
  vector.push_back("d");
  EXPECT_EQ(vector.size(), 4u);
  auto next = vector.erase(vector.begin());
  EXPECT_EQ(*next, "b");
  // Removes "b" and "c", so the returned iterator stands on "d", the only element left.
  next = vector.erase(vector.begin(), vector.begin() + 2);
  EXPECT_EQ(*next, "d");
  // Source and target are the same inner vector here, so clearing the target before copying would
  // lose "d".
  vector = vector.get();
  EXPECT_EQ(vector.size(), 1u);
  vector = std::vector<std::string>{"x", "y"};
  EXPECT_EQ(vector[1], "y");
  QVVector<std::string> copy(vector);
  copy.clear();
  EXPECT_EQ(vector.size(), 2u);
}

TEST(QVSetTest, InsertEraseFind) {
  QVSet<std::string> set;
  EXPECT_TRUE(set.insert("a").second);
  EXPECT_FALSE(set.insert("a").second);
  EXPECT_NE(set.find("a"), set.end());
  EXPECT_EQ(set.erase("b"), 0u);
  EXPECT_EQ(set.erase("a"), 1u);
  EXPECT_EQ(set.find("a"), set.end());
}

}  // namespace
}  // namespace quorvex
