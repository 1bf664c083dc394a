// The chat manager's answer waits across connection changes and logout, the message pool,
// the joined-group and joined-room maps, the forwarded store operations, the encryption
// provider slot and the order in which the manager goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChatFixture.h"
#include "QVChatroom.h"
#include "QVConversationManager.h"
#include "QVDatabase.h"
#include "QVGroup.h"
#include "QVTextMessageBody.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

// Each test gets the manager, session, database and recorded events from the fixture. These
// helpers add prebuilt messages, a look at the stored row, and a way to watch an answer wait end.
class QVChatManagerLifecycleTest : public ChatFixture {
 protected:
  // Makes an outgoing message from the login user to bob with a chosen id and status, so pool
  // lookups and SQL queries can address it by that id. Two calls with the same id give two
  // distinct objects, which the pool tests rely on.
  static std::shared_ptr<QVMessage> sent(const std::string& id,
                                         QVMessage::QVMessageStatus status) {
    auto made = QVMessage::createSendMessage(kUser, "bob",
                                             std::make_shared<QVTextMessageBody>("hi " + id),
                                             QVMessage::CHAT);
    made->setMsgId(id);
    made->setStatus(status);
    return made;
  }

  // Reads the status column of the row, not the message object, so a test can tell a change made
  // in memory from one that was written.
  long long storedStatus(const std::string& id) {
    return file().queryInt("SELECT status FROM message WHERE msgid = '" + id + "'");
  }

  // How a wait registered before `change` ends when nothing else signals it: the result
  // and its code. One the change leaves alone times out after a short while.
  std::pair<int, int> waitAcross(const std::function<void()>& change) {
    const std::shared_ptr<QVSemaphoreTracker>& tracker = chat->semaphoreTracker();
    // EXPECT is used because ASSERT_TRUE returns without a value and does not compile in a
    // function that returns a pair.
    EXPECT_TRUE(tracker->prepare("4711"));
    change();
    int code = 0;
    // The wait starts only after the change has run on this same thread. A cancellation therefore
    // has to stay with the prepared entry until it is collected here.
    const int result = tracker->wait("4711", code, 100);
    return {result, code};
  }
};

// One connection event and how a wait prepared before it must end. The code tells the causes
// apart: -3 for a disconnect, -2 for a connect, -1 for a logout.
struct ConnectionChange {
  const char* name;
  std::function<void(QVChatManager&)> change;
  int result;
  // Compared only when the result is CANCELLED, so the 0 in the timeout case is never checked.
  int code;
};

TEST_F(QVChatManagerLifecycleTest, ConnectionChangesCancelTheAnswerWaits) {
  const std::vector<ConnectionChange> cases = {
      {"disconnect, user not logged in",
       [](QVChatManager& chat) {
         chat.onDisconnect(std::make_shared<QVError>(QVError::USER_NOT_LOGGED_IN, ""));
       },
       QVSemaphoreTracker::TIMEOUT, 0},
      {"disconnect, server not reachable",
       [](QVChatManager& chat) {
         chat.onDisconnect(std::make_shared<QVError>(QVError::SERVER_NOT_REACHABLE, ""));
       },
       QVSemaphoreTracker::CANCELLED, -3},
      {"disconnect without an error",
       [](QVChatManager& chat) { chat.onDisconnect(nullptr); }, QVSemaphoreTracker::CANCELLED,
       -3},
      {"connect", [](QVChatManager& chat) { chat.onConnect(); }, QVSemaphoreTracker::CANCELLED,
       -2},
      {"logout", [](QVChatManager& chat) { chat.onDestroy(); }, QVSemaphoreTracker::CANCELLED,
       -1},
  };
  // The cases share one manager and one wait id. Preparing "4711" must therefore succeed again
  // after the previous wait has ended, whether it timed out or was cancelled.
  for (const ConnectionChange& each : cases) {
    SCOPED_TRACE(each.name);
    const auto outcome = waitAcross([&] { each.change(*chat); });
    EXPECT_EQ(outcome.first, each.result);
    if (each.result == QVSemaphoreTracker::CANCELLED) {
      EXPECT_EQ(outcome.second, each.code);
    }
  }
}

// Here the event comes through the session instead of a direct call to the manager, so this also
// covers the manager being registered as a connection listener.
TEST_F(QVChatManagerLifecycleTest, TheSessionsConnectionEventsReachTheManager) {
  std::promise<std::pair<int, int>> ended;
  const std::shared_ptr<QVSemaphoreTracker>& tracker = chat->semaphoreTracker();
  // Prepared before the thread starts, so the cancellation finds an entry even if the connection
  // drops before the waiter reaches wait().
  ASSERT_TRUE(tracker->prepare("4712"));
  std::thread waiter([&] {
    int code = 0;
    const int result = tracker->wait("4712", code, 60000);
    ended.set_value({result, code});
  });
  // A dropped connection: the session tells its listeners, the chat manager among them.
  server.closeConnection(server.connectionCount() - 1);
  // Taking the future after the thread has started is fine: the promise keeps a value that was set
  // earlier.
  std::future<std::pair<int, int>> outcome = ended.get_future();
  ASSERT_EQ(outcome.wait_for(kLongEnough), std::future_status::ready);
  waiter.join();
  EXPECT_EQ(outcome.get(), std::make_pair(static_cast<int>(QVSemaphoreTracker::CANCELLED), -3));
}

// Four pooled messages cover the statuses. NEW and DELIVERING must become FAIL both in the object
// and in the row, while SUCCESS and FAIL stay as they are.
TEST_F(QVChatManagerLifecycleTest, LogoutFailsUnfinishedPooledMessagesInMemoryAndInTheRow) {
  const std::vector<std::shared_ptr<QVMessage>> pooled = {
      sent("101", QVMessage::NEW), sent("102", QVMessage::DELIVERING),
      sent("103", QVMessage::SUCCESS), sent("104", QVMessage::FAIL)};
  ASSERT_TRUE(database->insertMessages(pooled, true));
  for (const auto& message : pooled) chat->insertMessageToPool(message);
  ASSERT_EQ(chat->pooledMessageIds().size(), 4u);
  // A later change in memory only, which the logout must not write for finished ones.
  pooled[2]->setIsRead(false);

  chat->onDestroy();

  EXPECT_EQ(pooled[0]->status(), QVMessage::FAIL);
  EXPECT_EQ(pooled[1]->status(), QVMessage::FAIL);
  EXPECT_EQ(pooled[2]->status(), QVMessage::SUCCESS);
  EXPECT_EQ(pooled[3]->status(), QVMessage::FAIL);
  EXPECT_EQ(storedStatus("101"), QVMessage::FAIL);
  EXPECT_EQ(storedStatus("102"), QVMessage::FAIL);
  EXPECT_EQ(storedStatus("103"), QVMessage::SUCCESS);
  EXPECT_EQ(storedStatus("104"), QVMessage::FAIL);
  // The row was stored with isread 1 and the object changed to unread afterwards. A logout that
  // rewrote the finished message would leave 0 here.
  EXPECT_EQ(file().queryInt("SELECT isread FROM message WHERE msgid = '103'"), 1);
  EXPECT_TRUE(chat->pooledMessageIds().empty());
}

TEST_F(QVChatManagerLifecycleTest, LogoutEmptiesTheJoinedGroupsAndRooms) {
  chat->onUpdateMyGroupList({std::make_shared<QVGroup>("g1")});
  chat->onUpdateMyChatroomList({std::make_shared<QVChatroom>("r1")});
  chat->onDestroy();
  EXPECT_TRUE(chat->joinedGroups().empty());
  EXPECT_TRUE(chat->joinedChatrooms().empty());
}

TEST_F(QVChatManagerLifecycleTest, FindMessageAsksThePoolFirstAndPoolsNothingItLoads) {
  // The pool and the store each hold a message "201": the pooled object is the answer.
  auto stored = sent("201", QVMessage::SUCCESS);
  ASSERT_TRUE(database->insertMessage(stored, false));
  auto pooled = sent("201", QVMessage::DELIVERING);
  chat->insertMessageToPool(pooled);
  // Compares the pointers, not the ids: both objects are called "201", and only the pooled one,
  // still DELIVERING, is right.
  EXPECT_EQ(chat->findMessage("201"), pooled);

  ASSERT_TRUE(database->insertMessage(sent("202", QVMessage::SUCCESS), false));
  const std::shared_ptr<QVMessage> loaded = chat->findMessage("202");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->msgId(), "202");
  // Message "202" was just loaded from the store, yet the pool still lists only "201". Looking a
  // message up must not make it a pooled one.
  EXPECT_EQ(chat->pooledMessageIds(), std::vector<std::string>{"201"});
  EXPECT_EQ(chat->findMessage("203"), nullptr);
}

// An entry belongs to the object that made it. Inserting a second object with id "301" changes
// nothing, and erasing by that second object must not remove the first one's entry.
TEST_F(QVChatManagerLifecycleTest, ThePoolKeepsTheFirstOfAnIdAndErasesByTheEntryMade) {
  auto first = sent("301", QVMessage::DELIVERING);
  auto second = sent("301", QVMessage::DELIVERING);
  chat->insertMessageToPool(first);
  chat->insertMessageToPool(second);
  EXPECT_EQ(chat->findMessage("301"), first);
  chat->eraseMessageFromPool(second);
  EXPECT_EQ(chat->findMessage("301"), first);

  // The server renamed the message meanwhile: its entry still goes.
  first->setMsgId("9001");
  // The entry was made under "301" but the message now says "9001". An erase that looked only
  // under the current id would leave the old entry behind.
  chat->eraseMessageFromPool(first);
  EXPECT_TRUE(chat->pooledMessageIds().empty());
}

// Each list is the complete new state, not an addition, so an empty list clears the map. Of {g1,
// g1, g2} two entries remain, and g1 is the object that came first.
TEST_F(QVChatManagerLifecycleTest, GroupAndRoomListsReplaceTheMapsAndKeepTheFirstOfAnId) {
  auto first = std::make_shared<QVGroup>("g1");
  auto twin = std::make_shared<QVGroup>("g1");
  auto other = std::make_shared<QVGroup>("g2");
  chat->onUpdateMyGroupList({first, twin, other});
  // auto takes a copy, so the lookups with [] below cannot add entries to the manager's own map.
  // The size is asserted first because [] on a missing id would insert an empty one.
  auto groups = chat->joinedGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups["g1"], first);
  EXPECT_EQ(groups["g2"], other);
  chat->onUpdateMyGroupList({});
  EXPECT_TRUE(chat->joinedGroups().empty());

  auto room = std::make_shared<QVChatroom>("r1");
  chat->onUpdateMyChatroomList({room, std::make_shared<QVChatroom>("r1")});
  auto rooms = chat->joinedChatrooms();
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms["r1"], room);
}

TEST_F(QVChatManagerLifecycleTest, IsLoginUserComparesLowerCasedWhileLoggedIn) {
  EXPECT_TRUE(chat->isLoginUser("alice"));
  EXPECT_TRUE(chat->isLoginUser("ALICE"));
  EXPECT_FALSE(chat->isLoginUser("bob"));
  EXPECT_FALSE(chat->isLoginUser(""));
  // The name alone is not enough: after the logout even the user's own id is no longer the login
  // user.
  session->logout();
  EXPECT_FALSE(chat->isLoginUser("alice"));
}

TEST_F(QVChatManagerLifecycleTest, InsertMessagesWritesRowsAndTouchesNoConversationOrPool) {
  ASSERT_TRUE(chat->insertMessages({sent("401", QVMessage::SUCCESS), sent("402", QVMessage::FAIL)}));
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM message WHERE msgid IN ('401', '402')"), 2);
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM conversation"), 0);
  EXPECT_TRUE(chat->pooledMessageIds().empty());
}

TEST_F(QVChatManagerLifecycleTest, ConversationOperationsReachTheStore) {
  // The last argument decides whether a missing conversation is created. The id is lower-cased on
  // the way, so "Bob" and "bob" give the same object and the row is stored as "bob".
  auto bob = chat->conversationWithType("Bob", QVConversation::CHAT, true);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(chat->conversationWithType("bob", QVConversation::CHAT, false), bob);
  // The row is queued like the conversation's other writes.
  ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM conversation WHERE id = 'bob'"), 1);

  chat->removeConversation("bob", true);
  // Nothing waits for queued writes here, so the row has to be gone by the time removeConversation
  // returns.
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM conversation"), 0);
  EXPECT_TRUE(log.contains("QVChatManager::removeConversation: bob isRemoveMessages: 1"));
  EXPECT_EQ(chat->conversationWithType("bob", QVConversation::CHAT, false), nullptr);
}

// --- The encryption provider ---

class CountedProvider : public QVEncryptProviderInterface {
 public:
  explicit CountedProvider(std::atomic<int>& deleted) : mDeleted(deleted) {}
  // Counts deletions, which is how the test sees when the manager gives a provider up. The counter
  // is held by reference and must outlive every provider.
  ~CountedProvider() override { ++mDeleted; }

 private:
  std::atomic<int>& mDeleted;
};

TEST_F(QVChatManagerLifecycleTest, TheProviderIsKeptDeletedWhenReplacedAndNeverHandedOut) {
  std::atomic<int> deleted{0};
  auto* first = new CountedProvider(deleted);
  chat->setEncryptProvider(first);
  // Setting the same pointer again must not delete it, or the manager would be left holding a
  // freed provider.
  chat->setEncryptProvider(first);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(chat->getEncryptProvider(true), nullptr);
  EXPECT_EQ(chat->getEncryptProvider(false), nullptr);

  chat->setEncryptProvider(new CountedProvider(deleted));
  EXPECT_EQ(deleted, 1);
  // The manager is destroyed inside the test body because the second provider's destructor still
  // writes to the local counter. Left to the fixture, that would happen after the counter is gone.
  chat.reset();
  EXPECT_EQ(deleted, 2);
}

// --- Going away ---

TEST_F(QVChatManagerLifecycleTest, DestructionEndsAnswerWaitsAtOnce) {
  std::promise<std::pair<int, int>> ended;
  // A copy of the pointer, not a reference as in the tests above, so the tracker stays alive for
  // the waiter once the manager is destroyed.
  std::shared_ptr<QVSemaphoreTracker> tracker = chat->semaphoreTracker();
  ASSERT_TRUE(tracker->prepare("4713"));
  std::thread waiter([&] {
    int code = 0;
    const int result = tracker->wait("4713", code, 60000);
    ended.set_value({result, code});
  });
  // With the manager off the session's listeners, no connection event can end the wait, so the -1
  // below comes from the destruction itself.
  session->removeConnectionListener(chat.get());
  chat.reset();
  std::future<std::pair<int, int>> outcome = ended.get_future();
  ASSERT_EQ(outcome.wait_for(kLongEnough), std::future_status::ready);
  waiter.join();
  EXPECT_EQ(outcome.get(), std::make_pair(static_cast<int>(QVSemaphoreTracker::CANCELLED), -1));
}

// The hook holds an event open at the gate while another thread destroys the manager. Destruction
// may finish only after the gate opens and the hook has returned.
TEST_F(QVChatManagerLifecycleTest, DestructionWaitsForTheRunningEvent) {
  Gate release;
  std::promise<void> entered;
  std::atomic<bool> eventDone{false};
  events.setHook([&](const ChatEvent&) {
    entered.set_value();
    release.wait();
    eventDone = true;
  });
  chat->callbackReceievedCmdMessages({sent("first", QVMessage::SUCCESS)});
  // The event must be running before destruction starts. One still in the queue would not be
  // delivered at all, as the next test shows.
  entered.get_future().wait();

  session->removeConnectionListener(chat.get());
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    chat.reset();
    destroyed = true;
  });
  // Gives a destructor that does not wait the time to finish and set the flag.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed);
  release.open();
  destroyer.join();
  EXPECT_TRUE(eventDone);
}

TEST_F(QVChatManagerLifecycleTest, EventsQueuedBeforeDestructionDoNothingAfterIt) {
  // The callback thread is busy with a task of the test's while the manager goes.
  TaskQueueHold hold(*session->getCallbackThread());
  chat->callbackReceievedCmdMessages({sent("queued", QVMessage::SUCCESS)});
  chat->callbackError(nullptr, sent("report", QVMessage::FAIL),
                      std::make_shared<QVError>(500, ""), false);
  session->removeConnectionListener(chat.get());
  chat.reset();
  // The thread must be free before draining, since the queued tasks run on it. They then find the
  // manager gone and must reach no listener.
  hold.release();
  drainCallbacks();
  EXPECT_EQ(events.count(), 0u);
}

TEST_F(QVChatManagerLifecycleTest, AManagerWithoutSessionNeitherRegistersNorDelivers) {
  // The null second argument is the session. Without it there is no callback thread to deliver on
  // and no login to compare with, so the listener hears nothing and even kUser is not the login
  // user.
  QVChatManager alone(configManager, nullptr, database);
  RecordingChatListener listener;
  alone.addListener(&listener);
  alone.callbackReceievedCmdMessages({sent("1", QVMessage::SUCCESS)});
  EXPECT_EQ(listener.count(), 0u);
  EXPECT_FALSE(alone.isLoginUser(kUser));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
