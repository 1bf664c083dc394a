// A message the application removes while it is on its way: its answer brings no row back,
// success or failure, and its callback still hears the outcome.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVChatManager.h"
#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVMessage.h"
#include "RecordingCallback.h"
#include "SendFixture.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

class QVChatManagerRemovedDuringSendTest : public SendFixture {
 protected:
  std::shared_ptr<QVConversation> bob() {
    return chat->conversationWithType("bob", QVConversation::CHAT, false);
  }
  long long messageRows() { return file().queryInt("SELECT count(*) FROM message"); }
};

struct Removal {
  const char* name;
  std::function<void(QVChatManager&, QVConversation&, const std::shared_ptr<QVMessage>&)> remove;
};

const Removal kRemovals[] = {
    {"removeMessage",
     [](QVChatManager&, QVConversation& conversation, const std::shared_ptr<QVMessage>& message) {
       EXPECT_TRUE(conversation.removeMessage(message));
     }},
    {"clearAllMessages",
     [](QVChatManager&, QVConversation& conversation, const std::shared_ptr<QVMessage>&) {
       conversation.clearAllMessages();
     }},
    {"removeConversation",
     [](QVChatManager& chat, QVConversation&, const std::shared_ptr<QVMessage>&) {
       chat.removeConversation("bob", true);
     }},
};

struct Outcome {
  const char* name;
  ServerAnswers::Answer answer;
  Texts reported;
};

const Outcome kOutcomes[] = {
    {"success", ServerAnswers::Answer(), {"onSuccess"}},
    {"failure",
     ServerAnswers::withReason(1, "blocked"),
     {"onFail 210 User has no permission for this operation"}},
};

// The answer is held until the message is removed: its row was written meanwhile, and the
// answer finds nothing to rewrite nor to add.
TEST_F(QVChatManagerRemovedDuringSendTest, AnAnswerBringsNoRowBackAndTheCallbackHearsIt) {
  for (const Removal& removal : kRemovals) {
    for (const Outcome& outcome : kOutcomes) {
      SCOPED_TRACE(std::string(removal.name) + ", " + outcome.name);
      RecordingCallback recorded;
      const auto message = withCallback(textMessage("bob", "hello"), recorded);
      const unsigned long long metaId = holdAnswerTo(message);
      chat->sendMessage(message);
      ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
      const auto conversation = bob();
      ASSERT_NE(conversation, nullptr);
      removal.remove(*chat, *conversation, message);
      ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
      answerHeld(metaId, outcome.answer);
      ASSERT_TRUE(waitForResult(recorded));
      EXPECT_EQ(results(recorded), outcome.reported);

      settle();
      EXPECT_EQ(messageRows(), 0);
      if (std::string(removal.name) == "removeConversation") {
        EXPECT_EQ(file().queryInt("SELECT count(*) FROM conversation"), 0);
      }
      logIn();
    }
  }
}

// Removed by its id or as the object right after it was sent, while the conversation's
// insert of its row is still queued: the removal takes it, the insert then adds nothing, and
// neither does the answer.
TEST_F(QVChatManagerRemovedDuringSendTest, ARemovalWhileTheInsertIsQueuedTakesTheMessage) {
  const struct {
    const char* name;
    bool byId;
  } cases[] = {{"by id", true}, {"as the object", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCallback recorded;
    const auto message = withCallback(textMessage("bob", "hello"), recorded);
    const unsigned long long metaId = holdAnswerTo(message);
    {
      TaskQueueHold hold(*chat->conversationManager()->taskQueue());
      ASSERT_TRUE(hold.started());
      chat->sendMessage(message);
      const auto conversation = bob();
      ASSERT_NE(conversation, nullptr);
      EXPECT_EQ(conversation->messagesCount(), 1);
      EXPECT_TRUE(c.byId ? conversation->removeMessage(message->msgId())
                         : conversation->removeMessage(message));
      EXPECT_EQ(conversation->messagesCount(), 0);
    }
    ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
    EXPECT_EQ(messageRows(), 0);
    answerHeld(metaId, ServerAnswers::Answer());
    ASSERT_TRUE(waitForResult(recorded));
    EXPECT_EQ(results(recorded), Texts{"onSuccess"});

    settle();
    EXPECT_EQ(messageRows(), 0);
    logIn();
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex
