// Read flags, read acknowledgements, group read-ack counts, counts and the newest message of a
// conversation, in the table (read through the SQLite C API) and on the live objects.
#include <gtest/gtest.h>

#include "MessageStoreFixture.h"
#include "QVChatConfigs.h"
#include "QVCmdMessageBody.h"
#include "QVConfigManager.h"
#include "QVImageMessageBody.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {
namespace {

// Drives the message store's bookkeeping calls and compares two views of their effect: the stored
// row and the message object that the test still holds. Where a later call has to reach that
// object, the message is inserted with a last argument of true, which keeps it live in the store.
// The two views may differ on purpose, because some calls write the row alone and a hand-written
// UPDATE changes the row behind the store's back. Where a value has to come from the row, the test
// drops its pointer first, so that loading builds the object anew.
class QVDatabaseReadAckTest : public test::MessageStoreFixture {
 protected:
  // The row's (isread, isacked).
  std::pair<std::string, std::string> rowFlags(const std::string& id) {
    // Both flags come back as column text, so callers compare them with "0" and "1" and not with
    // booleans.
    return {column(id, "isread"), column(id, "isacked")};
  }
};

std::shared_ptr<QVMessageBody> textBody() { return std::make_shared<QVTextMessageBody>("hi"); }
// A null body is a case of its own: the restricted form has to mark such a message just as it
// marks a text.
std::shared_ptr<QVMessageBody> noBody() { return nullptr; }
std::shared_ptr<QVMessageBody> imageBody() { return std::make_shared<QVImageMessageBody>(); }
std::shared_ptr<QVMessageBody> voiceBody() { return std::make_shared<QVVoiceMessageBody>(); }
std::shared_ptr<QVMessageBody> commandBody() {
  return std::make_shared<QVCmdMessageBody>("typing");
}

// One message and what is expected of it under both forms of the call. Direction and body decide
// the outcome; the name doubles as the message id, so it has to be unique in the table.
struct ReadAckCase {
  const char* name;
  QVMessage::QVMessageDirection direction;
  // A factory and not a ready body: the table is walked twice, and with a function each pass gives
  // its messages bodies of their own.
  std::shared_ptr<QVMessageBody> (*body)();
  bool ackedWithLimit;     // marked by the restricted form
  bool ackedWithoutLimit;  // marked by the plain form
};

// Voice and command are the rows where the two forms part: the restricted form leaves them alone
// and the plain form marks them. The received text stays unmarked in both, which shows that
// direction is checked even without the restriction.
const ReadAckCase kReadAckCases[] = {
    {"sent text", QVMessage::SEND, textBody, true, true},
    {"sent without bodies", QVMessage::SEND, noBody, true, true},
    {"sent image", QVMessage::SEND, imageBody, true, true},
    {"sent voice", QVMessage::SEND, voiceBody, false, true},
    {"sent command", QVMessage::SEND, commandBody, false, true},
    {"received text", QVMessage::RECEIVE, textBody, false, false},
};

TEST_F(QVDatabaseReadAckTest, SentMessagesOfTheAckedKindsAreMarkedInRowAndObject) {
  for (const bool limitKinds : {true, false}) {
    std::vector<std::shared_ptr<QVMessage>> live;
    for (const ReadAckCase& c : kReadAckCases) {
      // The suffix gives the two passes different ids, for example "sent text limited" and then
      // "sent text", so a failure message also tells which pass it came from.
      live.push_back(message(std::string(c.name) + (limitKinds ? " limited" : ""), "bob",
                             c.direction, c.body()));
    }
    ASSERT_TRUE(database->insertMessages(live, true));
    // A sent text would qualify by direction and kind, so only its conversation can keep it
    // unmarked.
    auto other = text(std::string("other conversation") + (limitKinds ? " limited" : ""),
                      "carol", QVMessage::SEND);
    ASSERT_TRUE(database->insertMessage(other, true));

    ASSERT_TRUE(database->markConversationAllSendMessagesAsReadAck("bob", true, limitKinds));
    for (size_t i = 0; i < live.size(); ++i) {
      // live was filled in table order, so the same index finds the message and its expectations.
      const ReadAckCase& c = kReadAckCases[i];
      const bool acked = limitKinds ? c.ackedWithLimit : c.ackedWithoutLimit;
      const std::string flag = acked ? "1" : "0";
      const std::string id = live[i]->msgId();
      // Both columns must move together: a read acknowledgement also sets isread, and an unmarked
      // message keeps 0 in both.
      EXPECT_EQ(std::make_pair(flag, flag), rowFlags(id)) << id;
      EXPECT_EQ(acked, live[i]->isRead()) << id;
      EXPECT_EQ(acked, live[i]->isReadAcked()) << id;
    }
    EXPECT_FALSE(other->isReadAcked());
    EXPECT_EQ(std::make_pair(std::string("0"), std::string("0")), rowFlags(other->msgId()));
    // Empties Bob's conversation so that the second pass sees just its own six messages.
    ASSERT_TRUE(database->clearAllConversationMessages("bob"));
  }
}

TEST_F(QVDatabaseReadAckTest, ReadAcksCanBeTakenBack) {
  auto sent = text("m1", "bob", QVMessage::SEND);
  ASSERT_TRUE(database->insertMessage(sent, true));
  ASSERT_TRUE(database->markConversationAllSendMessagesAsReadAck("bob", true, false));
  // Passing false undoes both flags, not the acknowledgement alone: isread goes back to 0 in the
  // row and on the object as well.
  ASSERT_TRUE(database->markConversationAllSendMessagesAsReadAck("bob", false, false));
  EXPECT_EQ(std::make_pair(std::string("0"), std::string("0")), rowFlags("m1"));
  EXPECT_FALSE(sent->isReadAcked());
  EXPECT_FALSE(sent->isRead());
}

TEST_F(QVDatabaseReadAckTest, MarkingAConversationReadReachesRowsAndLiveObjects) {
  auto unread = text("unread", "bob");
  auto alreadyRead = text("read", "bob");
  alreadyRead->setIsRead(true);
  auto other = text("other", "carol");
  ASSERT_TRUE(database->insertMessages({unread, alreadyRead, other}, true));
  // A live object that disagrees with its row is set all the same.
  file().exec("UPDATE message SET isread = 1 WHERE msgid = 'unread'");

  // The row of "unread" already holds 1 here while its object still says unread. The object must
  // be set even though its row needs no change, so the update cannot be limited to objects whose
  // rows changed.
  EXPECT_TRUE(database->markConversationAllMessagesAsRead("bob", true));
  EXPECT_TRUE(unread->isRead());
  EXPECT_FALSE(other->isRead());
  EXPECT_EQ("1", column("unread", "isread"));
  EXPECT_EQ("0", column("other", "isread"));
  EXPECT_EQ(0, database->conversationUnreadMessagesCount("bob"));

  // The way back clears the message that was read from the start too, so both of Bob's messages
  // count as unread, while Carol's count stays at 1.
  EXPECT_TRUE(database->markConversationAllMessagesAsRead("bob", false));
  EXPECT_FALSE(alreadyRead->isRead());
  EXPECT_EQ(2, database->conversationUnreadMessagesCount("bob"));
  EXPECT_EQ(2, database->conversationMessagesCount("bob"));
  EXPECT_EQ(1, database->conversationUnreadMessagesCount("carol"));
}

TEST_F(QVDatabaseReadAckTest, MarkingOneMessageReadChangesOnlyItsRow) {
  auto live = text("m1", "bob");
  ASSERT_TRUE(database->insertMessage(live, true));
  EXPECT_TRUE(database->markMessageAsRead("m1", true));
  EXPECT_EQ("1", column("m1", "isread"));
  // Unlike the call for a whole conversation, this one leaves the live object as it was; code that
  // holds the message has to set its own flag.
  EXPECT_FALSE(live->isRead());
  // An id without a row still counts as success, since nothing failed; an empty id is refused. The
  // result therefore does not tell whether a row was changed.
  EXPECT_TRUE(database->markMessageAsRead("absent", true));
  EXPECT_FALSE(database->markMessageAsRead("", true));
}

// The table keeps the full number, while the object holds a short and is clamped to -32768..32767.
// With replace false the count is added to the stored number: 5 and then 3 gives 8, and 40000
// twice gives 80000. Adding to the clamped live value would give 72767 instead.
TEST_F(QVDatabaseReadAckTest, GroupAckCountsAreStoredWholeAndShownSaturated) {
  struct Case {
    int count;
    bool replace;
    long long stored;
    short live;
  };
  // One message, in order: each line starts from what the one before stored.
  const Case cases[] = {
      {5, true, 5, 5},
      {3, false, 8, 8},
      {40000, true, 40000, 32767},
      {40000, false, 80000, 32767},
      {-40000, true, -40000, -32768},
      {2, true, 2, 2},
  };
  auto group = text("g1", "team");
  group->setChatType(QVMessage::GROUP_CHAT);
  group->setIsNeedGroupAck(true);
  ASSERT_TRUE(database->insertMessage(group, true));
  for (const Case& c : cases) {
    ASSERT_TRUE(database->updateGroupReadAckCount(group, c.count, c.replace));
    EXPECT_EQ(c.stored, file().queryInt("SELECT groupackcount FROM group_acks WHERE msgid = 'g1'"))
        << c.count;
    EXPECT_EQ(c.live, group->groupAckCount()) << c.count;
  }
  // Stores a number beyond the short range again, since the last case left 2, so that loading has
  // something to clamp.
  ASSERT_TRUE(database->updateGroupReadAckCount(group, 40000, true));
  // Lets go of the live object; otherwise the load could return it with the count it already has,
  // and reading from the table would go untested.
  group.reset();
  const auto loaded = database->loadMessage("g1");
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(32767, loaded->groupAckCount());
  // The seven updates share one row per message id, whether they replaced or added.
  EXPECT_EQ(1, file().queryInt("SELECT count(*) FROM group_acks"));
}

TEST_F(QVDatabaseReadAckTest, OnlyMessagesAskingForGroupAcksLoadTheirCount) {
  for (const bool asks : {true, false}) {
    const std::string id = asks ? "asks" : "does not ask";
    auto group = text(id, "team");
    group->setIsNeedGroupAck(asks);
    ASSERT_TRUE(database->insertMessage(group, true));
    // The count is written whether or not the message asks for acknowledgements. The flag matters
    // on loading: without it the stored 7 is passed over and the object shows 0.
    ASSERT_TRUE(database->updateGroupReadAckCount(group, 7, true));
    group.reset();
    const auto loaded = database->loadMessage(id);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(asks ? 7 : 0, loaded->groupAckCount()) << id;
  }
  EXPECT_FALSE(database->updateGroupReadAckCount(nullptr, 1, true));
}

TEST_F(QVDatabaseReadAckTest, EqualServerTimesPickTheLaterRowAndTheSettingPicksTheClock) {
  // (id, server time, local time) in insertion order.
  ASSERT_TRUE(database->insertMessages({text("late local", "bob", QVMessage::RECEIVE, 100, 300),
                                        text("first at 200", "bob", QVMessage::RECEIVE, 200, 100),
                                        text("second at 200", "bob", QVMessage::RECEIVE, 200, 200)},
                                       false));
  // Without any configuration, server time.
  ASSERT_NE(nullptr, database->conversationLatestMessage("bob"));
  // Two rows share server time 200, and the one inserted later wins. "late local" has the newest
  // local time, 300, but the oldest server time, 100, so it shows which clock is in use.
  EXPECT_EQ("second at 200", database->conversationLatestMessage("bob")->msgId());

  auto configs = std::make_shared<QVChatConfigs>(dir.path(), dir.path(), "org#app", 0);
  auto configManager = std::make_shared<QVConfigManager>(nullptr, pathUtil);
  configManager->updateChatConfigs(configs);
  database->setConfigManager(configManager);
  EXPECT_EQ("second at 200", database->conversationLatestMessage("bob")->msgId());
  // The store already holds the config manager, and the change is made on the shared configs
  // object. The next query must follow it, so the setting may not be copied when the manager is
  // set.
  configs->setSortMessageByServerTime(false);
  EXPECT_EQ("late local", database->conversationLatestMessage("bob")->msgId());
  EXPECT_EQ("late local", database->conversationLatestMessageFromOthers("bob")->msgId());
  configs->setSortMessageByServerTime(true);
  EXPECT_EQ("second at 200", database->conversationLatestMessage("bob")->msgId());

  // Equal local times as well: the later row.
  ASSERT_TRUE(database->insertMessage(text("also 300", "bob", QVMessage::RECEIVE, 50, 300),
                                      false));
  // "also 300" ties with "late local" on local time 300 and has the lowest server time, 50, so it
  // can win only by local time and then by insertion order.
  configs->setSortMessageByServerTime(false);
  EXPECT_EQ("also 300", database->conversationLatestMessage("bob")->msgId());
}

TEST_F(QVDatabaseReadAckTest, TheLatestMessageIsTheLiveObject) {
  auto live = text("m1", "bob");
  ASSERT_TRUE(database->insertMessage(live, true));
  file().exec("UPDATE message SET isread = 1");
  // Compares pointers, not ids: the store must hand out the object that is already alive. It is
  // also not refreshed from the row, which is why isRead stays false after the UPDATE.
  EXPECT_EQ(live, database->conversationLatestMessage("bob"));
  EXPECT_FALSE(live->isRead());
  EXPECT_EQ(nullptr, database->conversationLatestMessage("nobody"));
  EXPECT_EQ(nullptr, database->conversationLatestMessage(""));
}

TEST_F(QVDatabaseReadAckTest, FromOthersMatchesTheUserNameLiterally) {
  // A user whose name holds a LIKE wildcard, and a member whose name it would match.
  user = "a_b";
  // Opens the store again under the new name, as the user's name is what separates own messages
  // from those of others.
  ASSERT_TRUE(database->open(user, "device", false));
  auto fromOther = text("from axb", "team", QVMessage::RECEIVE, 100, 100);
  fromOther->setFrom("axb");
  auto own = text("own", "team", QVMessage::SEND, 200, 200);
  ASSERT_TRUE(database->insertMessages({fromOther, own}, true));

  EXPECT_EQ(own, database->conversationLatestMessage("team"));
  // In a LIKE pattern "_" stands for any one character, so "a_b" would also match "axb". The
  // message from axb would then pass for an own one and nothing would be found.
  EXPECT_EQ(fromOther, database->conversationLatestMessageFromOthers("team"));
}

TEST_F(QVDatabaseReadAckTest, AConversationOfOwnMessagesHasNoneFromOthers) {
  ASSERT_TRUE(database->insertMessages({text("m1", "bob", QVMessage::SEND, 1, 1),
                                        text("m2", "bob", QVMessage::SEND, 2, 2)},
                                       true));
  // Finding none must give null and not fall back to the newest own message, which the plain call
  // still returns.
  EXPECT_EQ(nullptr, database->conversationLatestMessageFromOthers("bob"));
  EXPECT_EQ("m2", database->conversationLatestMessage("bob")->msgId());
}

// Once closed, the calls fail or answer 0 or null, and the held object keeps its state. The row
// count at the end shows that the refused clear left the stored row in place.
TEST_F(QVDatabaseReadAckTest, AClosedStoreAnswersEveryBookkeepingOperationEmpty) {
  auto held = text("m1", "bob");
  ASSERT_TRUE(database->insertMessage(held, true));
  database->close();
  EXPECT_FALSE(database->markMessageAsRead("m1", true));
  EXPECT_FALSE(database->markConversationAllMessagesAsRead("bob", true));
  EXPECT_FALSE(database->markConversationAllSendMessagesAsReadAck("bob", true, true));
  EXPECT_FALSE(database->updateGroupReadAckCount(held, 1, true));
  EXPECT_FALSE(database->clearAllConversationMessages("bob"));
  EXPECT_EQ(0, database->conversationUnreadMessagesCount("bob"));
  EXPECT_EQ(0, database->conversationMessagesCount("bob"));
  EXPECT_EQ(nullptr, database->conversationLatestMessage("bob"));
  EXPECT_EQ(nullptr, database->conversationLatestMessageFromOthers("bob"));
  EXPECT_FALSE(held->isRead());
  EXPECT_EQ(1, rowCount());
}

}  // namespace
}  // namespace quorvex
