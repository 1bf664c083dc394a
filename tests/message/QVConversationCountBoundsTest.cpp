// A message is counted once however often it is inserted before its row is written, and no
// count goes below 0.
#include <gtest/gtest.h>

#include <thread>

#include "ConversationFixture.h"
#include "LogCapture.h"

namespace quorvex {
namespace {

using test::TaskQueueHold;

// The tests compare two places: the counts a conversation holds in memory, changed at the insert,
// and the rows in the file, written later by the queue. Hence drain() before the file is read.
class QVConversationCountBoundsTest : public test::ConversationFixture {};

TEST_F(QVConversationCountBoundsTest, AMessageInsertedTwiceBeforeItsRowIsWrittenCountsOnce) {
  auto bob = conversation("bob");
  auto message = received("m1", "bob");
  test::LogCapture log;
  {
    // While the queue is held no row can reach the file, so the repeated inserts cannot be
    // recognised by looking there. The inner scope ends the hold before drain() waits for the
    // queue.
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->insertMessage(message));
    EXPECT_TRUE(bob->insertMessage(message));
    // Another object of the same id, as a second delivery of the message would make.
    EXPECT_TRUE(bob->appendMessage(received("m1", "bob", 500)));
    EXPECT_EQ(1, bob->messagesCount());
    EXPECT_EQ(1, bob->unreadMessagesCount());
    EXPECT_EQ(message, bob->latestMessage());
  }
  ASSERT_TRUE(drain());
  EXPECT_TRUE(
      log.contains("Msg already exists in this database, do not insert again. msg id: m1"));
  EXPECT_EQ(1, rowCount());
  EXPECT_EQ(1, bob->messagesCount());
  EXPECT_EQ(database->conversationMessagesCount("bob"), bob->messagesCount());
  // The first object won: the repeat with 500 neither replaced the row nor added one.
  EXPECT_EQ("1000", column("m1", "servertime"));

  // Written now: a later insert finds the row.
  EXPECT_TRUE(bob->insertMessage(message));
  EXPECT_EQ(1, bob->messagesCount());
}

TEST_F(QVConversationCountBoundsTest, ThreadsInsertingTheSameMessagesCountEachOnce) {
  auto bob = conversation("bob");
  constexpr int kMessages = 50;
  std::vector<std::shared_ptr<QVMessage>> messages;
  for (int i = 0; i < kMessages; ++i) messages.push_back(received("m" + std::to_string(i), "bob"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (const auto& message : messages) bob->insertMessage(message);
    });
  }
  // Joining first means all 200 inserts (4 threads, 50 messages each) have been made when drain()
  // starts waiting; only 50 may count.
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(drain());
  EXPECT_EQ(kMessages, bob->messagesCount());
  EXPECT_EQ(kMessages, bob->unreadMessagesCount());
  EXPECT_EQ(kMessages, rowCount());
}

TEST_F(QVConversationCountBoundsTest, ABatchHoldingTheNewestNeverTakesTheUnreadCountBelowZero) {
  auto bob = conversation("bob");
  auto newest = received("m1", "bob", 5000);
  ASSERT_TRUE(bob->insertMessage(newest));
  ASSERT_TRUE(bob->markAllMessagesAsRead(true));
  ASSERT_TRUE(drain());
  ASSERT_EQ(0, bob->unreadMessagesCount());

  // Two read messages up to the newest: two off an unread count of 0.
  newest->setIsRead(true);
  // Calls the count update directly, with m0 never inserted, so the batch holds more messages than
  // the conversation counted. Unbounded, the unread count would be 0 - 2 = -2.
  EXPECT_TRUE(bob->privateState()->updateConversation({received("m0", "bob", 4000, true), newest},
                                                      true));
  EXPECT_EQ(0, bob->unreadMessagesCount());
  EXPECT_EQ(1, bob->messagesCount());
}

TEST_F(QVConversationCountBoundsTest, DerivedCountsStayWithinZeroAndTheMessageCount) {
  auto bob = conversation("bob");
  QVConversationPrivate::StoredInfo info;
  info.hasRow = true;
  info.hasMessages = true;
  struct Case {
    int messages;
    int unreadRows;
    int storedUnread;
    int unread;
  };
  // Each case is messages, unread rows, stored unread count, expected unread count. A stored 5 is
  // cut to the 3 messages there are, a stored -10 gives 0, and 2 unread rows still count when the
  // stored value is 0. The same conversation is refilled each time, so a case must also overwrite
  // what the one before left.
  for (const Case& c : {Case{3, 0, -10, 0}, Case{3, 2, 5, 3}, Case{3, 2, 0, 2},
                        Case{0, 1, 1, 0}, Case{-1, 0, 0, 0}}) {
    info.messagesCount = c.messages;
    info.unreadCount = c.unreadRows;
    info.storedUnreadCount = c.storedUnread;
    bob->privateState()->fillFromDatabase(info);
    EXPECT_EQ(std::max(0, c.messages), bob->messagesCount()) << c.messages << "/" << c.unreadRows;
    EXPECT_EQ(c.unread, bob->unreadMessagesCount()) << c.messages << "/" << c.unreadRows;
  }
}

// The conversation is made while the file is still empty, and the messages then go straight into
// the database, past its counts. Each decrement therefore starts from 0 and would give -1 if
// unbounded.
TEST_F(QVConversationCountBoundsTest, DecrementsStopAtZero) {
  auto bob = conversation("bob");
  ASSERT_TRUE(database->insertMessage(received("m1", "bob"), true));
  // The file has the message, the conversation has not counted it.
  EXPECT_TRUE(bob->removeMessage("m1"));
  EXPECT_EQ(0, bob->messagesCount());
  EXPECT_EQ(0, bob->unreadMessagesCount());

  // A second message, since m1 has just been removed and marking as read needs a row of its own.
  ASSERT_TRUE(database->insertMessage(received("m2", "bob"), true));
  EXPECT_TRUE(bob->markMessageAsRead("m2", true));
  EXPECT_EQ(0, bob->unreadMessagesCount());
}

}  // namespace
}  // namespace quorvex
