// Conversation rows: how they are written, found without regard to case, and turned into
// conversations whose counts and newest message come from the message rows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "ConversationFixture.h"
#include "LogCapture.h"

namespace quorvex {
namespace {

class QVDatabaseConversationRowTest : public test::ConversationFixture {
 protected:
  // `count` received messages of the peer, the first `read` of them read, one second apart.
  void storeMessages(const std::string& peer, int count, int read) {
    std::vector<std::shared_ptr<QVMessage>> messages;
    for (int i = 0; i < count; ++i) {
      messages.push_back(received(peer + "-" + std::to_string(i), peer, 1000 * (i + 1), i < read));
    }
    ASSERT_TRUE(database->insertMessages(messages, false));
  }
  void storeRow(const std::string& id, const std::string& unreadCount = "NULL",
                const std::string& ext = "", int type = 0) {
    file().exec("INSERT INTO conversation (id, type, ext, unreadcount) VALUES ('" + id + "', " +
                std::to_string(type) + ", '" + ext + "', " + unreadCount + ")");
  }
  std::vector<std::string> listedIds() {
    std::vector<std::string> ids;
    for (const auto& listed : database->loadAllConversationsFromDB()) {
      ids.push_back(listed->conversationId());
    }
    return ids;
  }
};

TEST_F(QVDatabaseConversationRowTest, UnreadCountIsTheUnreadRowsPlusTheStoredCountWithinBounds) {
  struct Case {
    int messages;
    int read;
    const char* storedUnread;
    int unread;
  };
  const Case cases[] = {
      {10, 9, "3", 4},     // one unread row and three counted on top
      {10, 0, "20", 10},   // never more than the messages
      {10, 10, "NULL", 0},
      {10, 10, "-5", 0},   // never below 0
      {4, 1, "-2", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string peer = "peer" + std::to_string(n++);
    storeMessages(peer, c.messages, c.read);
    storeRow(peer, c.storedUnread, "ext of " + peer);

    auto loaded = conversation(peer);
    ASSERT_TRUE(database->loadConversationInfo(loaded)) << peer;
    EXPECT_EQ(c.messages, loaded->messagesCount()) << peer;
    EXPECT_EQ(c.unread, loaded->unreadMessagesCount()) << peer;
    EXPECT_EQ("ext of " + peer, loaded->extField()) << peer;
    ASSERT_NE(nullptr, loaded->latestMessage()) << peer;
    EXPECT_EQ(peer + "-" + std::to_string(c.messages - 1), loaded->latestMessage()->msgId());
  }
  // The list derives the same counts.
  int listed = 0;
  for (const auto& all : database->loadAllConversationsFromDB()) {
    const Case& c = cases[std::stoi(all->conversationId().substr(4))];
    EXPECT_EQ(c.messages, all->messagesCount()) << all->conversationId();
    EXPECT_EQ(c.unread, all->unreadMessagesCount()) << all->conversationId();
    ++listed;
  }
  EXPECT_EQ(5, listed);
}

// A one-to-one conversation's messages filed under other spellings of its id (by an older
// version, as the application spelt the peer) are its messages, read from a file opened
// anew: counted, paged, listed and removed with it, whatever spelling the caller gives. A
// group's rows keep their id.
TEST_F(QVDatabaseConversationRowTest, OneToOneRowsOfEverySpellingAreTheConversations) {
  for (const char* spelling : {"bob", "BOB", "BoB"}) {
    SCOPED_TRACE(spelling);
    database->resetDB();
    storeRow("BoB", "2", "stored ext");
    storeMessages("bob", 3, 0);
    storeMessages("BoB", 2, 0);
    storeMessages("BOB", 1, 0);
    auto team = received("team-0", "Team");
    team->setChatType(QVMessage::GROUP_CHAT);
    ASSERT_TRUE(database->insertMessages({team}, false));
    database->close();
    ASSERT_TRUE(database->open(user, "device", false));

    auto bob = conversation(spelling);
    EXPECT_EQ("bob", bob->conversationId());
    ASSERT_TRUE(database->loadConversationInfo(bob));
    EXPECT_EQ("stored ext", bob->extField());
    EXPECT_EQ(6, bob->messagesCount());
    EXPECT_EQ(6, bob->unreadMessagesCount());
    EXPECT_EQ(2, bob->privateState()->storedUnreadCount());
    EXPECT_EQ(6, database->conversationMessagesCount("bob"));
    EXPECT_EQ(6u, database->loadMoreConversationMessages("bob", "", 10, QVConversation::UP).size());
    const auto listed = database->loadAllConversationsFromDB();
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("bob", listed[0]->conversationId());
    EXPECT_EQ(6, listed[0]->messagesCount());

    EXPECT_TRUE(database->updateConversationExt("bOB", "new ext"));
    EXPECT_TRUE(database->updateConversationUnreadCount(spelling, 7));
    EXPECT_EQ((std::vector<std::string>{"BoB", "0", "new ext", "7"}),
              file().queryRow("SELECT * FROM conversation"));

    EXPECT_TRUE(database->removeConversation(spelling, true));
    EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM conversation"));
    EXPECT_EQ(0, rowCount("msgtype = 0"));
    EXPECT_EQ(1, rowCount("conversation = 'Team'"));
  }
}

// New conversations are filled while another thread writes rows under spellings it has not
// met before: the fill, which reads the spellings without the store's lock while the writer
// holds it, and the writer's notes of them do not meet on the spellings (TSan watches).
TEST_F(QVDatabaseConversationRowTest, NewConversationsAreFilledWhileAWriterNotesSpellings) {
  constexpr int kPeers = 200;
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (int i = 0; i < kPeers; ++i) {
      const std::string peer = "Peer" + std::to_string(i);
      EXPECT_TRUE(database->insertMessage(received(peer + "-0", peer), false));
    }
    written = true;
  });
  for (int fills = 0; !written; ++fills) {
    database->loadConversationInfo(conversation("peer" + std::to_string(fills % kPeers)));
  }
  writer.join();
  const auto last = conversation("peer" + std::to_string(kPeers - 1));
  ASSERT_TRUE(database->loadConversationInfo(last));
  EXPECT_EQ(1, last->messagesCount());
}

TEST_F(QVDatabaseConversationRowTest, InsertWritesIdTypeAndExtAndKeepsAStoredRow) {
  EXPECT_TRUE(database->insertConversation(conversation("Team", QVConversation::GROUP_CHAT, "x")));
  EXPECT_EQ((std::vector<std::string>{"team", "1", "x", "<NULL>"}),
            file().queryRow("SELECT * FROM conversation"));

  EXPECT_TRUE(database->insertConversation(conversation("team", QVConversation::CHAT_ROOM, "y")));
  EXPECT_EQ((std::vector<std::string>{"team", "1", "x", "<NULL>"}),
            file().queryRow("SELECT * FROM conversation"));
  EXPECT_EQ(1, file().queryInt("SELECT count(*) FROM conversation"));
}

TEST_F(QVDatabaseConversationRowTest, InsertConversationsStoresAllOrNone) {
  EXPECT_TRUE(database->insertConversations({}));
  file().exec(
      "CREATE TRIGGER refuse_c3 BEFORE INSERT ON conversation WHEN NEW.id = 'c3' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  test::LogCapture log;
  EXPECT_FALSE(database->insertConversations(
      {conversation("c1"), conversation("c2"), conversation("c3"), conversation("c4")}));
  EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM conversation"));
  EXPECT_TRUE(log.contains("QVDatabase::insertConversations failed at conversation 2 of 4"));

  EXPECT_FALSE(database->insertConversations({conversation("c1"), nullptr}));
  EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM conversation"));

  file().exec("DROP TRIGGER refuse_c3");
  EXPECT_TRUE(database->insertConversations({conversation("c1"), conversation("c2")}));
  EXPECT_EQ((std::vector<std::string>{"c1", "c2"}),
            file().queryColumn("SELECT id FROM conversation ORDER BY id"));
}

TEST_F(QVDatabaseConversationRowTest, ARowWithoutMessagesIsLoadedButNotListed) {
  storeRow("carol", "5", "ext of carol");
  auto carol = conversation("carol");
  // Counts and newest message from earlier, which the row alone does not change.
  auto earlier = received("e1", "carol");
  carol->privateState()->updateConversation({earlier}, true);

  ASSERT_TRUE(database->loadConversationInfo(carol));
  EXPECT_EQ("ext of carol", carol->extField());
  EXPECT_EQ(5, carol->privateState()->storedUnreadCount());
  EXPECT_EQ(1, carol->messagesCount());
  EXPECT_EQ(1, carol->unreadMessagesCount());
  EXPECT_EQ(earlier, carol->latestMessage());
  EXPECT_TRUE(listedIds().empty());

  // Neither a row nor messages: nothing found.
  EXPECT_FALSE(database->loadConversationInfo(conversation("nobody")));
}

TEST_F(QVDatabaseConversationRowTest, EmptyAndBlankIdsAreNeverListed) {
  for (const std::string id : {"", " ", "\t \n", "dave"}) {
    storeRow(id);
    storeMessages(id, 2, 1);
  }
  EXPECT_EQ((std::vector<std::string>{"dave"}), listedIds());
}

TEST_F(QVDatabaseConversationRowTest, ListJoinsRowsAndMessagesOfTheSameId) {
  storeRow("erin", "1");
  storeRow("Erin", "9");  // an old row differing in case: the first row counts
  storeMessages("erin", 2, 0);
  storeMessages("frank", 3, 0);  // messages without a row
  storeRow("gina");              // a row without messages

  const auto listed = database->loadAllConversationsFromDB();
  ASSERT_EQ(1u, listed.size());
  EXPECT_EQ("erin", listed[0]->conversationId());
  EXPECT_EQ(2, listed[0]->messagesCount());
  EXPECT_EQ(2, listed[0]->unreadMessagesCount());
  EXPECT_EQ(1, listed[0]->privateState()->storedUnreadCount());
  EXPECT_EQ("erin-1", listed[0]->latestMessage()->msgId());
}

TEST_F(QVDatabaseConversationRowTest, ANewestRowThatDoesNotDecodeIsListedWithItsCounts) {
  storeRow("hank", "0", "ext");
  storeMessages("hank", 3, 1);
  file().exec(
      "INSERT INTO message (msgid, msgtime, msgdirection, conversation, isread, msgbody, "
      "servertime) VALUES ('broken', 9999, 1, 'hank', 0, 'not a message', 9999)");

  const auto listed = database->loadAllConversationsFromDB();
  ASSERT_EQ(1u, listed.size());
  EXPECT_EQ("hank", listed[0]->conversationId());
  EXPECT_EQ(4, listed[0]->messagesCount());
  EXPECT_EQ(3, listed[0]->unreadMessagesCount());
  EXPECT_EQ(nullptr, listed[0]->latestMessage());

  // Loading one conversation drops the newest message it held, keeping the counts.
  auto hank = conversation("hank");
  hank->privateState()->updateConversation({received("hank-2", "hank", 3000)}, true);
  ASSERT_TRUE(database->loadConversationInfo(hank));
  EXPECT_EQ(nullptr, hank->latestMessage());
  EXPECT_EQ(4, hank->messagesCount());
}

TEST_F(QVDatabaseConversationRowTest, ReloadingKeepsTheNewestMessageObjectOfTheSameId) {
  storeMessages("ivan", 2, 0);
  auto ivan = conversation("ivan");
  auto held = received("ivan-1", "ivan", 2000);
  ivan->privateState()->updateConversation({held}, true);
  ASSERT_TRUE(database->loadConversationInfo(ivan));
  EXPECT_EQ(held, ivan->latestMessage());
}

TEST_F(QVDatabaseConversationRowTest, RemoveConversationDeletesMessagesOnlyWhenAsked) {
  struct Case {
    bool hasRow;
    bool isRemoveMessages;
    long long messagesLeft;
  };
  for (const Case& c : {Case{true, false, 2}, Case{true, true, 0}, Case{false, true, 0}}) {
    if (c.hasRow) storeRow("judy");
    storeMessages("judy", 2, 0);
    test::LogCapture log;
    EXPECT_TRUE(database->removeConversation("judy", c.isRemoveMessages));
    EXPECT_EQ(0, file().queryInt("SELECT count(*) FROM conversation"));
    EXPECT_EQ(c.messagesLeft, rowCount("conversation = 'judy'"));
    EXPECT_TRUE(log.contains("removeConversation : conversationId judy : isRemoveMessages : " +
                             std::to_string(c.isRemoveMessages)));
    database->clearAllConversationMessages("judy");
  }
}

TEST_F(QVDatabaseConversationRowTest, WriteFailuresAreReported) {
  storeRow("kim");
  file().exec(
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON conversation "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON conversation "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
      "CREATE TRIGGER refuse_insert BEFORE INSERT ON conversation "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  storeMessages("kim", 1, 0);
  EXPECT_FALSE(database->updateConversationExt("kim", "x"));
  EXPECT_FALSE(database->updateConversationUnreadCount("kim", 1));
  EXPECT_FALSE(database->removeConversation("kim", true));
  EXPECT_EQ(1, rowCount("conversation = 'kim'"));  // the messages stay with their row
  EXPECT_FALSE(database->insertConversation(conversation("lee")));
}

TEST_F(QVDatabaseConversationRowTest, EmptyIdsNullConversationsAndAClosedStoreAreRefused) {
  storeRow("mia");
  storeMessages("mia", 1, 0);
  const std::vector<std::pair<const char*, std::function<bool()>>> refused = {
      {"remove empty id", [&] { return database->removeConversation("", true); }},
      {"insert null", [&] { return database->insertConversation(nullptr); }},
      {"insert empty id", [&] { return database->insertConversation(conversation("")); }},
      {"update ext of empty id", [&] { return database->updateConversationExt("", "x"); }},
      {"update count of empty id",
       [&] { return database->updateConversationUnreadCount("", 1); }},
      {"load null",
       [&] { return database->loadConversationInfo(std::shared_ptr<QVConversation>()); }},
      {"load null state",
       [&] {
         return database->loadConversationInfo(static_cast<QVConversationPrivate*>(nullptr));
       }},
  };
  for (const auto& [name, run] : refused) EXPECT_FALSE(run()) << name;

  database->close();
  const std::vector<std::pair<const char*, std::function<bool()>>> closed = {
      {"remove", [&] { return database->removeConversation("mia", true); }},
      {"insert", [&] { return database->insertConversation(conversation("nick")); }},
      {"insert list", [&] { return database->insertConversations({conversation("nick")}); }},
      {"insert empty list", [&] { return database->insertConversations({}); }},
      {"update ext", [&] { return database->updateConversationExt("mia", "x"); }},
      {"update count", [&] { return database->updateConversationUnreadCount("mia", 1); }},
      {"load", [&] { return database->loadConversationInfo(conversation("mia")); }},
      {"list", [&] { return !database->loadAllConversationsFromDB().empty(); }},
  };
  for (const auto& [name, run] : closed) EXPECT_FALSE(run()) << name;
  EXPECT_EQ(1, file().queryInt("SELECT count(*) FROM conversation"));
  EXPECT_EQ(1, rowCount());
}

}  // namespace
}  // namespace quorvex
