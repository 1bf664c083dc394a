// Message rows: what each column holds, inserts, updates, removals, renames and the one live
// object per id. Rows are read and changed beside the store through the SQLite C API.
#include <gtest/gtest.h>

#include <functional>

#include "MessageStoreFixture.h"
#include "QVCmdMessageBody.h"
#include "QVConversation.h"
#include "QVImageMessageBody.h"
#include "QVMessageEncoder.h"
#include "QVVideoMessageBody.h"

namespace quorvex {
namespace {

// Writes messages through the store and compares three views of them: the row as a second
// connection reads it, the object the caller holds, and what the store returns for the id. The
// store remembers live objects by id without keeping them alive, so a test that wants the row read
// drops its object or inserts without caching. Several tests change rows or plant triggers beside
// the store to tell the cached object from the row, or to fail a write half way.
class QVDatabaseMessageRowTest : public test::MessageStoreFixture {};

TEST_F(QVDatabaseMessageRowTest, EveryColumnOfAFullySetMessage) {
  auto image = std::make_shared<QVImageMessageBody>(dir.file("photo.jpg"), dir.file("thumb.jpg"));
  // The server's time comes first and the local time second. They differ (2000 and 1000) so that
  // swapped columns would be noticed.
  auto stored = message("m1", "team", QVMessage::RECEIVE, image, 2000, 1000);
  stored->setChatType(QVMessage::GROUP_CHAT);
  stored->setStatus(QVMessage::SUCCESS);
  stored->setAttribute("priority", 2);
  ASSERT_TRUE(database->insertMessage(stored, true));

  // Columns are compared as text, enums by their stored number: 1 for a received message, 2 for
  // SUCCESS, 1 for a group chat and 1 for an image body. These numbers are in users' files, so
  // renumbering an enum would change the meaning of existing rows.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"msgid", "m1"},
      {"msgtime", "1000"},
      {"msgdirection", "1"},
      {"conversation", "team"},
      {"msgbody", QVMessageEncoder::encodeToJson(*stored, true)},
      {"isread", "0"},
      {"isacked", "0"},
      {"isneedgroupack", "0"},
      {"isdelivered", "0"},
      {"islistened", "0"},
      {"status", "2"},
      {"msgtype", "1"},
      {"bodytype", "1"},
      {"servertime", "2000"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(value, column("m1", name)) << name;
  EXPECT_EQ(1, rowCount());
}

TEST_F(QVDatabaseMessageRowTest, EachFlagHasAColumnOfItsOwn) {
  const std::vector<std::string> flags = {"isread", "isacked", "isneedgroupack", "isdelivered",
                                          "islistened"};
  // Each setter stands at the index of its column in flags. The two lists must be kept in the same
  // order.
  const std::vector<std::function<void(QVMessage&)>> setters = {
      [](QVMessage& m) { m.setIsRead(true); },
      [](QVMessage& m) { m.setIsReadAcked(true); },
      [](QVMessage& m) { m.setIsNeedGroupAck(true); },
      [](QVMessage& m) { m.setIsDeliverAcked(true); },
      [](QVMessage& m) { m.setIsListened(true); },
  };
  for (size_t set = 0; set < flags.size(); ++set) {
    const std::string id = "flag-" + flags[set];
    auto stored = text(id, "bob");
    setters[set](*stored);
    ASSERT_TRUE(database->insertMessage(stored, true));
    // All five columns are read for each flag set, so two flags bound to each other's columns fail
    // here even though each is stored somewhere.
    for (size_t read = 0; read < flags.size(); ++read) {
      EXPECT_EQ(read == set ? "1" : "0", column(id, flags[read])) << flags[set] << " set, "
                                                                  << flags[read] << " read";
    }
  }
}

TEST_F(QVDatabaseMessageRowTest, DeliveringIsStoredAsNewOnInsertAndAsItIsOnUpdate) {
  // The second value is what the insert must leave in the column: DELIVERING becomes 0, the number
  // of NEW, while the other three keep their own.
  const std::vector<std::pair<QVMessage::QVMessageStatus, std::string>> inserted = {
      {QVMessage::NEW, "0"}, {QVMessage::DELIVERING, "0"}, {QVMessage::SUCCESS, "2"},
      {QVMessage::FAIL, "3"}};
  for (const auto& [status, stored] : inserted) {
    const std::string id = "s" + std::to_string(status);
    auto sent = text(id, "bob", QVMessage::SEND);
    sent->setStatus(status);
    ASSERT_TRUE(database->insertMessage(sent, true));
    EXPECT_EQ(stored, column(id, "status")) << "insert of " << status;
    // The same object is written again unchanged. For DELIVERING the column must move from 0 to
    // that status's own number, which works only if the insert changed the row's value and not the
    // object's status.
    ASSERT_TRUE(database->updateMessage(sent));
    EXPECT_EQ(std::to_string(status), column(id, "status")) << "update of " << status;
  }
}

TEST_F(QVDatabaseMessageRowTest, BodyTypeIsTheFirstBodysKindAndTextWithoutBodies) {
  // Without a body the column reads 0, the same number as for text, so bodytype alone does not
  // tell the two apart.
  auto none = message("none", "bob", QVMessage::RECEIVE, nullptr);
  auto videoFirst = message("video", "bob", QVMessage::RECEIVE,
                            std::make_shared<QVVideoMessageBody>(dir.file("v.mp4"), ""));
  // The caption comes second and must not count: the column stays 2 for video, not 0 for text.
  videoFirst->addBody(std::make_shared<QVTextMessageBody>("caption"));
  auto command = message("cmd", "bob", QVMessage::RECEIVE,
                         std::make_shared<QVCmdMessageBody>("typing"));
  ASSERT_TRUE(database->insertMessages({none, videoFirst, command}, true));
  EXPECT_EQ("0", column("none", "bodytype"));
  EXPECT_EQ("2", column("video", "bodytype"));
  EXPECT_EQ("6", column("cmd", "bodytype"));
}

TEST_F(QVDatabaseMessageRowTest, UpdateRewritesEveryColumnButIdAndDirection) {
  auto stored = text("m1", "bob", QVMessage::RECEIVE, 1000, 1000);
  ASSERT_TRUE(database->insertMessage(stored, true));
  // Same id, but a second object with another direction, conversation, times and chat type, while
  // the first is still held and live.
  auto changed = text("m1", "carol", QVMessage::SEND, 3000, 4000);
  changed->setIsRead(true);
  changed->setIsListened(true);
  changed->setChatType(QVMessage::CHAT_ROOM);
  ASSERT_TRUE(database->updateMessage(changed));
  // The new object says SEND, yet the row keeps the 1 of the received message it was inserted as.
  EXPECT_EQ("1", column("m1", "msgdirection"));
  EXPECT_EQ("carol", column("m1", "conversation"));
  EXPECT_EQ("3000", column("m1", "servertime"));
  EXPECT_EQ("4000", column("m1", "msgtime"));
  EXPECT_EQ("1", column("m1", "isread"));
  EXPECT_EQ("1", column("m1", "islistened"));
  EXPECT_EQ("2", column("m1", "msgtype"));
  EXPECT_EQ(QVMessageEncoder::encodeToJson(*changed, true), column("m1", "msgbody"));
  // The object given wins the id, although another one was live.
  EXPECT_EQ(changed, database->loadMessage("m1"));
}

TEST_F(QVDatabaseMessageRowTest, ARowReadsBackIntoEveryField) {
  auto stored = text("m1", "team", QVMessage::SEND, 2000, 1000);
  stored->setChatType(QVMessage::GROUP_CHAT);
  stored->setStatus(QVMessage::FAIL);
  stored->setIsRead(true);
  stored->setIsNeedGroupAck(true);
  stored->setIsListened(true);
  // Inserted without caching. Although the test still holds the object, the load below has to
  // build a new one from the row.
  ASSERT_TRUE(database->insertMessage(stored, false));

  const auto loaded = database->loadMessage("m1");
  ASSERT_NE(nullptr, loaded);
  EXPECT_NE(stored, loaded);
  EXPECT_EQ("m1", loaded->msgId());
  EXPECT_EQ("alice", loaded->from());
  EXPECT_EQ("team", loaded->to());
  EXPECT_EQ("team", loaded->conversationId());
  EXPECT_EQ(QVMessage::SEND, loaded->msgDirection());
  EXPECT_EQ(QVMessage::GROUP_CHAT, loaded->chatType());
  EXPECT_EQ(QVMessage::FAIL, loaded->status());
  EXPECT_EQ(2000, loaded->timestamp());
  EXPECT_EQ(1000, loaded->localTime());
  EXPECT_TRUE(loaded->isRead());
  EXPECT_FALSE(loaded->isReadAcked());
  EXPECT_TRUE(loaded->isNeedGroupAck());
  EXPECT_FALSE(loaded->isDeliverAcked());
  EXPECT_TRUE(loaded->isListened());
  // Comparing the encoded forms covers the bodies, which the checks above do not touch.
  EXPECT_EQ(QVMessageEncoder::encodeToJson(*stored, true),
            QVMessageEncoder::encodeToJson(*loaded, true));
  // Built from its row, it is the live object from now on.
  EXPECT_EQ(loaded, database->loadMessage("m1"));
}

TEST_F(QVDatabaseMessageRowTest, AStoredIdKeepsItsRowAndItsLiveObject) {
  auto first = text("m1", "bob");
  ASSERT_TRUE(database->insertMessage(first, true));
  const std::string body = column("m1", "msgbody");

  auto second = text("m1", "carol", QVMessage::SEND);
  // A taken id is not an error: the call succeeds, but neither the row nor the live object takes
  // anything from the second message.
  EXPECT_TRUE(database->insertMessage(second, true));
  EXPECT_EQ(1, rowCount());
  EXPECT_EQ(body, column("m1", "msgbody"));
  EXPECT_EQ("bob", column("m1", "conversation"));
  EXPECT_EQ(first, database->loadMessage("m1"));

  // Once nobody holds the live object, the next one given is cached, the row still kept.
  first.reset();
  // Dropping the last holder frees the first object, as the cache does not own it. The id is then
  // open to another object, and its row still says what the first insert wrote.
  EXPECT_TRUE(database->insertMessage(second, true));
  EXPECT_EQ(second, database->loadMessage("m1"));
  EXPECT_EQ(body, column("m1", "msgbody"));
}

TEST_F(QVDatabaseMessageRowTest, ALiveIdLoadsAsItsObjectWhateverTheRowSays) {
  auto live = text("m1", "bob");
  ASSERT_TRUE(database->insertMessage(live, true));
  // Changed behind the store's back, so the row and the live object now disagree and the loads
  // show which of them answers.
  file().exec("UPDATE message SET isread = 1, conversation = 'carol' WHERE msgid = 'm1'");

  EXPECT_EQ(live, database->loadMessage("m1"));
  EXPECT_FALSE(live->isRead());
  EXPECT_EQ("bob", live->conversationId());

  // With no holder left the next load must go to the row, and the outside change appears.
  live.reset();
  const auto fromRow = database->loadMessage("m1");
  ASSERT_NE(nullptr, fromRow);
  EXPECT_TRUE(fromRow->isRead());
  EXPECT_EQ("carol", fromRow->conversationId());
}

TEST_F(QVDatabaseMessageRowTest, ABatchFailingAtItsThirdMessageStoresAndCachesNone) {
  // m1 and m2 are inserted before the trigger refuses m3, so a count of 0 shows that they were
  // rolled back too.
  file().exec(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON message WHEN NEW.msgid = 'm3' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  std::vector<std::shared_ptr<QVMessage>> batch;
  for (int i = 1; i <= 5; ++i) batch.push_back(text("m" + std::to_string(i), "bob"));

  EXPECT_FALSE(database->insertMessages(batch, true));
  EXPECT_EQ(0, rowCount());
  for (const auto& held : batch) {
    // Still held here: had they been cached, they would pass for stored.
    EXPECT_FALSE(database->isMessageAlreadyExist(held->msgId())) << held->msgId();
    EXPECT_EQ(nullptr, database->loadMessage(held->msgId())) << held->msgId();
  }

  file().exec("DROP TRIGGER refuse_third");
  // The same batch goes through once the trigger is gone, so the failed attempt left no row and no
  // cached id in the way.
  EXPECT_TRUE(database->insertMessages(batch, true));
  EXPECT_EQ(5, rowCount());
  for (const auto& held : batch) EXPECT_EQ(held, database->loadMessage(held->msgId()));
}

// A conversation's queued write in a batch whose transaction the file ends (as on a full
// disk): the live objects stay as the file holds them, so that nothing rolled back passes for
// stored or read.
TEST_F(QVDatabaseMessageRowTest, AQueuedWriteRolledBackWithItsBatchChangesNoLiveObject) {
  // Held for the whole test so that it stays live: a mark of all messages would reach this object
  // as well as its row.
  auto unread = text("unread", "bob");
  ASSERT_TRUE(database->insertMessage(unread, true));
  auto queued = text("queued", "bob");
  const struct {
    const char* name;
    std::function<void()> write;
    std::function<void()> check;
  } cases[] = {
      {"an insert",
       [&] {
         // The note taken when the insert is queued has to be handed back when it is carried out.
         const unsigned long long note = database->noteQueuedInsert(queued);
         EXPECT_TRUE(database->insertQueuedMessage(queued, "queued", note));
       },
       [&] {
         EXPECT_FALSE(database->isMessageAlreadyExist("queued"));
         EXPECT_EQ(nullptr, database->loadMessage("queued"));
       }},
      {"a mark of all",
       [&] { EXPECT_TRUE(database->markConversationAllMessagesAsRead("bob", true)); },
       [&] {
         EXPECT_FALSE(unread->isRead());
         EXPECT_EQ("0", column("unread", "isread"));
       }},
  };
  // ROLLBACK ends the whole transaction from inside SQLite, while ABORT would undo one statement
  // and leave the batch open. This way the store finds its transaction gone without having ended
  // it.
  refuse("INSERT", "conversation", "ROLLBACK");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The write inside succeeds and the result of insertConversation is ignored, so the batch
    // itself has to notice that its transaction is gone and report false.
    EXPECT_FALSE(database->writeInOneTransaction([&] {
      c.write();
      // The batch's next write ends the transaction.
      database->insertConversation(std::make_shared<QVConversation>("carol", QVConversation::CHAT, ""));
    }));
    c.check();
  }
}

TEST_F(QVDatabaseMessageRowTest, EmptyBatchNullMessagesAndEmptyIdsAreRefusedOrHarmless) {
  EXPECT_TRUE(database->insertMessages({}, true));
  EXPECT_FALSE(database->insertMessage(nullptr, true));
  EXPECT_FALSE(database->insertMessage(text("", "bob"), true));
  // The valid m1 stands first, and still no row is written: one null message refuses the whole
  // batch. An empty batch, in contrast, succeeds with nothing to do.
  EXPECT_FALSE(database->insertMessages({text("m1", "bob"), nullptr}, true));
  EXPECT_FALSE(database->updateMessage(nullptr));
  EXPECT_FALSE(database->removeMessage(""));
  EXPECT_EQ(nullptr, database->loadMessage(""));
  EXPECT_FALSE(database->isMessageAlreadyExist(""));
  EXPECT_EQ(0, rowCount());
}

TEST_F(QVDatabaseMessageRowTest, RenamedMessageAnswersTheNewIdAsTheSameObject) {
  auto live = text("local-1", "team");
  live->setIsNeedGroupAck(true);
  ASSERT_TRUE(database->insertMessage(live, true));
  // Gives the message a row in group_acks under its first id, to see what the rename does to it.
  ASSERT_TRUE(database->updateGroupReadAckCount(live, 3, true));

  ASSERT_TRUE(database->updateMessageId("local-1", "server-9"));
  EXPECT_EQ("server-9", live->msgId());
  EXPECT_EQ(live, database->loadMessage("server-9"));
  EXPECT_EQ(nullptr, database->loadMessage("local-1"));
  EXPECT_EQ(1, rowCount("msgid = 'server-9'"));
  // The rename touches the message row and the live object. The acknowledgement count stays under
  // the id it was stored with.
  EXPECT_EQ("local-1", file().queryText("SELECT msgid FROM group_acks"));
}

TEST_F(QVDatabaseMessageRowTest, RenameRefusesEmptyIdsAndATakenId) {
  auto first = text("a", "bob");
  auto second = text("b", "bob");
  ASSERT_TRUE(database->insertMessages({first, second}, true));
  EXPECT_FALSE(database->updateMessageId("", "c"));
  EXPECT_FALSE(database->updateMessageId("a", ""));
  // The id "b" has a row and a live object. The refusal must leave both objects with their ids and
  // both rows in place.
  EXPECT_FALSE(database->updateMessageId("a", "b"));
  EXPECT_EQ("a", first->msgId());
  EXPECT_EQ(first, database->loadMessage("a"));
  EXPECT_EQ(second, database->loadMessage("b"));
  EXPECT_EQ(2, rowCount());
}

TEST_F(QVDatabaseMessageRowTest, UpdatingOrRemovingAnIdWithoutRowSucceeds) {
  auto unstored = text("ghost", "bob");
  // An update that matches no row succeeds and adds none, but the object given becomes the live
  // one for its id, so the load returns it.
  EXPECT_TRUE(database->updateMessage(unstored));
  EXPECT_EQ(0, rowCount());
  EXPECT_EQ(unstored, database->loadMessage("ghost"));
  // Removal drops the id from the cache even while the caller holds the object. Otherwise the load
  // below would still find it.
  EXPECT_TRUE(database->removeMessage("ghost"));
  EXPECT_EQ(nullptr, database->loadMessage("ghost"));
  // An id that was never known also succeeds; only the empty id is refused.
  EXPECT_TRUE(database->removeMessage("never"));
}

TEST_F(QVDatabaseMessageRowTest, ARemovedLiveMessageGetsTheStoresCallbackAndStaysUsable) {
  bool reported = false;
  QVCallbackObserverHandle handle;
  auto appCallback = std::make_shared<QVCallback>(
      handle, [&reported] { return reported = true; },
      [&reported](std::shared_ptr<QVError>) { return reported = true; });
  auto live = text("m1", "bob");
  live->setCallback(appCallback);
  ASSERT_TRUE(database->insertMessage(live, true));

  ASSERT_TRUE(database->removeMessage("m1"));
  EXPECT_EQ(0, rowCount());
  ASSERT_NE(nullptr, live->callback());
  EXPECT_NE(appCallback, live->callback());
  // The store has put a callback of its own in place of the application's. It answers true, and
  // the flag stays false because the application's is no longer reached.
  EXPECT_TRUE(live->callback()->onSuccess());
  EXPECT_FALSE(reported);
  EXPECT_FALSE(database->isMessageAlreadyExist("m1"));
  live->setIsRead(true);
  EXPECT_TRUE(live->isRead());
}

TEST_F(QVDatabaseMessageRowTest, ExistenceOfABatchInTheOrderGiven) {
  auto stored = text("stored", "bob");
  // Stored but not cached, so this id can be found only through its row, while the next one can be
  // found only through its live object. Either is enough to exist.
  ASSERT_TRUE(database->insertMessage(stored, false));
  auto liveOnly = text("live", "bob");
  ASSERT_TRUE(database->updateMessage(liveOnly));  // cached, no row

  const std::vector<std::string> ids = {"absent", "stored", "", "live", "stored"};
  // One answer per position: the repeated "stored" is answered twice, and the empty id counts as
  // absent instead of failing the call.
  const std::vector<bool> expected = {false, true, false, true, true};
  EXPECT_EQ(expected, database->messagesAlreadyExist(ids));
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(expected[i], database->isMessageAlreadyExist(ids[i])) << ids[i];
  }
}

TEST_F(QVDatabaseMessageRowTest, AClosedStoreAnswersEveryMessageOperationEmpty) {
  auto held = text("m1", "bob");
  ASSERT_TRUE(database->insertMessage(held, true));
  database->close();

  EXPECT_FALSE(database->insertMessage(text("m2", "bob"), true));
  EXPECT_FALSE(database->insertMessages({text("m3", "bob")}, true));
  EXPECT_FALSE(database->updateMessage(held));
  EXPECT_FALSE(database->removeMessage("m1"));
  EXPECT_EQ(nullptr, database->loadMessage("m1"));
  EXPECT_FALSE(database->isMessageAlreadyExist("m1"));
  EXPECT_EQ(std::vector<bool>({false}), database->messagesAlreadyExist({"m1"}));
  // The rename is refused before the live object is touched, so the held message keeps the id its
  // row still has.
  EXPECT_FALSE(database->updateMessageId("m1", "m9"));
  EXPECT_EQ("m1", held->msgId());

  // Closing emptied the cache: the row comes back as an object of its own.
  ASSERT_TRUE(database->open("alice", "device", false));
  EXPECT_EQ(1, rowCount());
  // The old object is still held by the test, so getting a different one shows that close forgot
  // it and that the row was read again.
  EXPECT_NE(held, database->loadMessage("m1"));
}

}  // namespace
}  // namespace quorvex
