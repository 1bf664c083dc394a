// The conversation list when SQLite cannot open a temporary file: the load is logged with
// SQLite's code and tried once more with temporary storage in memory.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "LogCapture.h"
#include "MessageStoreFixture.h"
#include "QVConversation.h"
#include "TempFileRefusal.h"

namespace quorvex {
namespace {

// Enough conversations that walking their ids spills to a temporary file once SQLite may
// keep only little in memory.
constexpr int kConversations = 20000;
constexpr long long kSmallHeap = 100000;

class QVDatabaseConversationTempStoreTest : public test::MessageStoreFixture {
 protected:
  void SetUp() override {
    MessageStoreFixture::SetUp();
    const std::string rows = std::to_string(kConversations - 1);
    file().exec(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + rows +
        ") INSERT INTO message (msgid, msgtime, msgdirection, conversation, isread, msgbody, "
        "servertime) SELECT 'm' || i, i, 1, 'peer' || i, 0, '{\"bodies\":[{\"type\":\"txt\","
        "\"msg\":\"hi\"}]}', i FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + rows +
        ") INSERT INTO conversation (id, type, ext) SELECT 'peer' || i, 0, '' FROM n;"
        "COMMIT;");
    database->close();
  }
  void TearDown() override { sqlite3_soft_heap_limit64(0); }
};

TEST_F(QVDatabaseConversationTempStoreTest, ARefusedTempFileIsLoggedAndTheLoadRetriedInMemory) {
  test::TempFileRefusal refusal;
  ASSERT_TRUE(database->open(user, "device", false));
  sqlite3_soft_heap_limit64(kSmallHeap);
  test::LogCapture log;
  const auto listed = database->loadAllConversationsFromDB();
  sqlite3_soft_heap_limit64(0);
  EXPECT_GT(refusal.refused(), 0);
  EXPECT_TRUE(log.contains("loadAllConversationsFromDB sql ret:14"));
  EXPECT_EQ(kConversations, static_cast<int>(listed.size()));
  EXPECT_TRUE(log.contains("msgList.size" + std::to_string(kConversations)));
  EXPECT_TRUE(log.contains("conversationMap.size:" + std::to_string(kConversations)));
  database->close();  // before the refusing file system goes
}

}  // namespace
}  // namespace quorvex
