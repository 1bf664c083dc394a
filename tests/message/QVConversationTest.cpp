// A conversation's counts, newest message and extension string change at once; their rows
// are written later by the conversation task queue, and a write that fails puts back what
// the file holds.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ConversationFixture.h"
#include "LogCapture.h"
#include "QVConversationWriteQueue.h"
#include "RawSqlite.h"
#include "QVTaskQueueThread.h"

namespace quorvex {
namespace {

using test::TaskQueueHold;

class QVConversationTest : public test::ConversationFixture {
 protected:
  // The conversation with the peer after `count` received messages, the first `read` of
  // them read, stored and counted.
  std::shared_ptr<QVConversation> withMessages(const std::string& peer, int count, int read) {
    auto made = conversation(peer);
    for (int i = 0; i < count; ++i) {
      const std::string id = peer + "-" + std::to_string(i);
      EXPECT_TRUE(made->insertMessage(received(id, peer, 1000 * (i + 1), i < read)));
    }
    EXPECT_TRUE(drain());
    return made;
  }
  void setStoredUnread(const std::string& peer, int stored) {
    ASSERT_TRUE(database->insertConversation(conversation(peer)));
    ASSERT_TRUE(database->updateConversationUnreadCount(peer, stored));
  }
  // The counts and newest message equal what the file holds.
  void expectEqualToTheFile(const QVConversation& conversation) {
    const std::string& id = conversation.conversationId();
    const int count = database->conversationMessagesCount(id);
    EXPECT_EQ(count, conversation.messagesCount());
    EXPECT_EQ(std::min(count, database->conversationUnreadMessagesCount(id) +
                                  static_cast<int>(storedUnread(id))),
              conversation.unreadMessagesCount());
    EXPECT_EQ(database->conversationLatestMessage(id), conversation.latestMessage());
  }
  size_t queued() { return queue->getThread()->taskCount(); }

  // A message a test keeps hold of, so that its live object is what is checked.
  std::shared_ptr<QVMessage> held;
};

TEST_F(QVConversationTest, AReceivedUnreadMessageCountsAtOnceAndIsWrittenLater) {
  auto bob = conversation("Bob");
  auto first = received("m1", "bob");
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->insertMessage(first));
    EXPECT_EQ(1, bob->messagesCount());
    EXPECT_EQ(1, bob->unreadMessagesCount());
    EXPECT_EQ(first, bob->latestMessage());
    EXPECT_EQ(0, rowCount());
  }
  ASSERT_TRUE(drain());
  EXPECT_EQ("bob", column("m1", "conversation"));
  // The written message is the live object of its id.
  EXPECT_EQ(first, database->loadMessage("m1"));

  // A sent one counts, but not as unread.
  EXPECT_TRUE(bob->insertMessage(text("m2", "bob", QVMessage::SEND, 2000, 2000)));
  EXPECT_EQ(2, bob->messagesCount());
  EXPECT_EQ(1, bob->unreadMessagesCount());
  EXPECT_EQ("m2", bob->latestMessage()->msgId());
}

TEST_F(QVConversationTest, OfTwoMessagesWithTheSameTimeTheSecondIsTheNewest) {
  for (const bool serverTime : {true, false}) {
    orderByServerTime(serverTime);
    const std::string peer = serverTime ? "bob" : "carol";
    auto conversation = this->conversation(peer);
    auto first = received(peer + "1", peer, 5000);
    auto second = received(peer + "2", peer, 5000);
    auto earlier = received(peer + "3", peer, 4000);
    conversation->insertMessage(first);
    conversation->insertMessage(second);
    conversation->insertMessage(earlier);
    EXPECT_EQ(second, conversation->latestMessage()) << peer;
    ASSERT_TRUE(drain());
  }
}

TEST_F(QVConversationTest, AStoredIdChangesNothing) {
  auto bob = withMessages("bob", 2, 0);
  test::LogCapture log;
  EXPECT_TRUE(bob->insertMessage(received("bob-1", "bob", 9000)));
  EXPECT_EQ(2, bob->messagesCount());
  EXPECT_EQ(2, bob->unreadMessagesCount());
  EXPECT_EQ("bob-1", bob->latestMessage()->msgId());
  EXPECT_TRUE(
      log.contains("Msg already exists in this database, do not insert again. msg id: bob-1"));

  EXPECT_TRUE(bob->appendMessage(received("bob-0", "bob", 9000)));
  EXPECT_TRUE(log.contains(
      "Msg already exists in this conversation, do not insert again. msg id: bob-0"));
  EXPECT_EQ(2, bob->messagesCount());
  ASSERT_TRUE(drain());
  EXPECT_EQ("1000", column("bob-0", "servertime"));
}

TEST_F(QVConversationTest, AMessageOfAnotherConversationIsStoredWithoutCounting) {
  auto bob = conversation("bob");
  test::LogCapture log;
  EXPECT_TRUE(bob->insertMessage(received("c1", "carol")));
  EXPECT_EQ(0, bob->messagesCount());
  EXPECT_EQ(nullptr, bob->latestMessage());
  ASSERT_TRUE(drain());
  EXPECT_EQ("carol", column("c1", "conversation"));
  EXPECT_TRUE(log.contains("Insert msg to conversation. conversation id:bobmsg id: c1"));
}

TEST_F(QVConversationTest, AppendMovesAnEarlierTimeAfterTheNewest) {
  for (const bool serverTime : {true, false}) {
    orderByServerTime(serverTime);
    const std::string peer = serverTime ? "bob" : "carol";
    auto conversation = this->conversation(peer);
    const auto timeOf = [serverTime](const QVMessage& message) {
      return serverTime ? message.timestamp() : message.localTime();
    };
    conversation->insertMessage(received(peer + "1", peer, 10000));
    auto early = received(peer + "2", peer, 9995);
    EXPECT_TRUE(conversation->appendMessage(early));
    EXPECT_EQ(10001, timeOf(*early)) << peer;
    EXPECT_EQ(early, conversation->latestMessage()) << peer;
    // The other clock is left as it was.
    EXPECT_EQ(9995, serverTime ? early->localTime() : early->timestamp()) << peer;

    auto later = received(peer + "3", peer, 20000);
    EXPECT_TRUE(conversation->appendMessage(later));
    EXPECT_EQ(20000, timeOf(*later)) << peer;
    EXPECT_EQ(3, conversation->messagesCount()) << peer;
    ASSERT_TRUE(drain());
    EXPECT_EQ(serverTime ? "10001" : "9995", column(peer + "2", "servertime")) << peer;
  }
}

TEST_F(QVConversationTest, MarkingOneMessageUnreadCountsAtOnceAndWritesTheRowLater) {
  auto bob = withMessages("bob", 3, 2);
  ASSERT_EQ(1, bob->unreadMessagesCount());

  // Unread already: nothing to do.
  EXPECT_FALSE(bob->markMessageAsRead("bob-2", false));
  EXPECT_EQ(1, bob->unreadMessagesCount());

  auto message = database->loadMessage("bob-0");
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->markMessageAsRead("bob-0", false));
    EXPECT_EQ(2, bob->unreadMessagesCount());
    // Row and object wait for the write.
    EXPECT_EQ("1", column("bob-0", "isread"));
    EXPECT_TRUE(message->isRead());
  }
  ASSERT_TRUE(drain());
  EXPECT_EQ("0", column("bob-0", "isread"));
  EXPECT_FALSE(message->isRead());

  EXPECT_TRUE(bob->markMessageAsRead("bob-0", true));
  EXPECT_EQ(1, bob->unreadMessagesCount());
  ASSERT_TRUE(drain());
  EXPECT_EQ("1", column("bob-0", "isread"));
  EXPECT_FALSE(bob->markMessageAsRead("unknown", true));
}

TEST_F(QVConversationTest, MarkingAReadMessageReadUsesUpOneStoredUnreadCount) {
  setStoredUnread("bob", 2);
  auto bob = withMessages("bob", 2, 1);
  ASSERT_TRUE(database->loadConversationInfo(bob));
  ASSERT_EQ(2, bob->unreadMessagesCount());  // one unread row and two on top: at most two

  EXPECT_TRUE(bob->markMessageAsRead("bob-0", true));
  EXPECT_EQ(1, bob->privateState()->storedUnreadCount());  // at once; the row is queued
  EXPECT_EQ(1, bob->unreadMessagesCount());
  ASSERT_TRUE(drain());
  EXPECT_EQ(1, storedUnread("bob"));

  EXPECT_TRUE(bob->markMessageAsRead("bob-0", true));
  EXPECT_FALSE(bob->markMessageAsRead("bob-0", true));  // none left
  ASSERT_TRUE(drain());
  EXPECT_EQ(0, storedUnread("bob"));
  EXPECT_EQ(0, bob->privateState()->storedUnreadCount());
}

// Marks repeated before the first is written (receipts from the user's other devices and
// script calls both repeat them): each message counts once, and row and object end as the
// last mark says.
TEST_F(QVConversationTest, MarksOfOneMessageBeforeTheFirstIsWrittenCountItOnce) {
  struct Case {
    const char* name;
    bool startsRead;
    std::vector<bool> marks;
    int change;
  };
  const Case cases[] = {
      {"read twice", false, {true, true}, -1},
      {"unread twice", true, {false, false}, +1},
      {"read, unread, read", false, {true, false, true}, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string peer = "peer" + std::to_string(n++);
    const std::string id = peer + "-0";
    auto subject = withMessages(peer, 2, c.startsRead ? 2 : 0);
    const int before = subject->unreadMessagesCount();
    held = database->loadMessage(id);
    {
      TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      for (bool mark : c.marks) subject->markMessageAsRead(id, mark);
      EXPECT_EQ(before + c.change, subject->unreadMessagesCount());
      EXPECT_EQ(c.startsRead, held->isRead());  // until its row holds the mark
    }
    ASSERT_TRUE(drain());
    EXPECT_EQ(before + c.change, subject->unreadMessagesCount());
    EXPECT_EQ(c.marks.back() ? "1" : "0", column(id, "isread"));
    EXPECT_EQ(c.marks.back(), held->isRead());
    expectEqualToTheFile(*subject);
  }
}

// Whatever follows a mark, a mark of all or a clear before it is written is judged by what
// is queued: the counts in memory are those the file holds once the queue has run, never
// below 0 nor above the messages.
TEST_F(QVConversationTest, WhatFollowsAQueuedMarkOrClearCountsAsTheFileWillHoldIt) {
  struct Case {
    const char* name;
    int messages;
    int read;
    // The calls, made while the queue waits; their results in order.
    std::function<std::vector<bool>(QVConversation&, const std::string& first)> calls;
    std::vector<bool> results;
    int unread;
    int count;
  };
  const Case cases[] = {
      {"read, then removed", 3, 0,
       [](QVConversation& c, const std::string& first) {
         return std::vector<bool>{c.markMessageAsRead(first, true), c.removeMessage(first)};
       },
       {true, true}, 2, 2},
      {"read, then recalled", 3, 0,
       [this](QVConversation& c, const std::string& first) {
         return std::vector<bool>{c.markMessageAsRead(first, true),
                                  c.removeMessage(database->loadMessage(first))};
       },
       {true, true}, 2, 2},
      {"cleared, then one marked unread", 2, 2,
       [](QVConversation& c, const std::string& first) {
         return std::vector<bool>{c.clearAllMessages(), c.markMessageAsRead(first, false)};
       },
       {true, false}, 0, 0},
      {"cleared, then an old one removed beside a new one", 2, 0,
       [this](QVConversation& c, const std::string& first) {
         return std::vector<bool>{
             c.clearAllMessages(),
             c.insertMessage(received(c.conversationId() + "-new", c.conversationId(), 9000)),
             c.removeMessage(first)};
       },
       {true, true, true}, 1, 1},
      // The answer to a text sent after the clear renames it before the clear is written.
      {"cleared, then a new one sent, renamed and removed by its new id", 2, 0,
       [this](QVConversation& c, const std::string&) {
         const std::string& id = c.conversationId();
         auto sent = text(id + "-sent", id, QVMessage::SEND, 9000, 9000);
         sent->setIsRead(true);
         const std::vector<bool> queued{c.clearAllMessages(), c.appendMessage(sent),
                                        c.insertMessage(received(id + "-new", id, 9500))};
         const std::string queuedId = sent->msgId();
         sent->setMsgId(queuedId + "-server");
         database->renameLiveMessage(queuedId, sent->msgId());
         return std::vector<bool>{queued[0], queued[1], queued[2],
                                  c.removeMessage(sent->msgId())};
       },
       {true, true, true, true}, 1, 1},
      // The newest one left is the other new one, not one the clear takes.
      {"cleared, then two new ones and the newer removed", 2, 0,
       [this](QVConversation& c, const std::string&) {
         const std::string& id = c.conversationId();
         return std::vector<bool>{c.clearAllMessages(),
                                  c.insertMessage(received(id + "-new", id, 9000)),
                                  c.insertMessage(received(id + "-newer", id, 9500)),
                                  c.removeMessage(id + "-newer")};
       },
       {true, true, true, true}, 1, 1},
      {"all unread, then a read one marked unread", 2, 2,
       [](QVConversation& c, const std::string& first) {
         return std::vector<bool>{c.markAllMessagesAsRead(false), c.markMessageAsRead(first, false)};
       },
       {true, false}, 2, 2},
      {"all read, then one marked unread", 2, 0,
       [](QVConversation& c, const std::string& first) {
         return std::vector<bool>{c.markAllMessagesAsRead(true), c.markMessageAsRead(first, false)};
       },
       {true, true}, 1, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string peer = "peer" + std::to_string(n++);
    auto subject = withMessages(peer, c.messages, c.read);
    std::vector<bool> results;
    {
      TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      results = c.calls(*subject, peer + "-0");
      EXPECT_EQ(c.unread, subject->unreadMessagesCount());
      EXPECT_EQ(c.count, subject->messagesCount());
    }
    EXPECT_EQ(c.results, results);
    ASSERT_TRUE(drain());
    EXPECT_EQ(c.count, rowCount("conversation = '" + peer + "'"));
    EXPECT_EQ(c.unread, database->conversationUnreadMessagesCount(peer));
    expectEqualToTheFile(*subject);
  }
}

// A message inserted while a clear of its conversation is queued comes after the clear: the
// clear takes the messages before it, never this one, whatever reaches it meanwhile.
TEST_F(QVConversationTest, AMessageInsertedBehindAQueuedClearKeepsItsRow) {
  struct Case {
    const char* name;
    // Made while the queue waits, once the message is inserted.
    std::function<void(QVConversation&, const std::shared_ptr<QVMessage>&)> meanwhile;
    int count;
  };
  // What a sender does once the queued writes have run, when a case sets it.
  std::function<void()> sentAfterTheQueue;
  const Case cases[] = {
      {"nothing", [](QVConversation&, const std::shared_ptr<QVMessage>&) {}, 1},
      // The sender's commit at the answer, as the chat manager makes it: left to the insert,
      // and made again, durably, once that insert has run.
      {"its sender's commit",
       [this, &sentAfterTheQueue](QVConversation&, const std::shared_ptr<QVMessage>& message) {
         const std::string queuedId = message->msgId();
         message->setMsgId(queuedId + "-server");
         database->renameLiveMessage(queuedId, message->msgId());
         message->setStatus(QVMessage::SUCCESS);
         EXPECT_EQ(QVDatabase::SentRow::Queued,
                   database->storeSentMessage(message, queuedId, Durability::Durable));
         sentAfterTheQueue = [this, message, queuedId] {
           EXPECT_EQ(QVDatabase::SentRow::Stored,
                     database->storeSentMessage(message, queuedId, Durability::Durable));
         };
       },
       1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string peer = "behind" + std::to_string(n++);
    auto subject = withMessages(peer, 2, 0);
    held = text(peer + "-sent", peer, QVMessage::SEND, 5000, 5000);
    held->setIsRead(true);  // as every message sent is
    {
      TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      EXPECT_TRUE(subject->clearAllMessages());
      EXPECT_TRUE(subject->appendMessage(held));
      c.meanwhile(*subject, held);
      EXPECT_EQ(c.count, subject->messagesCount());
    }
    ASSERT_TRUE(drain());
    if (sentAfterTheQueue) sentAfterTheQueue();
    sentAfterTheQueue = nullptr;
    EXPECT_EQ(c.count, rowCount("conversation = '" + peer + "'"));
    EXPECT_EQ(c.count, rowCount("msgid = '" + held->msgId() + "'"));
    if (held->status() == QVMessage::SUCCESS) {
      EXPECT_EQ(c.count, rowCount("msgid = '" + held->msgId() + "' AND status = 2"));
    }
    expectEqualToTheFile(*subject);
  }
}

// A message removed, or cleared with its conversation, while its insert is queued may be
// inserted again at once: that second insert is written on its own, whatever the first one's
// turn does, and the message keeps its row.
TEST_F(QVConversationTest, AMessageInsertedAgainWhileItsFirstInsertIsQueuedKeepsItsRow) {
  const struct {
    const char* name;
    bool cleared;     // else removed by its id
    bool sameObject;  // else a new object of the id
    int count;        // of the conversation's two stored messages and this one
  } cases[] = {
      {"removed, then inserted again", false, true, 3},
      {"removed, then another object of its id inserted", false, false, 3},
      {"cleared, then inserted again", true, true, 1},
      {"cleared, then another object of its id inserted", true, false, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string peer = "again" + std::to_string(n++);
    auto subject = withMessages(peer, 2, 0);
    const std::string id = peer + "-again";
    auto first = received(id, peer, 5000);
    {
      TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      EXPECT_TRUE(subject->insertMessage(first));
      EXPECT_TRUE(c.cleared ? subject->clearAllMessages() : subject->removeMessage(id));
      held = c.sameObject ? first : received(id, peer, 5000);
      EXPECT_TRUE(subject->insertMessage(held));
      EXPECT_EQ(c.count, subject->messagesCount());
      EXPECT_EQ(held, subject->latestMessage());
    }
    ASSERT_TRUE(drain());
    EXPECT_EQ(1, rowCount("msgid = '" + id + "'"));
    EXPECT_EQ(c.count, rowCount("conversation = '" + peer + "'"));
    EXPECT_EQ(held, database->loadMessage(id));
    expectEqualToTheFile(*subject);
  }
}

// A message the file holds already, inserted again while a clear of its conversation is
// queued, comes after the clear as a new message does: the clear takes its old row, and the
// insert writes it anew.
TEST_F(QVConversationTest, AStoredMessageInsertedAgainBehindAQueuedClearKeepsItsRow) {
  const struct {
    const char* name;
    bool sameObject;  // else a new object of the id
  } cases[] = {
      {"the same object", true},
      {"another object of its id", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string peer = "stored" + std::to_string(n++);
    auto subject = withMessages(peer, 2, 0);
    const std::string id = peer + "-1";
    held = c.sameObject ? database->loadMessage(id) : received(id, peer, 2000);
    ASSERT_NE(nullptr, held);
    {
      TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      EXPECT_TRUE(subject->clearAllMessages());
      EXPECT_TRUE(subject->insertMessage(held));
      EXPECT_EQ(1, subject->messagesCount());
      EXPECT_EQ(held, subject->latestMessage());
    }
    ASSERT_TRUE(drain());
    EXPECT_EQ(1, rowCount("conversation = '" + peer + "'"));
    EXPECT_EQ(1, rowCount("msgid = '" + id + "'"));
    EXPECT_EQ(held, database->loadMessage(id));
    expectEqualToTheFile(*subject);
  }
}

// A stored message inserted again behind a queued clear, its insert falling into the next
// batch and failing there (as on a full disk): nothing passes it for stored, so an insert
// once the disk recovers writes its row.
TEST_F(QVConversationTest, AMessageInsertedAgainBehindAClearIsNotTakenForStoredWhenItsInsertFails) {
  auto bob = withMessages("bob", 2, 0);
  held = database->loadMessage("bob-1");
  ASSERT_NE(nullptr, held);
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->clearAllMessages());
    // The clear's batch is full before the insert comes.
    for (size_t i = 1; i < QVConversationWriteQueue::kMostWritesPerTransaction; ++i) {
      conversation("filler" + std::to_string(i))->privateState()->storeRow();
    }
    EXPECT_TRUE(bob->insertMessage(held));
    refuse("INSERT", "message", "ABORT");
  }
  ASSERT_TRUE(drain());
  stopRefusing();
  EXPECT_EQ(0, rowCount("msgid = 'bob-1'"));
  EXPECT_FALSE(database->isMessageAlreadyExist("bob-1"));

  EXPECT_TRUE(bob->insertMessage(held));
  ASSERT_TRUE(drain());
  EXPECT_EQ(1, rowCount("msgid = 'bob-1'"));
  EXPECT_EQ(held, database->loadMessage("bob-1"));
}

// A clear queued in a batch whose commit fails (the file ends the transaction, as on a full
// disk) is written again alone: it still takes the rows under every spelling of the id.
TEST_F(QVConversationTest, AClearWhoseBatchCannotCommitTakesEverySpellingWhenWrittenAlone) {
  auto bob = withMessages("bob", 2, 0);
  ASSERT_TRUE(database->insertMessage(received("Bob-0", "Bob", 3000), false));
  bob->privateState()->reload();
  ASSERT_EQ(3, bob->messagesCount());
  refuse("INSERT", "conversation", "ROLLBACK");
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->clearAllMessages());
    // Written in the same batch, it ends the transaction.
    conversation("carol")->privateState()->storeRow();
  }
  ASSERT_TRUE(drain());
  stopRefusing();
  EXPECT_EQ(0, rowCount("lower(conversation) = 'bob'"));
  expectEqualToTheFile(*bob);
}

// Rounds of two threads marking one message while a third marks all of them, the queue
// writing meanwhile: however they interleave, memory and file end alike.
TEST_F(QVConversationTest, ThreadsMarkingOneMessageAndAllOfThemEndAsTheFile) {
  auto bob = withMessages("bob", 3, 1);
  held = database->loadMessage("bob-0");
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool all = round % 2 == 0;
    const bool one = (round / 2) % 2 == 0;
    const std::function<void()> calls[] = {
        [&] { bob->markAllMessagesAsRead(all); },
        [&] { bob->markMessageAsRead("bob-0", one); },
        [&] { bob->markMessageAsRead("bob-0", one); },
    };
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (const auto& call : calls) {
      threads.emplace_back([&started, &call] {
        ++started;
        while (started.load() < 3) std::this_thread::yield();
        call();
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(drain());
    expectEqualToTheFile(*bob);
    EXPECT_EQ(column("bob-0", "isread") == "1", held->isRead());
  }
}

// A conversation kept across a logout and the next user's login: its writes, queued before
// or made after, are refused and never reach that user's file.
TEST_F(QVConversationTest, AConversationOfAnEarlierLoginWritesNothingIntoTheNextUsersFile) {
  auto bob = withMessages("bob", 2, 0);
  held = database->loadMessage("bob-0");
  test::LogCapture log;
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->insertMessage(received("queued", "bob", 5000)));
    // A conversation just made, its row still queued as the file closes.
    conversation("zoe")->privateState()->storeRow();
    database->close();
    ASSERT_TRUE(database->open("carol", "device", false));
  }
  ASSERT_TRUE(drain());
  EXPECT_TRUE(bob->privateState()->belongsToEarlierLogin());
  EXPECT_TRUE(
      log.contains("QVConversationPrivate::queued write: conversation bob belongs to an "
                   "earlier login, its write is refused"));
  const std::pair<const char*, std::function<bool()>> writes[] = {
      {"insertMessage", [&] { return bob->insertMessage(received("later", "bob", 6000)); }},
      {"appendMessage", [&] { return bob->appendMessage(received("later", "bob", 6000)); }},
      {"markMessageAsRead", [&] { return bob->markMessageAsRead("bob-0", true); }},
      {"markAllMessagesAsRead", [&] { return bob->markAllMessagesAsRead(true); }},
      {"markAllSendMessagesAsReadAck",
       [&] { return bob->markAllSendMessagesAsReadAck(true, false); }},
      {"setExtField", [&] { return bob->setExtField("carol's?"); }},
      {"clearAllMessages", [&] { return bob->clearAllMessages(); }},
      {"removeMessage", [&] { return bob->removeMessage(held); }},
      {"updateMessage", [&] { return bob->updateMessage(held); }},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.first);
    EXPECT_FALSE(write.second());
    EXPECT_TRUE(log.contains(std::string("QVConversationPrivate::") + write.first +
                             ": conversation bob belongs to an earlier login, its write is "
                             "refused"));
  }
  ASSERT_TRUE(drain());
  // The counts stay as they were, none taken from carol's file.
  EXPECT_EQ(3, bob->messagesCount());
  EXPECT_EQ(3, bob->unreadMessagesCount());
  test::RawSqlite carol(dbFile("carol"));
  EXPECT_EQ(0, carol.queryInt("SELECT count(*) FROM message"));
  EXPECT_EQ(0, carol.queryInt("SELECT count(*) FROM conversation"));
}

TEST_F(QVConversationTest, MarkingAllMessages) {
  setStoredUnread("bob", 1);
  auto bob = withMessages("bob", 3, 1);
  ASSERT_TRUE(database->loadConversationInfo(bob));
  ASSERT_EQ(3, bob->unreadMessagesCount());

  EXPECT_TRUE(bob->markAllMessagesAsRead(true));
  EXPECT_EQ(0, bob->unreadMessagesCount());
  EXPECT_EQ(0, bob->privateState()->storedUnreadCount());
  ASSERT_TRUE(drain());
  EXPECT_EQ(3, rowCount("isread = 1"));
  EXPECT_EQ(0, storedUnread("bob"));

  {
    // Nothing unread and nothing stored: nothing is queued.
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->markAllMessagesAsRead(true));
    EXPECT_EQ(1u, queued());

    // All unread in memory, and in the rows once written, though none was unread before.
    EXPECT_TRUE(bob->markAllMessagesAsRead(false));
    EXPECT_EQ(3, bob->unreadMessagesCount());
    EXPECT_EQ(3, rowCount("isread = 1"));
  }
  ASSERT_TRUE(drain());
  EXPECT_EQ(3, rowCount("isread = 0"));
  expectEqualToTheFile(*bob);

  // Unread ones before: the rows follow.
  EXPECT_TRUE(bob->markAllMessagesAsRead(true));
  ASSERT_TRUE(drain());
  EXPECT_EQ(3, rowCount("isread = 1"));
}

TEST_F(QVConversationTest, RemovingMessagesKeepsTheNewestAndTheCounts) {
  auto bob = withMessages("bob", 3, 1);
  ASSERT_EQ("bob-2", bob->latestMessage()->msgId());

  EXPECT_TRUE(bob->removeMessage("bob-2"));
  EXPECT_EQ("bob-1", bob->latestMessage()->msgId());
  EXPECT_EQ(2, bob->messagesCount());
  EXPECT_EQ(1, bob->unreadMessagesCount());
  EXPECT_EQ(0, rowCount("msgid = 'bob-2'"));

  EXPECT_TRUE(bob->removeMessage(database->loadMessage("bob-0")));  // read: unread stays
  EXPECT_EQ(1, bob->unreadMessagesCount());
  EXPECT_EQ("bob-1", bob->latestMessage()->msgId());
  EXPECT_TRUE(bob->removeMessage("bob-1"));
  EXPECT_EQ(nullptr, bob->latestMessage());
  EXPECT_EQ(0, bob->messagesCount());
  EXPECT_EQ(0, bob->unreadMessagesCount());

  // A message the store does not know, and one without a row: counts stay at 0.
  EXPECT_FALSE(bob->removeMessage("bob-1"));
  EXPECT_TRUE(bob->removeMessage(received("never", "bob")));
  EXPECT_EQ(0, bob->messagesCount());
  EXPECT_EQ(0, bob->unreadMessagesCount());
}

TEST_F(QVConversationTest, ClearingEmptiesAtOnceAndKeepsTheStoredUnreadCount) {
  setStoredUnread("bob", 2);
  auto bob = withMessages("bob", 3, 0);
  ASSERT_TRUE(database->loadConversationInfo(bob));
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->clearAllMessages());
    EXPECT_EQ(0, bob->messagesCount());
    EXPECT_EQ(0, bob->unreadMessagesCount());
    EXPECT_EQ(nullptr, bob->latestMessage());
    EXPECT_EQ(3, rowCount());
  }
  ASSERT_TRUE(drain());
  EXPECT_EQ(0, rowCount());
  EXPECT_EQ(2, bob->privateState()->storedUnreadCount());
  EXPECT_EQ(2, storedUnread("bob"));
}

TEST_F(QVConversationTest, ExtensionStringChangesAtOnceAndItsRowLater) {
  ASSERT_TRUE(database->insertConversation(conversation("bob", QVConversation::CHAT, "old")));
  auto bob = conversation("bob", QVConversation::CHAT, "old");
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    EXPECT_TRUE(bob->setExtField("new"));
    EXPECT_EQ("new", bob->extField());
    EXPECT_EQ("old", file().queryText("SELECT ext FROM conversation"));
  }
  ASSERT_TRUE(drain());
  EXPECT_EQ("new", file().queryText("SELECT ext FROM conversation"));
}

// Each queued write refused by a trigger: afterwards the conversation holds what the file
// holds.
TEST_F(QVConversationTest, AFailingQueuedWriteLeavesWhatTheFileHolds) {
  struct Case {
    const char* name;
    const char* trigger;
    std::function<void(QVConversation&)> write;
  };
  const Case cases[] = {
      {"insert", "BEFORE INSERT ON message",
       [this](QVConversation& c) { c.insertMessage(received("new", c.conversationId(), 9000)); }},
      {"mark one unread", "BEFORE UPDATE ON message",
       [this](QVConversation& c) {
         held = database->loadMessage(c.conversationId() + "-0");
         c.markMessageAsRead(c.conversationId() + "-0", false);
       }},
      {"mark all read", "BEFORE UPDATE ON message",
       [](QVConversation& c) { c.markAllMessagesAsRead(true); }},
      {"mark all read, stored count", "BEFORE UPDATE ON conversation",
       [](QVConversation& c) { c.markAllMessagesAsRead(true); }},
      {"clear", "BEFORE DELETE ON message", [](QVConversation& c) { c.clearAllMessages(); }},
      {"extension string", "BEFORE UPDATE ON conversation",
       [](QVConversation& c) { c.setExtField("refused"); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string peer = "peer" + std::to_string(n++);
    ASSERT_TRUE(database->insertConversation(conversation(peer, QVConversation::CHAT, "kept")));
    ASSERT_TRUE(database->updateConversationUnreadCount(peer, 1));
    auto subject = withMessages(peer, 3, 1);
    ASSERT_TRUE(database->loadConversationInfo(subject));
    file().exec(std::string("CREATE TRIGGER refuse ") + c.trigger +
                " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    test::LogCapture log;
    c.write(*subject);
    ASSERT_TRUE(drain());
    SCOPED_TRACE(c.name);
    expectEqualToTheFile(*subject);
    EXPECT_EQ("kept", subject->extField());
    EXPECT_EQ(storedUnread(peer), subject->privateState()->storedUnreadCount());
    if (std::string(c.name) == "insert") {
      EXPECT_TRUE(log.contains("Insert msg fail. conversation id:" + peer + "msg id: new"));
    }
    file().exec("DROP TRIGGER refuse");
  }
  // The object takes a flag only once its row holds it.
  ASSERT_NE(nullptr, held);
  EXPECT_TRUE(held->isRead());
}

// A refused insert whose batch ends before the conversation's later writes have run: what
// the conversation reads back from the file then lacks those writes, which still change the
// file, so it holds what the file holds only once they have run too.
TEST_F(QVConversationTest, AFailingWriteFollowedByAnotherBatchEndsAsTheFile) {
  struct Case {
    const char* name;
    std::function<void(QVConversation&)> later;
  };
  const Case cases[] = {
      {"a clear", [](QVConversation& c) { c.clearAllMessages(); }},
      {"an insert",
       [this](QVConversation& c) {
         c.insertMessage(received(c.conversationId() + "-later", c.conversationId(), 9500));
       }},
      {"a mark of all", [](QVConversation& c) { c.markAllMessagesAsRead(true); }},
      {"a mark of one",
       [](QVConversation& c) { c.markMessageAsRead(c.conversationId() + "-0", true); }},
  };
  auto filler = conversation("filler");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string peer = "failing" + std::to_string(n++);
    auto subject = withMessages(peer, 2, 0);
    const std::string refused = peer + "-refused";
    refuse("INSERT", "message", "ABORT", "NEW.msgid = '" + refused + "'");
    {
      TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      EXPECT_TRUE(subject->insertMessage(received(refused, peer, 9000)));
      // The rest of the first batch: the later write comes in the next one.
      for (size_t i = 1; i < QVConversationWriteQueue::kMostWritesPerTransaction; ++i) {
        filler->setExtField(std::to_string(i));
      }
      c.later(*subject);
    }
    ASSERT_TRUE(drain());
    stopRefusing();
    expectEqualToTheFile(*subject);
  }
}

TEST_F(QVConversationTest, SynchronousWrites) {
  auto bob = withMessages("bob", 2, 0);
  // updateMessage reloads: the counts follow the row.
  auto message = database->loadMessage("bob-0");
  message->setIsRead(true);
  EXPECT_TRUE(bob->updateMessage(message));
  EXPECT_EQ(1, bob->unreadMessagesCount());
  EXPECT_EQ("1", column("bob-0", "isread"));

  ASSERT_TRUE(bob->insertMessage(text("s1", "bob", QVMessage::SEND, 5000, 5000)));
  ASSERT_TRUE(drain());
  EXPECT_TRUE(bob->markAllSendMessagesAsReadAck(true, false));
  EXPECT_EQ("1", column("s1", "isacked"));
  EXPECT_EQ(3, bob->messagesCount());

  // A refused read ack reloads and still answers true; a refused update answers false.
  file().exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON message BEGIN SELECT RAISE(ABORT, 'no'); END;");
  bob->privateState()->updateConversation({received("x", "bob", 9000)}, true);
  EXPECT_TRUE(bob->markAllSendMessagesAsReadAck(false, false));
  expectEqualToTheFile(*bob);
  message->setIsRead(false);
  EXPECT_FALSE(bob->updateMessage(message));
  EXPECT_EQ("1", column("bob-0", "isread"));
}

TEST_F(QVConversationTest, UpdateConversationCountsABatchOnce) {
  auto bob = conversation("bob");
  EXPECT_FALSE(bob->privateState()->updateConversation({}, true));

  // Ten messages, four unread, the newest at 5000.
  std::vector<std::shared_ptr<QVMessage>> earlier;
  for (int i = 0; i < 10; ++i) {
    const bool unread = i >= 4 && i < 8;
    earlier.push_back(received("e" + std::to_string(i), "bob", 4000 + 100 * i, !unread));
  }
  earlier.back()->setTimestamp(5000);
  bob->privateState()->updateConversation(earlier, true);
  ASSERT_EQ(10, bob->messagesCount());
  ASSERT_EQ(4, bob->unreadMessagesCount());
  const auto newest = bob->latestMessage();
  ASSERT_EQ("e9", newest->msgId());

  // An older one, the newest itself again, and a newer one, all received and unread: the
  // two up to the newest were counted before.
  auto older = received("o1", "bob", 3000);
  newest->setIsRead(false);
  auto newer = received("n1", "bob", 6000);
  EXPECT_TRUE(bob->privateState()->updateConversation({older, newest, newer}, true));
  EXPECT_EQ(11, bob->messagesCount());
  EXPECT_EQ(5, bob->unreadMessagesCount());
  EXPECT_EQ(newer, bob->latestMessage());

  // Sent messages count only when asked.
  auto sent = text("s1", "bob", QVMessage::SEND, 7000, 7000);
  bob->privateState()->updateConversation({sent}, false);
  EXPECT_EQ(11, bob->messagesCount());
  EXPECT_EQ(sent, bob->latestMessage());
  bob->privateState()->updateConversation({text("s2", "bob", QVMessage::SEND, 8000, 8000)}, true);
  EXPECT_EQ(12, bob->messagesCount());
  EXPECT_EQ(5, bob->unreadMessagesCount());
}

// A batch the chat manager stored itself while a clear or a mark of all is still queued:
// those run after its rows, so the batch counts (and gives a newest message) as the file
// will hold it once they have.
TEST_F(QVConversationTest, ABatchStoredBeforeAQueuedClearOrMarkCountsAsTheFileWillHoldIt) {
  struct Case {
    const char* name;
    std::function<void(QVConversation&)> queued;
    bool sent;
    bool read;
    int unread;
    int count;
  };
  const Case cases[] = {
      {"cleared, then one received", [](QVConversation& c) { c.clearAllMessages(); }, false,
       false, 0, 0},
      {"cleared, then the answer to one sent before",
       [](QVConversation& c) { c.clearAllMessages(); }, true, true, 0, 0},
      {"all read, then one received unread",
       [](QVConversation& c) { c.markAllMessagesAsRead(true); }, false, false, 0, 3},
      {"all unread, then one received read",
       [](QVConversation& c) { c.markAllMessagesAsRead(false); }, false, true, 3, 3},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string peer = "batch" + std::to_string(n++);
    auto subject = withMessages(peer, 2, 1);
    auto stored = c.sent ? text(peer + "-sent", peer, QVMessage::SEND, 9000, 9000)
                         : received(peer + "-new", peer, 9000, c.read);
    stored->setIsRead(c.read);
    {
      TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      c.queued(*subject);
      ASSERT_TRUE(database->insertMessages({stored}, true));
      subject->privateState()->updateConversation({stored}, false);
      EXPECT_EQ(c.unread, subject->unreadMessagesCount());
      EXPECT_EQ(c.count, subject->messagesCount());
    }
    ASSERT_TRUE(drain());
    expectEqualToTheFile(*subject);
  }
}

TEST_F(QVConversationTest, HelpersSetTheFlagAndRewriteTheRow) {
  withMessages("bob", 1, 0);
  auto bob = conversation("bob");
  auto message = database->loadMessage("bob-0");
  auto state = bob->privateState();
  struct Case {
    const char* name;
    std::function<bool()> run;
    const char* column;
    const char* value;
  };
  const Case cases[] = {
      {"read acked", [&] { return state->markMessageAsReadAcked(message); }, "isacked", "1"},
      {"delivery acked", [&] { return state->markMessageAsDeliveryAcked(message); },
       "isdelivered", "1"},
      {"status", [&] { return state->updateMessageStatus(message, QVMessage::FAIL); }, "status",
       "3"},
      {"body",
       [&] {
         message->clearBodies();
         message->addBody(std::make_shared<QVTextMessageBody>("changed"));
         return state->updateMessageBody(message);
       },
       "instr(msgbody, 'changed') > 0", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.run()) << c.name;
    EXPECT_EQ(c.value, column("bob-0", c.column)) << c.name;
  }
  EXPECT_EQ(0, bob->messagesCount());  // counts untouched
  EXPECT_FALSE(state->markMessageAsReadAcked(nullptr));
  EXPECT_FALSE(state->markMessageAsDeliveryAcked(nullptr));
  EXPECT_FALSE(state->updateMessageBody(nullptr));
  EXPECT_FALSE(state->updateMessageStatus(nullptr, QVMessage::FAIL));
}

TEST_F(QVConversationTest, NullMessagesAndMessagesWithoutIdChangeNothing) {
  auto bob = conversation("bob");
  auto withoutId = received("", "bob");
  EXPECT_FALSE(bob->insertMessage(nullptr));
  EXPECT_FALSE(bob->insertMessage(withoutId));
  EXPECT_FALSE(bob->appendMessage(nullptr));
  EXPECT_FALSE(bob->removeMessage(std::shared_ptr<QVMessage>()));
  EXPECT_FALSE(bob->removeMessage(""));
  EXPECT_FALSE(bob->updateMessage(nullptr));
  EXPECT_FALSE(bob->markMessageAsRead("", true));
  EXPECT_EQ(0, bob->messagesCount());
  EXPECT_EQ("", bob->lastSyncedMsgId());
}

TEST_F(QVConversationTest, WithoutADatabaseTheInsertTaskLogsAndStoresNothing) {
  auto lonely = std::make_shared<QVConversation>("bob", QVConversation::CHAT, "");
  lonely->privateState()->setWriteQueue(writes);
  test::LogCapture log;
  EXPECT_TRUE(lonely->insertMessage(received("m1", "bob")));
  EXPECT_EQ(1, lonely->messagesCount());
  ASSERT_TRUE(drain());
  EXPECT_TRUE(log.contains("QVConversationPrivate::insertMessage  mDatabase==nullptr"));
  EXPECT_EQ(0, rowCount());
}

TEST_F(QVConversationTest, AQueuedWriteOutlivesTheHandle) {
  std::weak_ptr<QVConversationPrivate> state;
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    auto bob = conversation("bob");
    state = bob->privateState();
    bob->insertMessage(received("m1", "bob"));
    bob->setExtField("x");
  }
  ASSERT_TRUE(drain());
  EXPECT_EQ(1, rowCount("msgid = 'm1'"));
  EXPECT_TRUE(state.expired());
}

TEST_F(QVConversationTest, ManyThreadsWriteOneConversation) {
  auto bob = conversation("bob");
  ASSERT_TRUE(database->insertConversation(bob));
  constexpr int kThreads = 4;
  constexpr int kMessages = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kMessages; ++i) {
        const std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
        bob->insertMessage(received(id, "bob", 1000 + i));
        bob->unreadMessagesCount();
        bob->latestMessage();
        if (i % 8 == 7) bob->markAllMessagesAsRead(true);
        if (i % 10 == 9) bob->setExtField(id);
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 20; ++i) database->loadAllConversationsFromDB();
  });
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(drain());
  EXPECT_EQ(kThreads * kMessages, bob->messagesCount());
  EXPECT_EQ(kThreads * kMessages, rowCount());
  expectEqualToTheFile(*bob);
  // Written in the order they were made.
  EXPECT_EQ(bob->extField(), file().queryText("SELECT ext FROM conversation"));
}

}  // namespace
}  // namespace quorvex
