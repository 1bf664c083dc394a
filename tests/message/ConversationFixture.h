// A store opened for "alice", conversations over it that write through a real write queue on
// a one-thread "ConversationTaskQueue", and the file read beside them through the SQLite C
// API.
#ifndef QUORVEX_TESTS_CONVERSATIONFIXTURE_H
#define QUORVEX_TESTS_CONVERSATIONFIXTURE_H

#include <memory>
#include <string>

#include "MessageStoreFixture.h"
#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVConversationPrivate.h"
#include "QVConversationWriteQueue.h"
#include "QVTaskQueue.h"
#include "TaskQueueHold.h"

namespace quorvex {
namespace test {

class ConversationFixture : public MessageStoreFixture {
 protected:
  // Every queued write has reached the file before the store goes.
  void TearDown() override { EXPECT_TRUE(drain()); }

  // A conversation as the conversation manager hands it out: with the store and the queue.
  std::shared_ptr<QVConversation> conversation(
      const std::string& id, QVConversation::QVConversationType type = QVConversation::CHAT,
      const std::string& ext = "") {
    auto made = std::make_shared<QVConversation>(id, type, ext);
    made->privateState()->setDatabase(store);
    made->privateState()->setWriteQueue(writes);
    return made;
  }

  // Waits until every write queued so far has run.
  bool drain() { return queue->waitForQueuedTasks(kLongEnoughMs); }

  // Orders messages by server time (true) or local time, through a real configuration
  // manager. Only while nothing is queued: the queue's thread may read the setting.
  void orderByServerTime(bool serverTime) {
    if (!configManager) {
      configs = std::make_shared<QVChatConfigs>(dir.path(), dir.path(), "org#app", 0);
      configManager = std::make_shared<QVConfigManager>(nullptr, pathUtil);
      configManager->updateChatConfigs(configs);
      database->setConfigManager(configManager);
    }
    configs->setSortMessageByServerTime(serverTime);
  }

  // A message of `peer`'s conversation, read or not.
  std::shared_ptr<QVMessage> received(const std::string& id, const std::string& peer,
                                      long long serverTime = 1000, bool isRead = false) {
    auto made = text(id, peer, QVMessage::RECEIVE, serverTime, serverTime);
    made->setIsRead(isRead);
    return made;
  }

  // The stored unread count of a conversation row, as the file holds it (NULL as 0).
  long long storedUnread(const std::string& id) {
    return file().queryInt("SELECT ifnull(unreadcount, 0) FROM conversation WHERE id = '" + id +
                           "'");
  }

  // The store as the conversations hold it; the fixture owns it.
  std::shared_ptr<QVDatabase> store{database.get(), [](QVDatabase*) {}};
  std::shared_ptr<QVTaskQueue> queue = QVTaskQueue::create(1, "ConversationTaskQueue");
  std::shared_ptr<QVConversationWriteQueue> writes =
      std::make_shared<QVConversationWriteQueue>(queue);
  std::shared_ptr<QVChatConfigs> configs;
  std::shared_ptr<QVConfigManager> configManager;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONVERSATIONFIXTURE_H
