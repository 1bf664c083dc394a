// The conversation manager: one object per lower-cased id, the cache and the full load, the
// removals and the listener, and the one write queue whose queued writes reach the file
// before the cache is cleared at logout.
#include "QVConversationManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "ConversationFixture.h"
#include "LogCapture.h"
#include "QVCollector.h"
#include "QVTaskQueueThread.h"
#include "RawSqlite.h"

namespace quorvex {
namespace {

using Conversations = std::vector<std::shared_ptr<QVConversation>>;
using Ids = std::vector<std::string>;

Ids idsOf(const Conversations& conversations) {
  Ids ids;
  for (const auto& conversation : conversations) ids.push_back(conversation->conversationId());
  return ids;
}

// Keeps every list it is given, with the ids in the order given.
class RecordingListener : public QVConversationManagerListener {
 public:
  void onUpdateConversationList(const Conversations& conversations) override {
    if (mHook) mHook();
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(idsOf(conversations));
  }
  std::vector<Ids> calls() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
  }
  // Runs inside every call, before it is recorded. Set before the manager is used.
  void setHook(std::function<void()> hook) { mHook = std::move(hook); }

 private:
  std::mutex mMutex;
  std::vector<Ids> mCalls;
  std::function<void()> mHook;
};

class QVConversationManagerTest : public test::ConversationFixture {
 protected:
  void TearDown() override {
    if (manager) {
      EXPECT_TRUE(manager->taskQueue()->waitForQueuedTasks(test::kLongEnoughMs));
    }
    manager.reset();
    ConversationFixture::TearDown();
  }

  // `count` received messages of the peer, the first `read` of them read.
  void storeMessages(const std::string& peer, int count, int read = 0) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(database->insertMessage(
          received(peer + "-" + std::to_string(i), peer, 1000 * (i + 1), i < read), false));
    }
  }
  void storeRow(const std::string& id, int type = QVConversation::CHAT) {
    ASSERT_TRUE(database->insertConversation(std::make_shared<QVConversation>(
        id, static_cast<QVConversation::QVConversationType>(type), "")));
  }
  long long rowsOf(const std::string& id) {
    return file().queryInt("SELECT count(*) FROM conversation WHERE id = '" + id + "'");
  }
  std::shared_ptr<QVConversation> cached(const std::string& id) {
    return manager->conversationWithType(id, QVConversation::CHAT, false, true);
  }
  size_t queued() { return manager->taskQueue()->getThread()->taskCount(); }

  RecordingListener listener;
  std::unique_ptr<QVConversationManager> manager =
      std::make_unique<QVConversationManager>(&listener, store);
};

// --- One object per id ---

TEST_F(QVConversationManagerTest, BobIsStoredAndCachedAsBobAndEveryCaseGivesTheSameObject) {
  const auto bob = manager->conversationWithType("Bob", QVConversation::CHAT, true, true);
  ASSERT_NE(nullptr, bob);
  EXPECT_EQ("bob", bob->conversationId());
  // The row is queued like the conversation's other writes.
  ASSERT_TRUE(manager->waitForQueuedWrites());
  EXPECT_EQ(1, rowsOf("bob"));
  EXPECT_EQ(bob, manager->conversationWithType("bob", QVConversation::CHAT, true, true));
  EXPECT_EQ(bob, cached("BOB"));
  // Not loaded: a new conversation is cached without a word.
  EXPECT_TRUE(listener.calls().empty());
}

TEST_F(QVConversationManagerTest, ANewConversationComesWithWhatIsStoredForItsId) {
  storeMessages("carol", 3, 1);
  storeRow("carol");
  // Stored, not cached: the database is not searched without createIfNotExist.
  EXPECT_EQ(nullptr, cached("carol"));
  EXPECT_EQ(nullptr, manager->conversationWithType("", QVConversation::CHAT, true, true));

  // Made, not stored: another object each time, none cached, no row.
  const auto first = manager->conversationWithType("carol", QVConversation::CHAT, true, false);
  const auto second = manager->conversationWithType("carol", QVConversation::CHAT, true, false);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  EXPECT_EQ(3, first->messagesCount());
  EXPECT_EQ(2, first->unreadMessagesCount());
  EXPECT_EQ("carol-2", first->latestMessage()->msgId());
  EXPECT_EQ(nullptr, cached("carol"));
  EXPECT_NE(nullptr, manager->conversationWithType("dave", QVConversation::CHAT, true, false));
  EXPECT_EQ(0, rowsOf("dave"));
}

TEST_F(QVConversationManagerTest, ACachedConversationKeepsItsOwnType) {
  const auto team = manager->conversationWithType("team", QVConversation::GROUP_CHAT, true, true);
  const auto again = manager->conversationWithType("team", QVConversation::CHAT_ROOM, true, true);
  EXPECT_EQ(team, again);
  EXPECT_EQ(QVConversation::GROUP_CHAT, again->conversationType());
  ASSERT_TRUE(manager->waitForQueuedWrites());
  EXPECT_EQ(1, file().queryInt("SELECT type FROM conversation WHERE id = 'team'"));
}

TEST_F(QVConversationManagerTest, ThreadsAskingForOneNewIdAllGetTheOneCachedObject) {
  constexpr int kThreads = 4;
  for (int round = 0; round < 25; ++round) {
    const std::string id = "racer" + std::to_string(round);
    std::vector<std::future<std::shared_ptr<QVConversation>>> asked;
    for (int i = 0; i < kThreads; ++i) {
      asked.push_back(std::async(std::launch::async, [&] {
        return manager->conversationWithType(id, QVConversation::CHAT, true, true);
      }));
    }
    Conversations answers;
    for (auto& answer : asked) answers.push_back(answer.get());
    const auto kept = cached(id);
    ASSERT_NE(nullptr, kept) << id;
    for (const auto& answer : answers) EXPECT_EQ(kept, answer) << id;
  }
}

// --- The full load ---

TEST_F(QVConversationManagerTest, TheFirstListLoadsOnceSilentlyAndDropsConversationsWithoutMessages) {
  storeMessages("bob", 2);
  storeRow("bob");
  storeMessages("carol", 1);
  storeRow("carol");
  const auto empty = manager->conversationWithType("empty", QVConversation::CHAT, true, true);
  const auto earlierBob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);

  test::LogCapture log;
  const Conversations loaded = manager->getConversations();
  EXPECT_EQ((Ids{"bob", "carol"}), idsOf(loaded));
  EXPECT_TRUE(listener.calls().empty());
  const std::string label = std::string("[") + QVCollector::kLoadAllConversationsTime + "]";
  ASSERT_EQ(1u, log.count(label));
  for (const std::string& text : log.texts()) {
    if (text.find(label) == std::string::npos) continue;
    EXPECT_NE(std::string::npos, text.find("conversation size 2 messages count : 3")) << text;
    EXPECT_NE(std::string::npos, text.find("with time spent : ")) << text;
  }
  // The cache is what was loaded: without messages the conversation is gone, and the
  // conversation handed out before stays the one of its id.
  EXPECT_EQ(nullptr, cached("empty"));
  EXPECT_EQ(loaded[0], cached("bob"));
  EXPECT_EQ(earlierBob, cached("bob"));
  EXPECT_EQ(2, cached("bob")->messagesCount());

  // Loaded: the list comes from memory, a new conversation is announced.
  storeMessages("zed", 1);
  storeRow("zed");
  EXPECT_EQ((Ids{"bob", "carol"}), idsOf(manager->getConversations()));
  manager->conversationWithType("Dave", QVConversation::CHAT, true, true);
  EXPECT_EQ((std::vector<Ids>{{"bob", "carol", "dave"}}), listener.calls());
  // Every conversation of the manager writes through its queue.
  loaded[1]->insertMessage(received("carol-new", "carol", 9000));
  ASSERT_TRUE(manager->taskQueue()->waitForQueuedTasks(test::kLongEnoughMs));
  EXPECT_EQ(2, rowCount("conversation = 'carol'"));
}

// The list loaded while the queue still holds a new conversation's inserts: they reach the
// file first, and the object the manager handed out is the one in the list.
TEST_F(QVConversationManagerTest, TheListWaitsForQueuedWritesAndKeepsTheObjectOfEachId) {
  storeMessages("bob", 1);
  storeRow("bob");
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  const auto dave = manager->conversationWithType("dave", QVConversation::CHAT, true, true);
  Conversations loaded;
  {
    test::TaskQueueHold hold(*manager->taskQueue());
    ASSERT_TRUE(hold.started());
    dave->insertMessage(received("dave-0", "dave", 1000));
    dave->insertMessage(received("dave-1", "dave", 2000));
    bob->insertMessage(received("bob-new", "bob", 9000));
    std::thread releaser([&] {
      test::eventually([&] { return queued() > 2; });
      hold.release();
    });
    loaded = manager->getConversations();
    releaser.join();
  }
  EXPECT_EQ(2, rowCount("conversation = 'dave'"));
  ASSERT_EQ((Ids{"bob", "dave"}), idsOf(loaded));
  EXPECT_EQ(bob, loaded[0]);
  EXPECT_EQ(dave, loaded[1]);
  EXPECT_EQ(dave, cached("dave"));
  EXPECT_EQ(2, loaded[1]->messagesCount());
  EXPECT_EQ(2, loaded[1]->unreadMessagesCount());
  EXPECT_EQ("dave-1", loaded[1]->latestMessage()->msgId());
  EXPECT_EQ(2, loaded[0]->messagesCount());
}

// --- Logins ---

TEST_F(QVConversationManagerTest, AfterAnotherUsersLoginAnIdGetsAConversationOfThatUsersFile) {
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  manager->clearCachedConversations();
  database->close();
  ASSERT_TRUE(database->open("carol", "device", false));
  // A conversation cached before the login is made anew too.
  const auto zed = manager->conversationWithType("zed", QVConversation::CHAT, true, true);
  database->close();
  ASSERT_TRUE(database->open("alice", "device", false));
  const auto fresh = manager->conversationWithType("zed", QVConversation::CHAT, true, true);
  EXPECT_NE(zed, fresh);
  EXPECT_FALSE(fresh->privateState()->belongsToEarlierLogin());
  EXPECT_TRUE(bob->privateState()->belongsToEarlierLogin());
  EXPECT_TRUE(fresh->insertMessage(received("zed-0", "zed")));
  ASSERT_TRUE(manager->waitForQueuedWrites());
  EXPECT_EQ(1, rowCount("conversation = 'zed'"));
  EXPECT_EQ(Ids{"zed"}, idsOf(manager->loadAllConversationsFromDB()));
}

// Removals that come from alice's login once carol's file is open: nothing of carol's bob
// goes, neither its row nor its messages nor its folder.
class QVConversationManagerLaterLoginTest : public QVConversationManagerTest {
 protected:
  // Logs alice out and carol in, with a conversation bob of her own.
  void logInCarolWithHerBob() {
    manager->clearCachedConversations();
    logInCarol();
    ASSERT_TRUE(manager->waitForQueuedWrites());
  }
  // Opens carol's file and gives her a conversation bob, cached, with two messages and a
  // folder.
  void logInCarol() {
    database->close();
    ASSERT_TRUE(database->open("carol", "device", false));
    storeMessages("bob", 2);
    storeRow("bob");
    std::filesystem::create_directories(carolsBobFolder());
    test::TempDir::writeFile(carolsBobFolder() + "/photo.jpg", "bytes");
    carolsBob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  }
  void expectCarolsBobWhole() {
    test::RawSqlite carol(dbFile("carol"));
    EXPECT_EQ(1, carol.queryInt("SELECT count(*) FROM conversation WHERE id = 'bob'"));
    EXPECT_EQ(2, carol.queryInt("SELECT count(*) FROM message WHERE conversation = 'bob'"));
    EXPECT_TRUE(std::filesystem::exists(carolsBobFolder() + "/photo.jpg"));
    EXPECT_EQ(carolsBob, cached("bob"));
    EXPECT_TRUE(log.contains("QVConversationManager::removeConversation: conversation bob "
                             "belongs to an earlier login, its removal is refused"));
  }
  std::string carolsBobFolder() const { return dir.path() + "/appdata/carol/bob"; }

  std::shared_ptr<QVConversation> carolsBob;
  test::LogCapture log;
};

TEST_F(QVConversationManagerLaterLoginTest, ConversationsKeptFromAnEarlierLoginAreNotRemoved) {
  storeMessages("bob", 1);
  const Conversations alices = {
      manager->conversationWithType("bob", QVConversation::CHAT, true, true)};
  logInCarolWithHerBob();
  manager->removeConversations(alices, true);
  expectCarolsBobWhole();
  // The listener still hears of the call, as for every list that is not empty.
  EXPECT_EQ((std::vector<Ids>{{"bob"}}), listener.calls());
}

// Alice's removal of bob waits for her queued writes; carol logs in before they are done.
TEST_F(QVConversationManagerLaterLoginTest, ARemovalOvertakenByTheNextLoginIsRefused) {
  std::future<void> removal;
  {
    test::TaskQueueHold hold(*manager->taskQueue());
    ASSERT_TRUE(hold.started());
    removal = std::async(std::launch::async, [&] { manager->removeConversation("bob", true); });
    ASSERT_TRUE(test::eventually([&] {
      return log.contains("QVConversationManager::removeConversation: bob isRemoveMessages: 1");
    }));
    logInCarol();
  }
  ASSERT_EQ(std::future_status::ready, removal.wait_for(test::kLongEnough));
  ASSERT_TRUE(manager->waitForQueuedWrites());
  expectCarolsBobWhole();
}

// --- Removals ---

TEST_F(QVConversationManagerTest, RemovingAnUncachedIdDeletesItsRowsAndTellsNobody) {
  storeMessages("carol", 2);
  storeRow("carol");
  test::LogCapture log;
  manager->removeConversation("carol", true);
  EXPECT_EQ(0, rowsOf("carol"));
  EXPECT_EQ(0, rowCount("conversation = 'carol'"));
  EXPECT_TRUE(listener.calls().empty());
  EXPECT_TRUE(log.contains("QVConversationManager::removeConversation: carol isRemoveMessages: 1"));
}

TEST_F(QVConversationManagerTest, RemovingBobWithUpperCaseDropsTheCachedBob) {
  storeMessages("bob", 2);
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  test::LogCapture log;
  manager->removeConversation("Bob", false);
  EXPECT_EQ(nullptr, cached("bob"));
  EXPECT_EQ(0, rowsOf("bob"));
  EXPECT_EQ(2, rowCount("conversation = 'bob'"));
  EXPECT_EQ((std::vector<Ids>{{}}), listener.calls());
  EXPECT_TRUE(log.contains("QVConversationManager::removeConversation: Bob isRemoveMessages: 0"));
  // The object itself keeps what it had.
  EXPECT_EQ(2, bob->messagesCount());
}

TEST_F(QVConversationManagerTest, RemovingBobWithUpperCaseAndMessagesLeavesNothingOfBob) {
  storeMessages("bob", 2);
  storeMessages("bobby", 1);
  manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  const std::string userFolder = dir.path() + "/appdata/alice";
  std::filesystem::create_directories(userFolder + "/bob");
  std::filesystem::create_directories(userFolder + "/bobby");
  test::TempDir::writeFile(userFolder + "/bob/photo.jpg", "bytes");

  manager->removeConversation("Bob", true);
  EXPECT_EQ(0, rowsOf("bob"));
  EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM message WHERE lower(conversation) = 'bob'"));
  EXPECT_FALSE(std::filesystem::exists(userFolder + "/bob"));
  // Made again, bob starts with nothing.
  const auto again = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  EXPECT_EQ(0, again->messagesCount());
  EXPECT_EQ(0, again->unreadMessagesCount());
  // Nothing of another conversation goes.
  EXPECT_EQ(1, rowCount("conversation = 'bobby'"));
  EXPECT_TRUE(std::filesystem::exists(userFolder + "/bobby"));
}

// The file refuses the delete: by failing its statement or by ending the transaction.
TEST_F(QVConversationManagerTest, ARemovalTheFileRefusesKeepsTheConversationAndTellsNobody) {
  const struct {
    const char* name;
    const char* table;
    const char* raise;
    bool isRemoveMessages;
  } cases[] = {
      {"its row", "conversation", "ABORT", false},
      {"its messages", "message", "ABORT", true},
      {"its messages, ending the transaction", "message", "ROLLBACK", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeMessages("bob", 2);
    const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
    ASSERT_TRUE(manager->waitForQueuedWrites());
    const size_t told = listener.calls().size();
    refuse("DELETE", c.table, c.raise);
    {
      test::LogCapture log;
      manager->removeConversation("bob", c.isRemoveMessages);
      EXPECT_TRUE(log.contains("QVConversationManager::removeConversation: conversation bob "
                               "could not be removed from the file, it stays"));
    }
    stopRefusing();
    EXPECT_EQ(bob, cached("bob"));
    EXPECT_EQ(1, rowsOf("bob"));
    EXPECT_EQ(2, rowCount("conversation = 'bob'"));
    EXPECT_EQ(told, listener.calls().size());

    // Once the file takes it, it is made and told.
    manager->removeConversation("bob", true);
    EXPECT_EQ(nullptr, cached("bob"));
    EXPECT_EQ(0, rowsOf("bob"));
    EXPECT_EQ(0, rowCount("conversation = 'bob'"));
    EXPECT_EQ(told + 1, listener.calls().size());
  }
}

TEST_F(QVConversationManagerTest, RemovingAListTellsTheListenerOnceUnlessTheListIsEmpty) {
  manager->removeConversations({}, true);
  EXPECT_TRUE(listener.calls().empty());

  storeMessages("bob", 1);
  storeMessages("carol", 1);
  const Conversations uncached = {
      manager->conversationWithType("bob", QVConversation::CHAT, true, false), nullptr,
      manager->conversationWithType("carol", QVConversation::CHAT, true, false)};
  storeRow("bob");
  storeRow("carol");
  manager->conversationWithType("keep", QVConversation::CHAT, true, true);
  manager->removeConversations(uncached, true);
  EXPECT_EQ(0, rowsOf("bob"));
  EXPECT_EQ(0, rowsOf("carol"));
  EXPECT_EQ(0, rowCount());
  EXPECT_EQ((std::vector<Ids>{{"keep"}}), listener.calls());
}

// --- The listener ---

TEST_F(QVConversationManagerTest, AListenerMayAskForTheListFromAnotherThread) {
  std::vector<std::future_status> answered;
  listener.setHook([&] {
    // Another thread: a lock the manager held around this call would keep it waiting.
    auto list = std::async(std::launch::async, [&] { return manager->getConversations(); });
    answered.push_back(list.wait_for(test::kLongEnough));
    if (answered.back() == std::future_status::ready) list.get();
  });
  manager->loadAllConversationsFromDB();
  manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  manager->removeConversation("bob", false);
  EXPECT_EQ((std::vector<std::future_status>{std::future_status::ready,
                                             std::future_status::ready}),
            answered);
  EXPECT_EQ((std::vector<Ids>{{"bob"}, {}}), listener.calls());
}

// --- The queue, logout and destruction ---

TEST_F(QVConversationManagerTest, ClearingTheCacheReturnsOnceEveryQueuedWriteIsInTheFile) {
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  {
    test::TaskQueueHold hold(*manager->taskQueue());
    ASSERT_TRUE(hold.started());
    for (int i = 0; i < 3; ++i) bob->insertMessage(received("m" + std::to_string(i), "bob"));
    bob->setExtField("written");
    // The hold, and one task for every write queued behind it.
    ASSERT_EQ(2u, queued());
    // Lets the queue go once the clear has queued what it waits for behind the writes.
    std::thread releaser([&] {
      test::eventually([&] { return queued() > 2; });
      hold.release();
    });
    manager->clearCachedConversations();
    releaser.join();
    EXPECT_EQ(3, rowCount("conversation = 'bob'"));
    EXPECT_EQ("written", file().queryText("SELECT ext FROM conversation WHERE id = 'bob'"));
  }
  // Emptied and not loaded: the next list loads again.
  EXPECT_EQ(nullptr, cached("bob"));
  test::LogCapture log;
  EXPECT_EQ(Ids{"bob"}, idsOf(manager->getConversations()));
  EXPECT_EQ(1u, log.count(QVCollector::kLoadAllConversationsTime));
}

TEST_F(QVConversationManagerTest, PastItsBoundTheClearDropsTheWritesLeft) {
  manager->setQueuedWritesBound(std::chrono::milliseconds(20));
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  test::TaskQueueHold hold(*manager->taskQueue());
  ASSERT_TRUE(hold.started());
  bob->insertMessage(received("m1", "bob"));
  test::LogCapture log;
  const std::string line =
      "QVConversationManager::clearCachedConversations: queued conversation writes not done "
      "within 20 ms, the rest are dropped";
  // The clear waits for the write that runs (here the hold) once it has given up.
  std::thread releaser([&] {
    test::eventually([&] { return log.contains(line); });
    hold.release();
  });
  manager->clearCachedConversations();
  releaser.join();
  EXPECT_TRUE(log.contains(line));
  ASSERT_TRUE(manager->taskQueue()->waitForQueuedTasks(test::kLongEnoughMs));
  EXPECT_EQ(0, rowCount());
}

// A dropped insert lets go of its id: the conversation, still held, stores the message when
// it is inserted again.
TEST_F(QVConversationManagerTest, AMessageWhoseInsertWasDroppedIsStoredWhenInsertedAgain) {
  manager->setQueuedWritesBound(std::chrono::milliseconds(20));
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  test::LogCapture log;
  {
    test::TaskQueueHold hold(*manager->taskQueue());
    ASSERT_TRUE(hold.started());
    bob->insertMessage(received("m1", "bob"));
    // The clear waits for the hold once it has dropped the insert.
    std::thread releaser([&] {
      test::eventually([&] { return log.contains("Insert msg dropped. conversation id:bob"); });
      hold.release();
    });
    manager->clearCachedConversations();
    releaser.join();
  }
  ASSERT_TRUE(manager->taskQueue()->waitForQueuedTasks(test::kLongEnoughMs));
  ASSERT_EQ(0, rowCount());
  EXPECT_TRUE(bob->insertMessage(received("m1", "bob")));
  ASSERT_TRUE(manager->taskQueue()->waitForQueuedTasks(test::kLongEnoughMs));
  EXPECT_EQ(1, rowCount("msgid = 'm1'"));
  EXPECT_FALSE(log.contains("Msg already exists"));
}

TEST_F(QVConversationManagerTest, OnTheQueuesOwnThreadTheClearDropsTheWritesWithoutWaiting) {
  // Waiting there would wait for itself: with this bound the test would not end in time.
  manager->setQueuedWritesBound(std::chrono::hours(1));
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  std::promise<void> cleared;
  {
    test::TaskQueueHold hold(*manager->taskQueue());
    ASSERT_TRUE(hold.started());
    manager->taskQueue()->addTask([&] {
      manager->clearCachedConversations();
      cleared.set_value();
    });
    bob->insertMessage(received("m1", "bob"));
  }
  ASSERT_EQ(std::future_status::ready, cleared.get_future().wait_for(test::kLongEnough));
  ASSERT_TRUE(manager->taskQueue()->waitForQueuedTasks(test::kLongEnoughMs));
  EXPECT_EQ(nullptr, cached("bob"));
  EXPECT_EQ(0, rowCount());
}

TEST_F(QVConversationManagerTest, AConversationOutlivingTheManagerStillWritesThroughItsQueue) {
  EXPECT_EQ("ConversationTaskQueue", manager->taskQueue()->name());
  EXPECT_EQ(1, manager->taskQueue()->maxThreads());
  const auto bob = manager->conversationWithType("bob", QVConversation::CHAT, true, true);
  const std::weak_ptr<QVTaskQueue> queue = manager->taskQueue();
  manager.reset();
  ASSERT_FALSE(queue.expired());
  bob->insertMessage(received("m1", "bob"));
  ASSERT_TRUE(queue.lock()->waitForQueuedTasks(test::kLongEnoughMs));
  EXPECT_EQ(1, rowCount("conversation = 'bob'"));
}

TEST_F(QVConversationManagerTest, AManagerWhoseConversationsAreGoneTakesItsQueueAlong) {
  manager->conversationWithType("bob", QVConversation::CHAT, true, false)
      ->insertMessage(received("m1", "bob"));
  const std::weak_ptr<QVTaskQueue> queue = manager->taskQueue();
  ASSERT_TRUE(queue.lock()->waitForQueuedTasks(test::kLongEnoughMs));
  manager.reset();
  EXPECT_TRUE(queue.expired());
  EXPECT_EQ(1, rowCount());
}

}  // namespace
}  // namespace quorvex
