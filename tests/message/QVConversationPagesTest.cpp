// A conversation's pages: each form searches the conversation's own (lower-cased) id, and
// the three searches with a sender start at the current time for a negative timestamp.
#include <gtest/gtest.h>

#include <functional>

#include "ConversationFixture.h"
#include "QVCustomMessageBody.h"

namespace quorvex {
namespace {

using Ids = std::vector<std::string>;
using Messages = std::vector<std::shared_ptr<QVMessage>>;
constexpr auto UP = QVConversation::UP;
constexpr auto DOWN = QVConversation::DOWN;
constexpr auto TEXT = QVMessageBody::TEXT;

Ids idsOf(const Messages& messages) {
  Ids ids;
  for (const auto& message : messages) ids.push_back(message->msgId());
  return ids;
}

class QVConversationPagesTest : public test::ConversationFixture {
 protected:
  // Bob's texts b1 b2 b3 at 1000, 2000, 3000, his custom message c1 at 4000, and Carol's
  // text k1 at 2500, all stored through their conversations.
  void SetUp() override {
    ConversationFixture::SetUp();
    bob = conversation("Bob");
    auto carol = conversation("carol");
    for (int i = 1; i <= 3; ++i) {
      bob->insertMessage(received("b" + std::to_string(i), "bob", 1000 * i));
    }
    carol->insertMessage(received("k1", "carol", 2500));
    bob->insertMessage(message("c1", "bob", QVMessage::RECEIVE,
                               std::make_shared<QVCustomMessageBody>("party"), 4000, 4000));
    ASSERT_TRUE(drain());
  }

  std::shared_ptr<QVConversation> bob;
};

TEST_F(QVConversationPagesTest, EachFormPagesTheConversationsOwnMessages) {
  const struct {
    const char* name;
    std::function<Messages()> page;
    Ids expected;
  } cases[] = {
      {"reference", [&] { return bob->loadMoreMessages("b3", 5, UP); }, {"b1", "b2"}},
      {"newest", [&] { return bob->loadMoreMessages("", 2, UP); }, {"b3", "c1"}},
      {"time", [&] { return bob->loadMoreMessages(2000LL, 5, DOWN); }, {"b3", "c1"}},
      {"kind", [&] { return bob->loadMoreMessages(TEXT, 9000, 5, "", UP); }, {"b1", "b2", "b3"}},
      {"keyword", [&] { return bob->loadMoreMessages("of b2", 9000, 5, "bob", UP); }, {"b2"}},
      {"custom", [&] { return bob->loadMoreCustomMessages("part", 9000, 5, "", UP); }, {"c1"}},
      {"window", [&] { return bob->loadMoreMessages(1000, 4000, 5); }, {"b2", "b3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, idsOf(c.page())) << c.name;
}

TEST_F(QVConversationPagesTest, ANegativeTimestampIsNowInTheSearchesWithASender) {
  // Up: from now, the newest. Down: from now too, so nothing newer.
  EXPECT_EQ(Ids{"b3"}, idsOf(bob->loadMoreMessages(TEXT, -1, 1, "", UP)));
  EXPECT_EQ(Ids{"c1"}, idsOf(bob->loadMoreMessages("", -1, 1, "", UP)));
  EXPECT_EQ(Ids{"c1"}, idsOf(bob->loadMoreCustomMessages("", -1, 1, "", UP)));
  EXPECT_TRUE(bob->loadMoreMessages(TEXT, -1, 5, "", DOWN).empty());
  EXPECT_TRUE(bob->loadMoreMessages("", -1, 5, "", DOWN).empty());
  EXPECT_TRUE(bob->loadMoreCustomMessages("", -1, 5, "", DOWN).empty());
  // The database itself keeps -1 paging down: every message is newer.
  EXPECT_EQ(3u, database->loadMoreConversationMessages("bob", -1, TEXT, 5, "", DOWN).size());
  // The time form passes it on as it is: nothing is older than -1, everything newer.
  EXPECT_TRUE(bob->loadMoreMessages(-1LL, 5, UP).empty());
  EXPECT_EQ(4u, bob->loadMoreMessages(-1LL, 5, DOWN).size());
}

TEST_F(QVConversationPagesTest, AQueuedMessageIsFoundOnceWrittenAndNothingWithoutADatabase) {
  {
    test::TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    bob->insertMessage(received("b4", "bob", 5000));
    EXPECT_EQ(Ids{"c1"}, idsOf(bob->loadMoreMessages("", 1, UP)));
  }
  ASSERT_TRUE(drain());
  EXPECT_EQ(Ids{"b4"}, idsOf(bob->loadMoreMessages("", 1, UP)));

  const auto alone = std::make_shared<QVConversation>("bob", QVConversation::CHAT, "");
  EXPECT_TRUE(alone->loadMoreMessages("", 5, UP).empty());
  EXPECT_TRUE(alone->loadMoreMessages(9000LL, 5, UP).empty());
  EXPECT_TRUE(alone->loadMoreMessages(TEXT, 9000, 5, "", UP).empty());
  EXPECT_TRUE(alone->loadMoreMessages("", 9000, 5, "", UP).empty());
  EXPECT_TRUE(alone->loadMoreCustomMessages("", 9000, 5, "", UP).empty());
  EXPECT_TRUE(alone->loadMoreMessages(0, 9000, 5).empty());
}

}  // namespace
}  // namespace quorvex
