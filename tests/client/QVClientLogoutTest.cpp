// Logging out, and destroying a client that is still logged in: the writes already queued
// for the user's database reach the file before it closes, and the configuration of the
// session is saved.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "QVChatClient.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVDatabase.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "RawSqlite.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

// Every read mark is a transaction of its own, synced to the disk: a hundred of them stay
// queued long enough to show the wait without costing minutes on a busy disk.
constexpr int kMessages = 100;

class QVClientLogoutTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    client = makeClient("alice");
    logIn(*client, "alice");
    chat = client->chatClient()->getChatManager();
    // Single writes take seconds under the sanitizers on a loaded machine.
    chat->conversationManager()->setQueuedWritesBound(std::chrono::milliseconds(60000));
    file = databaseFile(*client, "alice");
  }
  void TearDown() override { client.reset(); }

  // kMessages unread messages from bob, stored at once.
  std::shared_ptr<QVConversation> storeUnreadMessages() {
    std::vector<std::shared_ptr<QVMessage>> messages;
    for (int i = 0; i < kMessages; ++i) {
      messages.push_back(QVMessage::createReceiveMessage(
          "bob", "alice", std::make_shared<QVTextMessageBody>("m" + std::to_string(i)),
          QVMessage::CHAT, "msg-" + std::to_string(i)));
    }
    EXPECT_TRUE(chat->insertMessages(messages));
    return chat->conversationWithType("bob", QVConversation::CHAT, true);
  }

  // Queues the read marks behind a hold of the conversation queue, runs `end` (a logout or
  // the destruction) on a thread of its own, and lets the queue go once the session is
  // logged out: only a wait for the queued writes keeps them from meeting a closed file.
  void markAllReadThen(const std::function<void()>& end) {
    std::shared_ptr<QVConversation> bob = storeUnreadMessages();
    auto hold = std::make_unique<TaskQueueHold>(*chat->conversationManager()->taskQueue());
    ASSERT_TRUE(hold->started());
    for (int i = 0; i < kMessages; ++i) bob->markMessageAsRead("msg-" + std::to_string(i), true);
    std::thread ending(end);
    EXPECT_TRUE(eventually([&] { return log.contains("logout complete"); }));
    hold->release();
    ending.join();
  }

  long long readRows() {
    return RawSqlite(file).queryInt("SELECT COUNT(*) FROM message WHERE isread = 1;");
  }

  std::string savedConfig() { return TempDir::readFile(workPath("alice") + "/config.json"); }

  std::unique_ptr<QVClient> client;
  QVChatManager* chat = nullptr;
  std::string file;
};

TEST_F(QVClientLogoutTest, LogoutWritesEveryQueuedReadMarkAndSavesTheConfiguration) {
  client->chatClient()->getConfigManager()->setConfig<std::string>("set_in_session", "kept");
  markAllReadThen([&] { client->logout(); });
  EXPECT_FALSE(client->chatClient()->getDatabase()->isOpen());
  EXPECT_TRUE(client->chatClient()->isLogout());
  EXPECT_EQ(readRows(), kMessages);
  EXPECT_NE(savedConfig().find("\"set_in_session\":\"kept\""), std::string::npos)
      << savedConfig();
  EXPECT_TRUE(server.waitForClientClose(0));
}

TEST_F(QVClientLogoutTest, DestroyingALoggedInClientEndsTheConnectionAndKeepsTheWrites) {
  client->chatClient()->getConfigManager()->setConfig<std::string>("set_in_session", "kept");
  markAllReadThen([&] { client.reset(); });
  EXPECT_TRUE(server.waitForClientClose(0));
  EXPECT_EQ(readRows(), kMessages);
  EXPECT_NE(savedConfig().find("\"set_in_session\":\"kept\""), std::string::npos)
      << savedConfig();
}

TEST_F(QVClientLogoutTest, LogoutWhileLoggedOutIsHarmless) {
  client->logout();
  client->logout();
  EXPECT_TRUE(client->chatClient()->isLogout());
  EXPECT_TRUE(log.contains("logout, user not login"));
  // A new login goes through after all that.
  logIn(*client, "alice");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
