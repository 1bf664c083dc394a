// The conversations' write queue: the writes that queue up while its thread is busy reach the
// file in one commit, a write that fails or breaks its batch's commit costs only itself, and
// dropped writes are told so without keeping the queue from running what comes after.
#include "QVConversationWriteQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MessageStoreFixture.h"
#include "QVDatabase.h"
#include "QVTaskQueue.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace {

using Outcome = QVConversationWriteQueue::Outcome;

class QVConversationWriteQueueTest : public test::MessageStoreFixture {
 protected:
  void TearDown() override { EXPECT_TRUE(writes->waitForQueuedWrites(test::kLongEnoughMs)); }

  // Queues the insert of a received message of bob's, its outcome kept under its id.
  void queueInsert(const std::string& id) {
    writes->add(
        store,
        [message = text(id, "bob")](QVDatabase& db) { return db.insertMessage(message, false); },
        record(id));
  }
  QVConversationWriteQueue::Done record(const std::string& id) {
    return [this, id](Outcome outcome) {
      std::lock_guard<std::mutex> lock(mMutex);
      mOutcomes.push_back(id + ":" + std::to_string(outcome));
    };
  }
  std::vector<std::string> outcomes() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mOutcomes;
  }
  static std::string written(const std::string& id) {
    return id + ":" + std::to_string(QVConversationWriteQueue::WRITTEN);
  }
  static std::string failed(const std::string& id) {
    return id + ":" + std::to_string(QVConversationWriteQueue::FAILED);
  }

  std::shared_ptr<QVDatabase> store{database.get(), [](QVDatabase*) {}};
  std::shared_ptr<QVTaskQueue> queue = QVTaskQueue::create(1, "ConversationTaskQueue");
  std::shared_ptr<QVConversationWriteQueue> writes =
      std::make_shared<QVConversationWriteQueue>(queue);

 private:
  std::mutex mMutex;
  std::vector<std::string> mOutcomes;
};

TEST_F(QVConversationWriteQueueTest, WritesQueuedWhileTheThreadIsBusyReachTheFileInOneCommit) {
  std::promise<void> secondRan;
  std::promise<void> goOn;
  std::shared_future<void> mayGoOn = goOn.get_future().share();
  {
    test::TaskQueueHold hold(*queue);
    ASSERT_TRUE(hold.started());
    queueInsert("m1");
    // The second write of the batch waits, its transaction open, while the file is read.
    writes->add(
        store,
        [&, message = text("m2", "bob")](QVDatabase& db) {
          const bool inserted = db.insertMessage(message, false);
          secondRan.set_value();
          mayGoOn.wait();
          return inserted;
        },
        record("m2"));
    queueInsert("m3");
  }
  ASSERT_EQ(std::future_status::ready, secondRan.get_future().wait_for(test::kLongEnough));
  EXPECT_EQ(0, rowCount());  // one at a time, m1 would be there by now
  goOn.set_value();
  ASSERT_TRUE(writes->waitForQueuedWrites(test::kLongEnoughMs));
  EXPECT_EQ(3, rowCount());
  EXPECT_EQ((std::vector<std::string>{written("m1"), written("m2"), written("m3")}), outcomes());
}

TEST_F(QVConversationWriteQueueTest, AFailingWriteOrOneThatBreaksTheCommitCostsOnlyItself) {
  struct Case {
    const char* name;
    // RAISE(ABORT) undoes the statement; RAISE(ROLLBACK) the whole transaction, whose commit
    // then fails, so the batch is written again one write at a time.
    const char* raise;
  };
  for (const Case& c : {Case{"statement", "ABORT"}, Case{"transaction", "ROLLBACK"}}) {
    SCOPED_TRACE(c.name);
    const std::string bad = std::string("bad-") + c.name;
    const std::string first = std::string("first-") + c.name;
    const std::string last = std::string("last-") + c.name;
    file().exec("CREATE TRIGGER refuse BEFORE INSERT ON message WHEN NEW.msgid = '" + bad +
                "' BEGIN SELECT RAISE(" + c.raise + ", 'refused'); END;");
    {
      test::TaskQueueHold hold(*queue);
      ASSERT_TRUE(hold.started());
      queueInsert(first);
      queueInsert(bad);
      queueInsert(last);
    }
    ASSERT_TRUE(writes->waitForQueuedWrites(test::kLongEnoughMs));
    file().exec("DROP TRIGGER refuse");
    EXPECT_EQ(1, rowCount("msgid = '" + first + "'"));
    EXPECT_EQ(0, rowCount("msgid = '" + bad + "'"));
    EXPECT_EQ(1, rowCount("msgid = '" + last + "'"));
    const std::vector<std::string> seen = outcomes();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{written(first), failed(bad), written(last)}),
              std::vector<std::string>(seen.end() - 3, seen.end()));
  }
}

TEST_F(QVConversationWriteQueueTest, DroppedWritesAreToldSoAndLaterWritesStillRun) {
  test::Gate gate;
  std::promise<void> running;
  writes->add(
      store,
      [&](QVDatabase&) {
        running.set_value();
        gate.wait();
        return true;
      },
      record("running"));
  ASSERT_EQ(std::future_status::ready, running.get_future().wait_for(test::kLongEnough));
  queueInsert("m1");
  queueInsert("m2");
  // The drop tells the dropped writes at once, then waits for the write under way.
  std::thread dropper([&] { writes->dropQueuedWrites(); });
  EXPECT_TRUE(test::eventually([&] { return outcomes().size() == 2; }));
  gate.open();
  dropper.join();
  const std::string dropped = ":" + std::to_string(QVConversationWriteQueue::DROPPED);
  EXPECT_EQ((std::vector<std::string>{"m1" + dropped, "m2" + dropped, written("running")}),
            outcomes());
  queueInsert("m3");
  ASSERT_TRUE(writes->waitForQueuedWrites(test::kLongEnoughMs));
  EXPECT_EQ(1, rowCount());
  EXPECT_EQ(written("m3"), outcomes().back());
}

TEST_F(QVConversationWriteQueueTest, WithoutAnOpenFileOrAStoreAWriteFails) {
  writes->add(
      nullptr, [](QVDatabase&) { return true; }, record("nowhere"));
  ASSERT_TRUE(writes->waitForQueuedWrites(test::kLongEnoughMs));
  database->close();
  queueInsert("closed");
  ASSERT_TRUE(writes->waitForQueuedWrites(test::kLongEnoughMs));
  EXPECT_EQ((std::vector<std::string>{failed("nowhere"), failed("closed")}), outcomes());
}

}  // namespace
}  // namespace quorvex
