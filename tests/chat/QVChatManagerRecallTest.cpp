// Recalling a message the user sent, as the fake message server receives and answers it,
// and sending a failed message again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "QVConversation.h"
#include "QVImageMessageBody.h"
#include "QVPathUtil.h"
#include "QVTextMessageBody.h"
#include "ReceiveFixture.h"
#include "RecordingCallback.h"
#include "ServerAnswers.h"

namespace quorvex {
namespace test {
namespace {

class QVChatManagerRecallTest : public ReceiveFixture {
 protected:
  // The base set-up comes first. The script is then installed on the user's connection before any
  // test body sends a frame.
  void SetUp() override {
    ReceiveFixture::SetUp();
    server.setScript(userConnection(), answers.script());
  }

  // The user's delivered image message with its file in the conversation's folder.
  std::shared_ptr<QVMessage> sentImage(const std::string& id, const std::string& to,
                                       QVMessage::QVChatType type, std::string& file) {
    const std::string folder =
        configManager->getPathUtil()->userAttachmentsPathForConversation(kUser, to);
    // A non-fatal check, because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(QVPathUtil::makeDirTree(folder));
    file = folder + "/picture.png";
    EXPECT_TRUE(QVPathUtil::writeFileAtomically(file, "png bytes"));
    auto image = std::make_shared<QVImageMessageBody>();
    image->setLocalPath(file);
    image->setRemotePath("http://files/chatfiles/p1");
    auto message = QVMessage::createSendMessage(kUser, to, image, type);
    // The id is set before the insert, since the tests look the row up by it.
    message->setMsgId(id);
    // A message still marked DELIVERING is refused by recallMessage, so the success cases depend
    // on this status.
    message->setStatus(QVMessage::SUCCESS);
    EXPECT_TRUE(chat->insertMessages({message}));
    return message;
  }

  // Tests call setRule after SetUp has handed the script to the server, so the script has to
  // follow whichever rule was set last.
  ServerAnswers answers;
};

TEST_F(QVChatManagerRecallTest, ARecallGoesOutAnsweredRemovesTheRowAndItsFile) {
  struct Case {
    const char* name;
    const char* to;
    QVMessage::QVChatType type;
    bool groupDomain;
  };
  for (const Case& c : {Case{"one-to-one", "bob", QVMessage::CHAT, false},
                        Case{"group", "g1", QVMessage::GROUP_CHAT, true}}) {
    SCOPED_TRACE(c.name);
    std::string file;
    const auto message = sentImage(c.groupDomain ? "2002" : "2001", c.to, c.type, file);
    // The recalls sent so far are the base line. If the one-to-one pass starts from 0, the group
    // pass starts from 1 and waits for 2.
    const size_t before = waitForSent(pb::MessageBody::RECALL, 0).size();
    QVError error;
    chat->recallMessage(message, error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);

    const std::vector<SentMeta> recalls = waitForSent(pb::MessageBody::RECALL, before + 1);
    ASSERT_EQ(recalls.size(), before + 1);
    const SentMeta& recall = recalls.back();
    // Protobuf messages have no equality operator, so addresses are compared in their serialized
    // form.
    EXPECT_EQ(recall.body.from().SerializeAsString(), wire::jid(kUser).SerializeAsString());
    EXPECT_EQ(recall.body.to().SerializeAsString(), wire::jid(c.to).SerializeAsString());
    // The recall points at the message through this field, as a number, while the client keeps ids
    // as text.
    EXPECT_EQ(recall.body.ack_message_id(), std::stoull(message->msgId()));
    EXPECT_FALSE(recall.body.has_msg_config());
    // The outer address carries the group domain for a group. The address inside the body, checked
    // above, has the plain form in both cases.
    EXPECT_EQ(recall.meta.to().SerializeAsString(),
              wire::jid(c.to, c.groupDomain ? configManager->groupDomain() : "")
                  .SerializeAsString());
    // The frame has an id of its own and does not reuse that of the message it recalls.
    EXPECT_NE(recall.meta.id(), std::stoull(message->msgId()));

    // With the success answer in, both the row and the attachment on disk are gone when
    // recallMessage returns.
    EXPECT_EQ(rowCount(message->msgId()), 0);
    EXPECT_FALSE(QVPathUtil::isFileExist(file));
  }
}

TEST_F(QVChatManagerRecallTest, ReceivedUnfinishedOrIncompleteMessagesAreRefusedWithoutAFrame) {
  auto receivedOne = QVMessage::createReceiveMessage(
      "bob", kUser, std::make_shared<QVTextMessageBody>("theirs"), QVMessage::CHAT, "2101");
  auto delivering = QVMessage::createSendMessage(
      kUser, "bob", std::make_shared<QVTextMessageBody>("on its way"), QVMessage::CHAT);
  delivering->setMsgId("2102");
  delivering->setStatus(QVMessage::DELIVERING);
  auto bodiless = QVMessage::createSendMessage(kUser, "bob", nullptr, QVMessage::CHAT);
  bodiless->setMsgId("2103");
  // Marked as sent, so that the missing body is the only ground left for refusing it.
  bodiless->setStatus(QVMessage::SUCCESS);
  // Counts frames of every kind, so a refused recall may not send anything else either.
  const size_t before = sentMetas().size();
  // The vector's type is spelled out because the list ends in a plain nullptr, for which the loop
  // could deduce no common type.
  for (const auto& message :
       std::vector<std::shared_ptr<QVMessage>>{receivedOne, delivering, bodiless, nullptr}) {
    // A fresh error in each pass, so that a code left by the previous message cannot satisfy the
    // check.
    QVError error;
    chat->recallMessage(message, error);
    EXPECT_EQ(error.mErrorCode, QVError::MESSAGE_INVALID);
  }
  EXPECT_EQ(sentMetas().size(), before);
}

TEST_F(QVChatManagerRecallTest, ARefusedRecallGivesTheServersCodeAndTheMessageStays) {
  struct Case {
    const char* reason;
    int code;
    const char* id;
  };
  // The server's reason text selects the client's error code, and each pass stores its message
  // under an id of its own.
  for (const Case& c :
       {Case{"exceed recall time limit", QVError::MESSAGE_RECALL_TIME_LIMIT, "2201"},
        Case{"message recall disabled", QVError::SERVICE_NOT_ENABLED, "2202"},
        // A recall's answer names no message, and a refusal is no success all the same.
        Case{"blocked", QVError::USER_NO_PERMISSION, "2203"}}) {
    SCOPED_TRACE(c.reason);
    // Replaced in each pass, before the recall goes out, so that the answer carries this case's
    // reason.
    answers.setRule([&](const pb::Meta&, int) { return ServerAnswers::withReason(1, c.reason); });
    std::string file;
    const auto message = sentImage(c.id, "bob", QVMessage::CHAT, file);
    QVError error;
    chat->recallMessage(message, error);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(rowCount(c.id), 1);
    EXPECT_TRUE(QVPathUtil::isFileExist(file));
    // Besides the row and the file, the conversation object must still be able to load the
    // message.
    const auto conversation = chat->conversationWithType("bob", QVConversation::CHAT, true);
    ASSERT_TRUE(conversation);
    EXPECT_TRUE(conversation->loadMessage(c.id));
  }
}

TEST_F(QVChatManagerRecallTest, ARecallWithoutAnswerGivesServerNotReachable) {
  QVChatManager::Settings quick = chatSettings();
  // The recall below runs until this wait is over, since its answer is withheld. A short wait
  // keeps the test quick.
  quick.answerWait = std::chrono::milliseconds(200);
  // Restarted before the message is inserted, so that the insert and the recall go through the
  // same manager.
  restartChat(quick);
  answers.setRule([](const pb::Meta&, int) { return ServerAnswers::withheld(); });
  std::string file;
  const auto message = sentImage("2301", "bob", QVMessage::CHAT, file);
  QVError error;
  chat->recallMessage(message, error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_EQ(rowCount("2301"), 1);
  EXPECT_TRUE(log.contains("asyncRecallMessage failed, error: "));
}

TEST_F(QVChatManagerRecallTest, ARecallNeedsALoginAndAConnection) {
  std::string file;
  const auto message = sentImage("2401", "bob", QVMessage::CHAT, file);
  const size_t before = sentMetas().size();
  // Disconnected while still logged in, so that the first refusal can only come from the missing
  // connection.
  session->disconnect();
  ASSERT_TRUE(eventually([&] { return !session->isConnected(); }));
  QVError disconnected;
  chat->recallMessage(message, disconnected);
  EXPECT_EQ(disconnected.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  // There is still no connection here, yet the code changes to USER_NOT_LOGGED_IN: a missing login
  // takes precedence over a missing connection.
  session->logout();
  QVError loggedOut;
  chat->recallMessage(message, loggedOut);
  EXPECT_EQ(loggedOut.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(sentMetas().size(), before);
}

// --- Resend ---

TEST_F(QVChatManagerRecallTest, AFailedMessageSentAgainReportsDeliveringThenItsOutcome) {
  const auto conversation = chat->conversationWithType("bob", QVConversation::CHAT, true);
  ASSERT_TRUE(conversation);
  auto message = QVMessage::createSendMessage(kUser, "bob",
                                              std::make_shared<QVTextMessageBody>("again"),
                                              QVMessage::CHAT);
  // Set before the append, so that the message enters the conversation as a failed one.
  message->setStatus(QVMessage::FAIL);
  ASSERT_TRUE(conversation->appendMessage(message));
  quiesce();
  ASSERT_EQ(rowCount(message->msgId()), 1);
  RecordingCallback outcome;
  message->setCallback(outcome.callback());

  chat->resendMessage(message);
  ASSERT_TRUE(outcome.waitForCalls(1));
  EXPECT_EQ(outcome.calls(), std::vector<std::string>{"onSuccess"});
  ASSERT_TRUE(events.waitForEvents(1));
  const std::vector<ChatEvent> status = events.events("onMessageStatusChanged");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].errorCode, QVError::NO_ERROR);
  // The vectors compare shared pointers, so the event must carry this very message object and not
  // an equal copy.
  EXPECT_EQ(status[0].messages, std::vector<std::shared_ptr<QVMessage>>{message});

  EXPECT_EQ(message->status(), QVMessage::SUCCESS);
  // Still 1: sending again reuses the message already in the conversation and does not append a
  // second.
  EXPECT_EQ(conversation->messagesCount(), 1);
  // The send may still be rewriting the row: counted by the store, under its lock.
  EXPECT_EQ(database->conversationMessagesCount("bob"), 1);
  // Polled, because the pool may be emptied only after the success callback has run.
  EXPECT_TRUE(eventually([&] { return chat->pooledMessageIds().empty(); }));
}

TEST_F(QVChatManagerRecallTest, AResendIsRefusedForIncompleteForeignOrLoggedOutMessages) {
  // Written in another user's name. It is complete otherwise, so the sender alone makes it
  // invalid.
  auto foreign = QVMessage::createSendMessage("mallory", "bob",
                                              std::make_shared<QVTextMessageBody>("not mine"),
                                              QVMessage::CHAT);
  auto bodiless = QVMessage::createSendMessage(kUser, "bob", nullptr, QVMessage::CHAT);
  for (const auto& message : {foreign, bodiless}) {
    RecordingCallback outcome;
    message->setCallback(outcome.callback());
    chat->resendMessage(message);
    ASSERT_TRUE(outcome.waitForCalls(1));
    EXPECT_EQ(outcome.callsOf("onFail"), std::vector<std::string>{"onFail 500 Message is invalid"});
  }
  // Logged out only now, so that the two refusals above are due to the messages themselves.
  session->logout();
  auto mine = QVMessage::createSendMessage(kUser, "bob",
                                           std::make_shared<QVTextMessageBody>("later"),
                                           QVMessage::CHAT);
  RecordingCallback outcome;
  mine->setCallback(outcome.callback());
  chat->resendMessage(mine);
  ASSERT_TRUE(outcome.waitForCalls(1));
  // The message is complete and the user's own, so the 201 comes from the missing login.
  EXPECT_EQ(outcome.callsOf("onFail"), std::vector<std::string>{"onFail 201 User is not login"});
  // Checked at once and without polling: a refused message is not left waiting in the pool.
  EXPECT_TRUE(chat->pooledMessageIds().empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex
