// The history cache of one conversation: its order of ids, the pages taken from its high
// end, and the running flag taken in one step.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QVRoamingMessageObject.h"
#include "QVTextMessageBody.h"

namespace quorvex {
namespace {

using Ids = std::vector<std::string>;

std::shared_ptr<QVMessage> message(const std::string& id, const std::string& text = "m") {
  return QVMessage::createReceiveMessage("bob", "alice", std::make_shared<QVTextMessageBody>(text),
                                         QVMessage::CHAT, id);
}

// Keeps the order of the list, so comparing the result checks the cache's ordering as well as its
// contents.
Ids idsOf(const QVRoamingMessageObject::Messages& messages) {
  Ids ids;
  for (const auto& each : messages) ids.push_back(each->msgId());
  return ids;
}

void fill(QVRoamingMessageObject& cache, const Ids& ids) {
  for (const std::string& id : ids) cache.insertMessage(message(id));
}

// Numbers compare by magnitude: as text, "1000000000000000000" would come before
// "999999999999999999" and "20" before "3". The id that is no number, "abc", sorts above them all.
TEST(QVRoamingMessageObjectTest, IdsAreOrderedByValue) {
  QVRoamingMessageObject cache;
  fill(cache, {"1000000000000000000", "abc", "999999999999999999", "20", "3"});
  EXPECT_EQ(idsOf(cache.getMessagesAfterIndex(-1, false)),
            (Ids{"3", "20", "999999999999999999", "1000000000000000000", "abc"}));
  // The first id is the highest one, at the end of the ascending list, so deleting it hands the
  // place to the next one down.
  EXPECT_EQ(cache.getFirstMessageId(), "abc");
  cache.deleteMessage("abc");
  EXPECT_TRUE(cache.isBeginWithMessageId("1000000000000000000"));
  EXPECT_FALSE(cache.isBeginWithMessageId("999999999999999999"));
}

// Equal values still need a tie-break in the order, or "07" would be dropped as a duplicate of
// "7".
TEST(QVRoamingMessageObjectTest, OneValueWrittenTwoWaysStaysTwoIds) {
  QVRoamingMessageObject cache;
  cache.insertMessage(message("7"));
  cache.insertMessage(message("07"));
  EXPECT_EQ(cache.getMessageCount(), 2);
}

TEST(QVRoamingMessageObjectTest, AnIdAlreadyCachedKeepsItsFirstMessage) {
  QVRoamingMessageObject cache;
  cache.insertMessage(message("5", "first"));
  cache.insertMessage(message("5", "second"));
  cache.insertMessage(nullptr);
  auto withoutId = message("6");
  withoutId->setMsgId("");
  cache.insertMessage(withoutId);
  // The second "5", the null and the message with an emptied id all leave the count at one. ASSERT
  // ends the test before at(0) could throw on an empty list.
  ASSERT_EQ(cache.getMessageCount(), 1);
  const auto kept = cache.getMessagesAfterIndex(0, false).at(0);
  EXPECT_EQ(std::dynamic_pointer_cast<QVTextMessageBody>(kept->bodies().at(0))->text(), "first");
}

TEST(QVRoamingMessageObjectTest, APageFromTheTopLeavesItsOldestAsTheBoundary) {
  QVRoamingMessageObject cache;
  fill(cache, {"1", "2", "3", "4", "5"});
  // Index 2 of five returns "3", "4" and "5"; passing true then removes "4" and "5" but keeps "3",
  // the oldest returned.
  EXPECT_EQ(idsOf(cache.getMessagesAfterIndex(2, true)), (Ids{"3", "4", "5"}));
  EXPECT_EQ(idsOf(cache.getMessagesAfterIndex(-1, false)), (Ids{"1", "2", "3"}));
  EXPECT_TRUE(cache.isBeginWithMessageId("3"));

  // A negative index starts at the lowest id, however far below zero, so all three come back and
  // only "1" stays.
  EXPECT_EQ(idsOf(cache.getMessagesAfterIndex(-4, true)), (Ids{"1", "2", "3"}));
  EXPECT_EQ(idsOf(cache.getMessagesAfterIndex(-1, false)), (Ids{"1"}));
  EXPECT_TRUE(cache.getMessagesAfterIndex(1, true).empty());
  EXPECT_EQ(cache.getMessageCount(), 1);
}

TEST(QVRoamingMessageObjectTest, AnEmptyCacheBeginsWithNothing) {
  QVRoamingMessageObject cache;
  // An empty cache matches no id, not even the empty one that getFirstMessageId returns for it.
  EXPECT_FALSE(cache.isBeginWithMessageId(""));
  EXPECT_EQ(cache.getFirstMessageId(), "");
  EXPECT_TRUE(cache.getMessagesAfterIndex(-1, true).empty());
  cache.insertMessage(message("1"));
  cache.clearAllMessage();
  EXPECT_EQ(cache.getMessageCount(), 0);
}

TEST(QVRoamingMessageObjectTest, KeyAndFlags) {
  QVRoamingMessageObject cache;
  EXPECT_EQ(cache.getRoamingKey(), "");
  EXPECT_FALSE(cache.getIsLast());
  EXPECT_FALSE(cache.getIsRoaming());
  cache.setRoamingKey("123");
  cache.setIsLast(true);
  EXPECT_EQ(cache.getRoamingKey(), "123");
  EXPECT_TRUE(cache.getIsLast());
}

// beginRoaming must test and set the flag in one step; with a separate read and write, two threads
// could both see it clear and both count.
TEST(QVRoamingMessageObjectTest, OnlyOneOfManyBeginsRoaming) {
  QVRoamingMessageObject cache;
  std::atomic<int> begun{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (cache.beginRoaming()) ++begun;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(begun.load(), 1);
  EXPECT_TRUE(cache.getIsRoaming());
  // Clearing the flag is what lets the next beginRoaming succeed.
  cache.setIsRoaming(false);
  EXPECT_TRUE(cache.beginRoaming());
}

}  // namespace
}  // namespace quorvex
