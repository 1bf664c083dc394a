// The conversation list the application loads while the conversation queue still holds
// writes for what was just received: those writes reach the file first, and the list holds
// the very objects the chat manager hands out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVTaskQueueThread.h"
#include "ReceiveFixture.h"
#include "TaskQueueHold.h"

namespace quorvex {
namespace test {
namespace {

class QVChatManagerConversationListTest : public ReceiveFixture {};

TEST_F(QVChatManagerConversationListTest,
       TheListOfANewConversationWithQueuedWritesIsTheChatManagers) {
  const auto& queue = chat->conversationManager()->taskQueue();
  std::vector<std::shared_ptr<QVConversation>> list;
  std::shared_ptr<QVConversation> dave;
  {
    TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    push({incoming("dave", 5501, "one"), incoming("dave", 5502, "two"),
          incoming("dave", 5503, "three")});
    ASSERT_TRUE(eventually([&] {
      dave = chat->conversationWithType("dave", QVConversation::CHAT, false);
      return dave && dave->messagesCount() == 3;
    }));
    // The application reads one of them: the mark is queued behind the hold.
    ASSERT_TRUE(dave->markMessageAsRead("5501", true));
    ASSERT_EQ(2, dave->unreadMessagesCount());
    std::thread releaser([&] {
      eventually([&] { return queue->getThread()->taskCount() > 2; });
      hold.release();
    });
    list = chat->getConversations();
    releaser.join();
  }
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(dave, list[0]);
  EXPECT_EQ(dave, chat->conversationWithType("dave", QVConversation::CHAT, false));
  EXPECT_EQ(3, list[0]->messagesCount());
  EXPECT_EQ(2, list[0]->unreadMessagesCount());
  EXPECT_EQ("5503", list[0]->latestMessage()->msgId());
  EXPECT_EQ(1, column("5501", "isread"));
}

}  // namespace
}  // namespace test
}  // namespace quorvex
