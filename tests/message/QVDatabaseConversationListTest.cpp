// The conversation list agrees with the per-conversation reads of the message rows on a
// generated file: every listed conversation's counts and newest message are what
// conversationMessagesCount, conversationUnreadMessagesCount plus the stored unread count,
// and conversationLatestMessage say, in both orderings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "ConversationFixture.h"

namespace quorvex {
namespace {

constexpr int kConversations = 200;

class QVDatabaseConversationListTest : public test::ConversationFixture {
 protected:
  void SetUp() override {
    ConversationFixture::SetUp();
    generate();
  }

  static std::string idOf(int conversation) {
    char id[8];
    snprintf(id, sizeof(id), "c%03d", conversation);
    return id;
  }

  // Conversations 0-179 have messages, 20-199 rows: 20 without a row, 20 without messages.
  // Times come from a few values each, so that ties are common and the two clocks disagree
  // on the newest message; the messages of all conversations are stored interleaved.
  void generate() {
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % bound;
    };
    std::vector<std::shared_ptr<QVMessage>> messages;
    for (int round = 0; round < 12; ++round) {
      for (int c = 0; c < 180; ++c) {
        if (next(3) == 0) continue;
        const std::string peer = idOf(c);
        const bool sent = next(4) == 0;
        auto message = text(peer + "-" + std::to_string(round), peer,
                            sent ? QVMessage::SEND : QVMessage::RECEIVE, 1000 + next(3) * 10,
                            5000 + next(3) * 10);
        message->setIsRead(sent || next(2) == 0);
        messages.push_back(message);
      }
    }
    ASSERT_TRUE(database->insertMessages(messages, false));
    for (int c = 20; c < kConversations; ++c) {
      const std::string stored = c % 5 == 0 ? "NULL" : std::to_string(next(4));
      file().exec("INSERT INTO conversation (id, type, ext, unreadcount) VALUES ('" + idOf(c) +
                  "', " + std::to_string(c % 3) + ", 'ext " + idOf(c) + "', " + stored + ")");
    }
  }

  // What the per-conversation reads say of one listed conversation.
  void expectAgreement(const QVConversation& listed) {
    const std::string& id = listed.conversationId();
    const int count = database->conversationMessagesCount(id);
    const int unread = std::min(
        count, database->conversationUnreadMessagesCount(id) + static_cast<int>(storedUnread(id)));
    EXPECT_EQ(count, listed.messagesCount()) << id;
    EXPECT_EQ(unread, listed.unreadMessagesCount()) << id;
    EXPECT_EQ("ext " + id, listed.extField()) << id;
    EXPECT_EQ(std::stoi(id.substr(1)) % 3, listed.conversationType()) << id;
    const auto latest = database->conversationLatestMessage(id);
    ASSERT_NE(nullptr, latest) << id;
    // The live object the list holds.
    EXPECT_EQ(latest, listed.latestMessage()) << id;
  }
};

TEST_F(QVDatabaseConversationListTest, EveryListedConversationAgreesWithItsRowsInBothOrderings) {
  std::map<std::string, std::string> latestByServerTime;
  for (const bool serverTime : {true, false}) {
    orderByServerTime(serverTime);
    const auto listed = database->loadAllConversationsFromDB();
    std::vector<std::string> ids;
    for (const auto& conversation : listed) {
      ids.push_back(conversation->conversationId());
      expectAgreement(*conversation);

      // Loading the conversation alone gives the same.
      auto alone = this->conversation(conversation->conversationId());
      ASSERT_TRUE(database->loadConversationInfo(alone));
      EXPECT_EQ(conversation->messagesCount(), alone->messagesCount());
      EXPECT_EQ(conversation->unreadMessagesCount(), alone->unreadMessagesCount());
      EXPECT_EQ(conversation->latestMessage(), alone->latestMessage());

      const std::string latestId = conversation->latestMessage()->msgId();
      if (serverTime) latestByServerTime[conversation->conversationId()] = latestId;
    }
    // Every conversation with a row and messages, in the order of their ids.
    std::vector<std::string> expected;
    for (int c = 20; c < 180; ++c) {
      if (file().queryInt("SELECT count(*) FROM message WHERE conversation = '" + idOf(c) + "'") >
          0) {
        expected.push_back(idOf(c));
      }
    }
    EXPECT_EQ(expected, ids);
  }
  // The file is one where the setting matters.
  int differing = 0;
  for (const auto& conversation : database->loadAllConversationsFromDB()) {
    if (latestByServerTime[conversation->conversationId()] !=
        conversation->latestMessage()->msgId()) {
      ++differing;
    }
  }
  EXPECT_GT(differing, 10);
}

TEST_F(QVDatabaseConversationListTest, TiesGoToTheRowStoredLast) {
  orderByServerTime(true);
  for (const auto& conversation : database->loadAllConversationsFromDB()) {
    const std::string& id = conversation->conversationId();
    const std::string expected = file().queryText(
        "SELECT msgid FROM message WHERE conversation = '" + id +
        "' AND servertime = (SELECT MAX(servertime) FROM message WHERE conversation = '" + id +
        "') ORDER BY rowid DESC LIMIT 1");
    EXPECT_EQ(expected, conversation->latestMessage()->msgId()) << id;
  }
}

}  // namespace
}  // namespace quorvex
