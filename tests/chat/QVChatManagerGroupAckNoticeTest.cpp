// Group read-acknowledgement notices: the text the server reports in a statistics item,
// pushed by the fake message server; the counts it stores and the listener call it makes on
// the connection thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReceiveFixture.h"

namespace quorvex {
namespace test {
namespace {

class QVChatManagerGroupAckNoticeTest : public ReceiveFixture {
 protected:
  void pushNotice(const std::string& text) {
    push({wire::statisticsMeta(pb::StatisticsBody::REPORT, nextMetaId(), text)});
  }
  // Call it after settle(), so that the pushed notice has been handled. The id goes into the SQL
  // text as it is, which suits the digit-only ids used here.
  long long storedCount(const std::string& id) {
    return file().queryInt("SELECT groupackcount FROM group_acks WHERE msgid = '" + id + "'");
  }
};

// The count also decides the listener check: a row with 0 expects no event at all, any other
// exactly one.
struct NoticeCase {
  const char* name;
  // The notice, with "ID" standing for the stored message's id.
  std::string text;
  // The stored count afterwards; 0 for none.
  long long count;
};

// Replaces every "ID", so a notice text cannot use these letters for anything else. With id 3101,
// {"ID":"5"} becomes {"3101":"5"}. The search resumes after the inserted id and never rescans it.
std::string withId(std::string text, const std::string& id) {
  for (std::string::size_type at = text.find("ID"); at != std::string::npos;
       at = text.find("ID", at + id.size())) {
    text.replace(at, 2, id);
  }
  return text;
}

TEST_F(QVChatManagerGroupAckNoticeTest, ANoticeStoresItsCountsAndTellsTheListenersAtOnce) {
  const std::vector<NoticeCase> cases = {
      {"a notice", "report {\"group_ack\":[{\"ID\":\"5\"}]} end", 5},
      {"a count read as atoi reads it", "{\"group_ack\":[{\"ID\":\" 9 readers\"}]}", 9},
      {"\"]}\" before \"group_ack\"", "]}{\"group_ack\":[{\"ID\":\"6\"}]}", 0},
      {"\"group_ack\" that is no array", "{\"group_ack\":{\"ID\":\"7\"},\"more\":[1]}", 0},
      {"a count that is no text", "{\"group_ack\":[{\"ID\":8}]}", 0},
      {"an unknown message", "{\"group_ack\":[{\"4040404\":\"3\"}]}", 0},
      {"\"group_ack\" at the very start", "group_ack\":[{\"ID\":\"4\"}]}", 0},
      {"no JSON", "{\"group_ack\":[{\"ID\":\"4\"]}", 0},
      {"2 MB deep", "{\"group_ack\":" + std::string(2 << 20, '[') + "{\"ID\":\"4\"}]}", 0},
  };
  unsigned long long id = 3100;
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own message, 3101 for the first, so a count stored by one case cannot
    // pass for the result of another.
    const std::string msgId = std::to_string(++id);
    // The message must be stored before the notice comes, since a notice for an unknown id stores
    // nothing.
    storedSent(msgId, "g1", QVMessage::GROUP_CHAT);
    pushNotice(withId(c.text, msgId));
    const std::vector<ChatEvent> seen = settle();
    EXPECT_EQ(storedCount(msgId), c.count);
    if (c.count == 0) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "onUpdateGroupReadAcks");
    EXPECT_EQ(seen[0].threadName, "ConnectionTaskQ");
  }
}

TEST_F(QVChatManagerGroupAckNoticeTest, ANoticeOfSeveralMessagesTellsTheListenersOnce) {
  storedSent("3201", "g1", QVMessage::GROUP_CHAT);
  storedSent("3202", "g1", QVMessage::GROUP_CHAT);
  // The 7 is skipped without ending the list, so the entry after it still counts. Message 3201
  // appears twice and the later count replaces the earlier: 4, not the sum 6.
  pushNotice("{\"group_ack\":[{\"3201\":\"2\",\"3202\":\"3\"},7,{\"3201\":\"4\"}]}");
  const std::vector<ChatEvent> seen = settle();
  EXPECT_EQ(storedCount("3201"), 4);
  EXPECT_EQ(storedCount("3202"), 3);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, "onUpdateGroupReadAcks");
}

}  // namespace
}  // namespace test
}  // namespace quorvex
