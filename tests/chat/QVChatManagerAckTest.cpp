// Read, delivery and conversation acknowledgements the user sends: the frames as the fake
// message server recorded them, read with the generated classes; the refusals; which
// message a conversation acknowledgement names.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVDatabase.h"
#include "QVTextMessageBody.h"
#include "ReceiveFixture.h"

namespace quorvex {
namespace test {
namespace {

// Drives the chat manager's acknowledgement calls over a live session and compares the uploads
// recorded by the fake server with the flags on the message and in the store. A test builds a
// message, stores it where the call or a later lookup needs a row, sends, then waits for the
// frame, since read and conversation acknowledgements go out through a queue. Refusals are told by
// the return value, log line or error code and by an unchanged upload count. Steps that disconnect
// or log out come last in their test, as what precedes them needs the connection.
class QVChatManagerAckTest : public ReceiveFixture {
 protected:
  std::shared_ptr<QVMessage> received(const std::string& id, const std::string& from = "bob",
                                      const std::string& to = kUser,
                                      QVMessage::QVChatType type = QVMessage::CHAT) {
    auto message = QVMessage::createReceiveMessage(
        from, to, std::make_shared<QVTextMessageBody>("theirs"), type, id);
    // As received: a group's messages are filed under the group, and the id is the
    // server's, whatever it is.
    if (type != QVMessage::CHAT) message->setConversationId(to);
    message->setMsgId(id);
    return message;
  }
  // Stores a message with both clocks at `time`.
  void storeAt(const std::shared_ptr<QVMessage>& message, long long time) {
    // With both clocks equal, the order of messages is the same whichever of them a query sorts
    // by.
    message->setTimestamp(time);
    message->setLocalTime(time);
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(chat->insertMessages({message}));
  }
  // Counts uploads of every kind, so an equal count before and after rules out more than a stray
  // acknowledgement.
  size_t uploads() const { return sentMetas().size(); }
};

// --- The frames ---

struct AckFrameCase {
  const char* name;
  // Called when its case runs, so each case works on a message of its own.
  std::function<std::shared_ptr<QVMessage>()> message;
  // Sends the acknowledgement of the message.
  std::function<void(QVChatManager&, const std::shared_ptr<QVMessage>&)> send;
  // Parsed by wire::jid and compared with the body's recipient, so it may carry a resource, as in
  // "alice/r9".
  const char* bodyTo;
  // The domain concerns the address on the meta, the flag below the msg_config inside the body;
  // the two are checked separately.
  bool groupDomain;
  bool groupFlag;
  const char* content;   // "" for none
  const char* resource;  // "" for none
};

TEST_F(QVChatManagerAckTest, ReadAcksCarryTheirFieldsAndMarkTheMessage) {
  const auto readAck = [](QVChatManager& chat, const std::shared_ptr<QVMessage>& message) {
    chat.sendReadAckForMessage(message);
  };
  const std::vector<AckFrameCase> cases = {
      {"one-to-one", [this] { return received("1001"); }, readAck, "bob", false, false, "", ""},
      {"group message with group acks",
       [this] {
         auto message = received("1002", "bob", "g1", QVMessage::GROUP_CHAT);
         message->setIsNeedGroupAck(true);
         return message;
       },
       [](QVChatManager& chat, const std::shared_ptr<QVMessage>& message) {
         chat.sendReadAckForGroupMessage(message, "read at noon");
       },
       "g1", true, true, "read at noon", ""},
      {"group message through the plain form",
       [this] {
         // Set up like the case before, so the different frame comes from the call alone: the
         // plain form addresses "g1" in the chat domain, with no msg_config and no content.
         auto message = received("1003", "bob", "g1", QVMessage::GROUP_CHAT);
         message->setIsNeedGroupAck(true);
         return message;
       },
       readAck, "g1", false, false, "", ""},
      {"a note to oneself from another device",
       [this] {
         auto message = received("1004", kUser, kUser);
         // The resource sits in the conversation id, and the acknowledgement must carry it over:
         // "alice/r9" in the body's recipient, "r9" as the resource of the meta's address.
         message->setConversationId(std::string(kUser) + "/r9");
         return message;
       },
       readAck, "alice/r9", false, false, "", "r9"},
  };
  for (const AckFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = c.message();
    // Stored first, so that the lookup of the stored read flag below has a row to find.
    ASSERT_TRUE(chat->insertMessages({message}));
    // Acknowledgements of earlier cases stay recorded, so each case waits for one more than it
    // found: the third finds 2 and waits for 3.
    const size_t before = waitForSent(pb::MessageBody::READ_ACK, 0).size();
    c.send(*chat, message);
    const std::vector<SentMeta> acks = waitForSent(pb::MessageBody::READ_ACK, before + 1);
    ASSERT_EQ(acks.size(), before + 1);
    const SentMeta& ack = acks.back();
    // Generated protobuf messages have no equality operator, so the serialised bytes are compared,
    // which also catches a field set on one side only.
    EXPECT_EQ(ack.body.from().SerializeAsString(), wire::jid(kUser).SerializeAsString());
    EXPECT_EQ(ack.body.to().SerializeAsString(), wire::jid(c.bodyTo).SerializeAsString());
    EXPECT_EQ(ack.body.ack_message_id(), std::stoull(message->msgId()));
    // Presence is checked apart from the value, because an absent msg_config also reads as
    // allow_group_ack false.
    EXPECT_EQ(ack.body.has_msg_config(), c.groupFlag);
    EXPECT_EQ(ack.body.msg_config().allow_group_ack(), c.groupFlag);
    EXPECT_EQ(ack.body.has_ack_content(), *c.content != '\0');
    EXPECT_EQ(ack.body.ack_content(), c.content);
    EXPECT_TRUE(ack.body.contents().empty());
    expectAddressedTo(ack.meta, message->conversationId(),
                      c.groupDomain ? configManager->groupDomain() : configManager->chatDomain(),
                      c.resource);
    EXPECT_FALSE(ack.meta.has_from());
    // Polled, as the frame may be recorded before the flag reaches the database.
    ASSERT_TRUE(eventually([&] {
      const auto stored = storedMessage(message->msgId());
      return stored && stored->isReadAcked();
    }));
    EXPECT_TRUE(message->isReadAcked());
  }
}

// --- The refusals ---

struct RefusalCase {
  const char* name;
  std::function<std::shared_ptr<QVMessage>()> message;
  QVChatManager::AckType type;
  const char* logLine;
};

TEST_F(QVChatManagerAckTest, RefusedAcksSendNothingAndLeaveTheFlags) {
  // Each case breaks one condition while the session is still connected. An empty id and a group
  // message without group acks are refused with the same log line.
  const std::vector<RefusalCase> cases = {
      {"the user's own message",
       [] {
         auto message = QVMessage::createSendMessage(
             kUser, "bob", std::make_shared<QVTextMessageBody>("mine"), QVMessage::CHAT);
         // With an id in place, the refusal can only come from the message's direction.
         message->setMsgId("1101");
         return message;
       },
       QVChatManager::READ_ACK, "not received message"},
      {"read already",
       [this] {
         auto message = received("1102");
         message->setIsReadAcked(true);
         return message;
       },
       QVChatManager::READ_ACK, "already acked message"},
      {"delivered already",
       [this] {
         auto message = received("1103");
         // The flag that blocks is the one matching the type: delivered for DELIVERY_ACK here,
         // read for READ_ACK in the case above.
         message->setIsDeliverAcked(true);
         return message;
       },
       QVChatManager::DELIVERY_ACK, "already acked message"},
      {"group message without group acks",
       [this] { return received("1104", "bob", "g1", QVMessage::GROUP_CHAT); },
       QVChatManager::READ_ACK, "not single chat or group ack not enabled"},
      {"no id", [this] { return received(""); }, QVChatManager::READ_ACK,
       "not single chat or group ack not enabled"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = c.message();
    // Kept for comparison rather than expecting false, since the "read already" case starts with
    // the flag on.
    const bool readAcked = message->isReadAcked();
    const size_t before = uploads();
    EXPECT_FALSE(chat->sendMessageAck(message, c.type, false, ""));
    EXPECT_TRUE(log.contains(c.logLine));
    EXPECT_EQ(message->isReadAcked(), readAcked);
    EXPECT_EQ(uploads(), before);
  }

  // Comes after the table, whose cases would otherwise meet a missing connection as well as their
  // own fault.
  session->disconnect();
  ASSERT_TRUE(eventually([&] { return !session->isConnected(); }));
  const auto message = received("1105");
  EXPECT_FALSE(chat->sendMessageAck(message, QVChatManager::DELIVERY_ACK, false, ""));
  EXPECT_TRUE(log.contains("not connected"));
  EXPECT_FALSE(message->isDeliverAcked());
  // Returns no result, so the log has to tell when the attempt has run: the direct call above
  // logged the first "not connected", this one adds the second. Reading the flag before that would
  // prove nothing.
  chat->sendReadAckForMessage(message);
  // The queued attempt is refused likewise: the flag stays off.
  ASSERT_TRUE(eventually([&] { return log.count("not connected") >= 2; }));
  EXPECT_FALSE(message->isReadAcked());
}

TEST_F(QVChatManagerAckTest, ADeliveryAckMarksTheMessageBeforeItGoes) {
  const auto message = received("1201");
  EXPECT_TRUE(chat->sendMessageAck(message, QVChatManager::DELIVERY_ACK, false, ""));
  // Read as soon as the call returns, without waiting for the frame, unlike the read flag, which
  // is polled for in the frame test.
  EXPECT_TRUE(message->isDeliverAcked());
  EXPECT_FALSE(message->isReadAcked());
  const std::vector<SentMeta> acks = waitForSent(pb::MessageBody::DELIVER_ACK, 1);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].body.ack_message_id(), 1201u);
}

// --- The conversation acknowledgement ---

TEST_F(QVChatManagerAckTest, AConversationAckNamesTheNewestMessageFromOthersElseTheNewest) {
  // In bob's conversation the user's own 1302 at 2000 is newer, yet 1301 at 1000 must be named, as
  // it is from someone else. Dave's holds only the user's own 1303, so that one is named.
  storeAt(received("1301"), 1000);
  auto mine = QVMessage::createSendMessage(kUser, "bob",
                                           std::make_shared<QVTextMessageBody>("mine"),
                                           QVMessage::CHAT);
  mine->setMsgId("1302");
  storeAt(mine, 2000);
  auto onlyMine = QVMessage::createSendMessage(kUser, "dave",
                                               std::make_shared<QVTextMessageBody>("mine"),
                                               QVMessage::CHAT);
  onlyMine->setMsgId("1303");
  storeAt(onlyMine, 3000);

  QVError error;
  chat->sendReadAckForConversation("bob", error);
  chat->sendReadAckForConversation("dave", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  const std::vector<SentMeta> acks = waitForSent(pb::MessageBody::CHANNEL_ACK, 2);
  ASSERT_EQ(acks.size(), 2u);
  // The slow queue has two threads: the two may go out in either order.
  std::map<std::string, SentMeta> byConversation;
  for (const SentMeta& ack : acks) byConversation[ack.body.to().name()] = ack;
  // Asserted before the lookups, because operator[] on a map would quietly add an empty entry for
  // a missing name.
  ASSERT_EQ(byConversation.count("bob"), 1u);
  ASSERT_EQ(byConversation.count("dave"), 1u);
  EXPECT_EQ(byConversation["bob"].body.ack_message_id(), 1301u);
  EXPECT_EQ(byConversation["dave"].body.ack_message_id(), 1303u);
  const SentMeta& ack = byConversation["bob"];
  EXPECT_EQ(ack.body.from().SerializeAsString(), wire::jid(kUser).SerializeAsString());
  EXPECT_FALSE(ack.body.has_msg_config());
  EXPECT_FALSE(ack.body.has_ack_content());
  expectAddressedTo(ack.meta, "bob", configManager->chatDomain());
  // Nothing is marked by it.
  EXPECT_EQ(column("1301", "isacked"), 0);
}

TEST_F(QVChatManagerAckTest, AGroupConversationAckGoesToTheGroupDomain) {
  // The call below passes only the id "g1", with no chat type; this stored group message is all
  // that tells it is a group.
  storeAt(received("1401", "bob", "g1", QVMessage::GROUP_CHAT), 1000);
  QVError error;
  chat->sendReadAckForConversation("g1", error);
  const std::vector<SentMeta> acks = waitForSent(pb::MessageBody::CHANNEL_ACK, 1);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].meta.to().domain(), configManager->groupDomain());
}

TEST_F(QVChatManagerAckTest, AConversationAckIsRefusedWithoutAMessageALoginOrAConnection) {
  const size_t before = uploads();
  QVError error;
  // Still logged in and connected, so the missing message is the only ground for refusal.
  chat->sendReadAckForConversation("erin", error);
  EXPECT_EQ(error.mErrorCode, QVError::MESSAGE_INVALID);

  // Gives bob's conversation a message to name, so the next refusal is due to the connection and
  // not to an empty conversation.
  storeAt(received("1501"), 1000);
  session->disconnect();
  ASSERT_TRUE(eventually([&] { return !session->isConnected(); }));
  // A fresh error for each step, so a code from the step before cannot pass for this one's.
  QVError disconnected;
  chat->sendReadAckForConversation("bob", disconnected);
  EXPECT_EQ(disconnected.mErrorCode, QVError::SERVER_NOT_REACHABLE);

  session->logout();
  // The connection is gone as well by now, so USER_NOT_LOGGED_IN shows that the missing login
  // takes precedence over it.
  QVError loggedOut;
  chat->sendReadAckForConversation("bob", loggedOut);
  EXPECT_EQ(loggedOut.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  // One count covers all three refusals.
  EXPECT_EQ(uploads(), before);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
