// The row of a sent message at the end of its send (storeSentMessage) against what happened
// to the message on its way: its conversation's queued insert, the answer's rename in memory,
// and the application's removal in between.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "MessageStoreFixture.h"
#include "QVDatabase.h"
#include "QVMessage.h"

namespace quorvex {
namespace test {
namespace {

using SentRow = QVDatabase::SentRow;

class QVDatabaseSentRowTest : public MessageStoreFixture {};

// What may happen to a sent message before its sender's commit, in the order of a case.
enum Step {
  kQueued,        // its conversation notes the insert it queues
  kInserted,      // that insert runs and is written
  kInsertFailed,  // that insert's transaction fails
  kAnswered,      // the answer renames the live message (not its row) to kServerId
  kRemovedByOldId,
  kRemovedByNewId,
  kCleared,  // its conversation's messages are removed
};

constexpr const char* kServerId = "7001";

struct Sent {
  QVDatabase& database;
  std::shared_ptr<QVMessage> message;
  std::string queuedId;
  // The note of its queued insert.
  unsigned long long note = 0;

  void run(Step step) {
    switch (step) {
      case kQueued:
        note = database.noteQueuedInsert(message);
        break;
      case kInserted:
        EXPECT_TRUE(database.insertQueuedMessage(message, queuedId, note));
        database.settleQueuedInsert(queuedId, note, false);
        break;
      case kInsertFailed:
        database.settleQueuedInsert(queuedId, note, true);
        break;
      case kAnswered:
        message->setMsgId(kServerId);
        database.renameLiveMessage(queuedId, kServerId);
        break;
      case kRemovedByOldId:
        EXPECT_TRUE(database.removeMessage(queuedId));
        break;
      case kRemovedByNewId:
        EXPECT_TRUE(database.removeMessage(kServerId));
        break;
      case kCleared:
        EXPECT_TRUE(database.clearAllConversationMessages("bob"));
        break;
    }
  }
};

TEST_F(QVDatabaseSentRowTest, TheSendersCommitAddsOnlyWhatIsStillOnItsWay) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    SentRow expected;
  } cases[] = {
      {"insert still queued", {kQueued}, SentRow::Stored},
      {"insert written", {kQueued, kInserted}, SentRow::Stored},
      {"answered, insert still queued", {kQueued, kAnswered}, SentRow::Stored},
      {"answered after the insert", {kQueued, kInserted, kAnswered}, SentRow::Stored},
      // A failed insert leaves the row to the sender.
      {"insert failed", {kQueued, kInsertFailed}, SentRow::Stored},
      {"removed while queued", {kQueued, kRemovedByOldId}, SentRow::Removed},
      {"removed after the insert", {kQueued, kInserted, kRemovedByOldId}, SentRow::Removed},
      {"removed by its new id before its row was renamed",
       {kQueued, kInserted, kAnswered, kRemovedByNewId},
       SentRow::Removed},
      {"removed by its new id while queued",
       {kQueued, kAnswered, kRemovedByNewId},
       SentRow::Removed},
      {"removed by its old id once answered",
       {kQueued, kAnswered, kRemovedByOldId},
       SentRow::Removed},
      {"conversation cleared while queued", {kQueued, kCleared}, SentRow::Removed},
      {"never queued, no row", {}, SentRow::Removed},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(database->clearAllConversationMessages("bob"));
    const std::string queuedId = std::to_string(6000 + ++n);
    Sent sent{*database, text(queuedId, "bob", QVMessage::SEND), queuedId};
    for (const Step step : c.steps) sent.run(step);
    sent.message->setStatus(QVMessage::SUCCESS);
    EXPECT_EQ(database->storeSentMessage(sent.message, queuedId, Durability::Durable), c.expected);
    // The queued insert, when it runs only now, adds nothing either way.
    EXPECT_TRUE(database->insertQueuedMessage(sent.message, queuedId, sent.note));
    const bool stored = c.expected == SentRow::Stored;
    EXPECT_EQ(rowCount(), stored ? 1 : 0);
    if (stored) {
      EXPECT_EQ(rowCount("msgid = '" + sent.message->msgId() + "' AND status = 2"), 1);
    }
  }
}

// The message whose insert is queued answers for its id, also once the answer renamed it,
// until the insert is written or the message removed.
TEST_F(QVDatabaseSentRowTest, AQueuedMessageIsFoundByEitherIdUntilItsInsertIsWritten) {
  Sent sent{*database, text("6101", "bob", QVMessage::SEND), "6101"};
  EXPECT_EQ(database->queuedMessage("6101"), nullptr);
  sent.run(kQueued);
  EXPECT_EQ(database->loadMessage("6101"), nullptr);
  EXPECT_EQ(database->queuedMessage("6101"), sent.message);
  sent.run(kAnswered);
  EXPECT_EQ(database->queuedMessage(kServerId), sent.message);
  sent.run(kInserted);
  EXPECT_EQ(database->queuedMessage("6101"), nullptr);
  EXPECT_EQ(database->queuedMessage(kServerId), nullptr);

  Sent removed{*database, text("6102", "bob", QVMessage::SEND), "6102"};
  removed.run(kQueued);
  removed.run(kRemovedByOldId);
  EXPECT_EQ(database->queuedMessage("6102"), nullptr);
}

// An id noted again after a removal is on its way on the later note alone: the earlier
// insert's turn writes nothing and settles nothing of it.
TEST_F(QVDatabaseSentRowTest, AnIdNotedAgainIsWrittenAndSettledByItsOwnNote) {
  Sent first{*database, text("6201", "bob"), "6201"};
  first.run(kQueued);
  first.run(kRemovedByOldId);
  Sent again{*database, text("6201", "bob"), "6201"};
  again.run(kQueued);
  EXPECT_NE(first.note, again.note);

  first.run(kInserted);
  EXPECT_EQ(0, rowCount());
  EXPECT_EQ(again.message, database->queuedMessage("6201"));
  again.run(kInserted);
  EXPECT_EQ(1, rowCount("msgid = '6201'"));
  EXPECT_EQ(again.message, database->loadMessage("6201"));
  EXPECT_EQ(nullptr, database->queuedMessage("6201"));
}

// A message whose row exists, inserted again behind a queued clear of its conversation: the
// clear will delete that row, so the sender's commit waits for the insert that follows the
// clear, and then writes the success over the row that insert made.
TEST_F(QVDatabaseSentRowTest, ARowAQueuedClearWillDeleteIsNotTheSendersRow) {
  Sent sent{*database, text("6401", "bob", QVMessage::SEND), "6401"};
  sent.run(kQueued);
  sent.run(kInserted);
  const unsigned long long clearMark = database->onTheirWayMark();
  sent.note = database->noteQueuedInsert(sent.message, true);
  sent.message->setStatus(QVMessage::SUCCESS);
  EXPECT_EQ(database->storeSentMessage(sent.message, "6401", Durability::Durable),
            SentRow::Queued);

  ASSERT_TRUE(database->clearAllConversationMessages("bob", clearMark));
  sent.run(kInserted);
  EXPECT_EQ(database->storeSentMessage(sent.message, "6401", Durability::Durable),
            SentRow::Stored);
  EXPECT_EQ(rowCount("msgid = '6401' AND status = 2"), 1);
}

// A send answered across a logout writes nothing into the file opened since, not even over
// a row of the message's id that file holds (its next user received the message too).
TEST_F(QVDatabaseSentRowTest, TheSendersCommitOfAnEarlierLoginWritesNothing) {
  const unsigned long long earlier = database->session();
  database->close();
  ASSERT_TRUE(database->open(user, "device", false));
  ASSERT_TRUE(database->insertMessage(text(kServerId, "carol"), false));
  const auto sent = text(kServerId, "bob", QVMessage::SEND);
  sent->setStatus(QVMessage::SUCCESS);
  const std::string received =
      "msgid = '" + std::string(kServerId) + "' AND conversation = 'carol'";
  for (const Durability durability : {Durability::Durable, Durability::Lazy}) {
    test::LogCapture log;
    EXPECT_EQ(database->storeSentMessage(sent, "6301", durability, earlier), SentRow::Failed);
    EXPECT_TRUE(
        log.contains("QVDatabase::storeSentMessage: the write of an earlier login is refused"));
    EXPECT_EQ(rowCount(received), 1);
  }
  // The same commit in the file's own session rewrites that row.
  EXPECT_EQ(database->storeSentMessage(sent, "6301", Durability::Durable, database->session()),
            SentRow::Stored);
  EXPECT_EQ(rowCount(received), 0);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
