// The message record: ids, the two factories, defaults and typed attributes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QVMessage.h"
#include "QVMessagePrivate.h"
#include "QVTextMessageBody.h"

namespace quorvex {
namespace {

// Stored in the database and handed to script: the numbers must not move.
static_assert(QVMessage::CHAT == 0 && QVMessage::GROUP_CHAT == 1 && QVMessage::CHAT_ROOM == 2,
              "chat types");
static_assert(QVMessage::SEND == 0 && QVMessage::RECEIVE == 1, "directions");
static_assert(QVMessage::NEW == 0 && QVMessage::DELIVERING == 1 && QVMessage::SUCCESS == 2 &&
                  QVMessage::FAIL == 3,
              "statuses");

// The empty check comes first because text[0] is read next. "0" itself is refused, as are signs
// and spaces, so an accepted id of 17 digits comes back as the same text after a trip through a
// 64-bit integer.
bool isDecimalWithoutLeadingZero(const std::string& text) {
  return !text.empty() && text[0] != '0' &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// The loop asks for ids faster than a clock of coarse resolution advances, so a bare time stamp
// would repeat.
TEST(QVMessageTest, IdsMadeInATightLoopAreDistinctSeventeenDigitDecimals) {
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = QVMessagePrivate::generateMessageId();
    EXPECT_EQ(17u, id.size()) << id;
    EXPECT_TRUE(isDecimalWithoutLeadingZero(id)) << id;
    ids.insert(id);
  }
  // The set swallows a repeated id, so one duplicate would leave 999.
  EXPECT_EQ(1000u, ids.size());
}

// The constructor without an id generates one, while the other keeps what it is given, even an
// empty string. createReceiveMessage differs: there an empty id asks for a generated one.
TEST(QVMessageTest, ConstructorsGiveANewRecord) {
  QVMessage generated(QVMessage::GROUP_CHAT);
  QVMessage given("", QVMessage::CHAT_ROOM);
  EXPECT_TRUE(isDecimalWithoutLeadingZero(generated.msgId()));
  EXPECT_EQ("", given.msgId());
  for (const QVMessage* message : {&generated, &given}) {
    EXPECT_EQ(QVMessage::NEW, message->status());
    // The time itself cannot be predicted, so the two stamps are only compared with each other.
    EXPECT_EQ(message->timestamp(), message->localTime());
    EXPECT_FALSE(message->isRead() || message->isListened() || message->isReadAcked() ||
                 message->isDeliverAcked() || message->isNeedGroupAck());
    EXPECT_EQ(0, message->groupAckCount());
    EXPECT_TRUE(message->bodies().empty());
    EXPECT_TRUE(message->ext().empty());
    EXPECT_EQ(nullptr, message->callback());
    EXPECT_EQ(0.0f, message->getProgress());
  }
  EXPECT_EQ(QVMessage::GROUP_CHAT, generated.chatType());
  EXPECT_EQ(QVMessage::CHAT_ROOM, given.chatType());
}

// A null body is accepted and gives a message without bodies. The conversation is named after the
// other side: the receiver "bob" here, the sender for a received message.
TEST(QVMessageTest, SendMessageIsReadAndFiledUnderItsReceiver) {
  auto message = QVMessage::createSendMessage("alice", "bob", nullptr, QVMessage::CHAT);
  EXPECT_TRUE(message->bodies().empty());
  EXPECT_EQ(QVMessage::NEW, message->status());
  EXPECT_TRUE(message->isRead());
  EXPECT_EQ("bob", message->conversationId());
  EXPECT_EQ(QVMessage::SEND, message->msgDirection());
  EXPECT_EQ("alice", message->from());
  EXPECT_EQ("bob", message->to());
  EXPECT_TRUE(isDecimalWithoutLeadingZero(message->msgId()));
}

// The given id "m1" is kept although it does not have the form of a generated one. The
// conversation is the sender's even though the chat type is GROUP_CHAT.
TEST(QVMessageTest, ReceiveMessageKeepsAGivenIdAndMakesOneOtherwise) {
  auto body = std::make_shared<QVTextMessageBody>("hi");
  auto generated = QVMessage::createReceiveMessage("alice", "bob", body, QVMessage::GROUP_CHAT, "");
  auto given = QVMessage::createReceiveMessage("alice", "bob", body, QVMessage::GROUP_CHAT, "m1");
  EXPECT_EQ(17u, generated->msgId().size());
  EXPECT_EQ("m1", given->msgId());
  for (const auto& message : {generated, given}) {
    EXPECT_EQ(QVMessage::SUCCESS, message->status());
    EXPECT_EQ("alice", message->conversationId());
    EXPECT_EQ(QVMessage::RECEIVE, message->msgDirection());
    EXPECT_FALSE(message->isRead());
    ASSERT_EQ(1u, message->bodies().size());
    // This compares pointers: both messages hold the very body passed in, not a copy, so a change
    // to it shows in both.
    EXPECT_EQ(body, message->bodies()[0]);
  }
}

// A null body is dropped silently, so two adds leave one body and code that walks bodies() meets
// no null from here.
TEST(QVMessageTest, NullBodyIsNotAdded) {
  QVMessage message(QVMessage::CHAT);
  message.addBody(nullptr);
  message.addBody(std::make_shared<QVTextMessageBody>("a"));
  EXPECT_EQ(1u, message.bodies().size());
  message.clearBodies();
  EXPECT_TRUE(message.bodies().empty());
}

TEST(QVMessageTest, MissingAttributeLeavesTheOutputAlone) {
  QVMessage message(QVMessage::CHAT);
  // A value other than 0, so that resetting the output on a miss would be noticed.
  int out = 41;
  EXPECT_FALSE(message.getAttribute("absent", out));
  EXPECT_EQ(41, out);
}

// Conversion happens on reading and leaves the stored value as it was: "12" reads as the int 12
// but is still a string afterwards. A bool reads as "1", not "true".
TEST(QVMessageTest, AttributesConvertToTheTypeAskedFor) {
  QVMessage message(QVMessage::CHAT);
  message.setAttribute("number", "12");
  message.setAttribute("flag", true);
  int number = 0;
  std::string flag;
  EXPECT_TRUE(message.getAttribute("number", number));
  EXPECT_EQ(12, number);
  EXPECT_TRUE(message.getAttribute("flag", flag));
  EXPECT_EQ("1", flag);
  EXPECT_TRUE(message.ext().at("number")->is<std::string>());
}

// The copied map still points to the old value objects, so setting a key has to put a new object
// in place; changing the old one would turn the 7 in the earlier copy into "seven".
TEST(QVMessageTest, SettingAnAttributeAgainChangesItsTypeButNotAnEarlierCopy) {
  QVMessage message(QVMessage::CHAT);
  message.setAttribute("key", 7);
  const QVMessage::Attributes before = message.ext();
  message.setAttribute("key", std::string("seven"));

  std::string now;
  EXPECT_TRUE(message.getAttribute("key", now));
  EXPECT_EQ("seven", now);
  EXPECT_TRUE(message.ext().at("key")->is<std::string>());
  EXPECT_TRUE(before.at("key")->is<int>());
  EXPECT_EQ(7, before.at("key")->value<int>());
}

// Removing an absent key does nothing, so both attributes are still there.
TEST(QVMessageTest, RemovingAndClearingAttributes) {
  QVMessage message(QVMessage::CHAT);
  message.setAttribute("a", 1);
  message.setAttribute("b", QVJsonString("{}"));
  message.removeAttribute("absent");
  EXPECT_EQ(2u, message.ext().size());
  message.removeAttribute("a");
  EXPECT_EQ(1u, message.ext().count("b"));
  message.clearAttributes();
  EXPECT_TRUE(message.ext().empty());
}

}  // namespace
}  // namespace quorvex
