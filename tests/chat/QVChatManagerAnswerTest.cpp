// The server's answer to a delivered message, as the fake message server sends it: each
// status and reason become one error code and description for the message's callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LogCapture.h"
#include "Message.h"
#include "MessageBody.h"
#include "QVChatManager.h"
#include "QVError.h"
#include "QVMessage.h"
#include "SendFixture.h"

namespace quorvex {
namespace test {
namespace {

// Each test puts a rule on the fake server's answers, sends a text to bob and waits, then compares
// what the callback recorded, the message's final status or the log with what the rule stands for.
// The table tests install a new rule, callback and message on each pass, so one pass cannot see
// the result of another. The last test sends no chat message: it hands its own request to the chat
// manager's waiting call and reads the error code from there. The answers, the log, the chat
// manager and the session come from the base fixture.
class QVChatManagerAnswerTest : public SendFixture {};

TEST_F(QVChatManagerAnswerTest, EachStatusAndReasonGiveOneErrorCode) {
  const char* const noPermission = "User has no permission for this operation";
  struct Case {
    int status;
    const char* reason;
    QVMessage::QVChatType chatType;
    int code;
    const char* description;
  };
  // The same reason can give different codes: "blocked" with status 1 is 210 for a one-to-one
  // chat, 603 for a group and 703 for a room, yet with status 2 it is the unknown error 303. Under
  // status 1 a reason counts as a whole, not by its beginning: "group not found" gives 605, while
  // "group not found at all" falls through to 303.
  const Case cases[] = {
      {1, "blocked", QVMessage::CHAT, 210, noPermission},
      {1, "blocked", QVMessage::GROUP_CHAT, 603, noPermission},
      {1, "blocked", QVMessage::CHAT_ROOM, 703, noPermission},
      {1, "group not found", QVMessage::GROUP_CHAT, 605, "Object does not exist"},
      {1, "not in group or chatroom", QVMessage::GROUP_CHAT, 602,
       "User has not joined the group"},
      {1, "not in group or chatroom white list", QVMessage::CHAT_ROOM, 507,
       "Not in group or chatroom white list"},
      {1, "exceed recall time limit", QVMessage::CHAT, 504,
       "Send recall for message over the time limit"},
      {1, "message recall disabled", QVMessage::CHAT, 505, "Service is not enabled"},
      {1, "group ack not open", QVMessage::GROUP_CHAT, 505, "Service is not enabled"},
      {1, "group ack msg permission denied", QVMessage::GROUP_CHAT, 603, noPermission},
      {1, "the message has expired", QVMessage::CHAT, 506, ""},
      {1, "limit send group ack msg", QVMessage::GROUP_CHAT, 4, "Exceed service limit"},
      {1, "group not found at all", QVMessage::GROUP_CHAT, 303, "Unknown server error"},
      {1, "", QVMessage::CHAT, 303, "Unknown server error"},
      {15, "muted for an hour", QVMessage::CHAT, 215, "User muted"},
      {7, "sensitive words", QVMessage::CHAT, 501, "Message includes illegal content"},
      {7, "blocked by mod_antispam", QVMessage::CHAT, 501, "Message includes illegal content"},
      {7, "spam", QVMessage::CHAT, 303, "Unknown server error"},
      {19, "rejected by the hook", QVMessage::CHAT, 508, "Message blocked by external logic"},
      {2, "blocked", QVMessage::CHAT, 303, "Unknown server error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " \"" + c.reason + "\" chat type " +
                 std::to_string(c.chatType));
    // The rule refers to the table's row, which outlives the pass, and each pass replaces the rule
    // before its own send.
    answers.setRule([&c](const pb::Meta&, int) {
      return ServerAnswers::withReason(c.status, c.reason);
    });
    RecordingCallback recorded;
    const auto message = textMessage("bob", "hi", c.chatType);
    sendAndWait(recorded, message);
    // The description follows the code after a space even when it is empty, so the expired message
    // expects "onFail 506 " with the space at its end. The comparison covers the whole list of
    // calls, so a second report fails the test too.
    const std::string expected = "onFail " + std::to_string(c.code) + " " + c.description;
    EXPECT_EQ(results(recorded), std::vector<std::string>{expected});
    EXPECT_EQ(message->status(), QVMessage::FAIL);
  }
}

TEST_F(QVChatManagerAnswerTest, RefusalsOfContentAndExternalLogicAreLogged) {
  struct Case {
    int status;
    const char* reason;
    const char* line;
  };
  // Each line is the text that follows the message id, with its spaces. The first row looks for
  // "message: ", the id, and then ", sensitive words " with the closing space.
  const Case cases[] = {
      {7, "sensitive words", ", sensitive words "},
      {7, "blocked by mod_antispam", ", blocked by mod_antispam  "},
      {19, "rejected by the hook", ", sendMessageFail:  rejected by the hook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    answers.setRule([&c](const pb::Meta&, int) {
      return ServerAnswers::withReason(c.status, c.reason);
    });
    RecordingCallback recorded;
    const auto message = textMessage("bob", "hi");
    const std::string id = message->msgId();
    sendAndWait(recorded, message);
    EXPECT_TRUE(log.contains("message: " + id + c.line));
  }
}

TEST_F(QVChatManagerAnswerTest, AntispamReasonWithStatusZeroIsASuccessWithALogLine) {
  // The status decides the outcome: with zero the reason adds a log line and changes neither the
  // callback's result nor the message's status.
  answers.setRule([](const pb::Meta&, int) {
    return ServerAnswers::withReason(0, "blocked by mod_antispam");
  });
  RecordingCallback recorded;
  const auto message = textMessage("bob", "hi");
  const std::string id = message->msgId();
  sendAndWait(recorded, message);
  EXPECT_EQ(results(recorded), std::vector<std::string>{"onSuccess"});
  EXPECT_EQ(message->status(), QVMessage::SUCCESS);
  EXPECT_TRUE(log.contains("message: " + id + " was blocked by anti-spam"));
}

// A request that is no message (a recall's own meta id names none) refused as "blocked".
TEST_F(QVChatManagerAnswerTest, BlockedWithoutAMessageIsRefusedNotSuccess) {
  answers.setRule([](const pb::Meta&, int) { return ServerAnswers::withReason(1, "blocked"); });
  protocol::Message request(protocol::JID("bob", "org#app", "", ""),
                            new protocol::MessageBody(protocol::MessageBody::RECALL,
                                                      protocol::JID(kUser), protocol::JID("bob"),
                                                      12345ULL),
                            0ULL);
  int code = 0;
  // The wait is registered under the request's own id as text, and the send is passed in as a
  // function for the waiting call to run. The code starts at 0, so the refusal checked below has
  // to come from the answer.
  const auto result = chat->sendAndWaitForAnswer(
      std::to_string(request.messageId()),
      [&] { return session->getChatClient()->send(request, chat.get(), -1, true); }, code);
  // Being notified says that an answer came, not what it said: the refusal shows in the code
  // alone.
  EXPECT_EQ(result, QVSemaphoreTracker::NOTIFIED);
  EXPECT_EQ(code, QVError::USER_NO_PERMISSION);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
