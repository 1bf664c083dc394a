// A conversation marked read message by message, as an application marks what it showed:
// 1,000 markMessageAsRead calls on one conversation of 1,000 unread received messages, timed
// until the conversation queue has written every mark to the file. Beside it, in the same run
// and on a file of the same schema, one raw transaction through the SQLite C API that makes
// the same 1,000 updates (synchronous=FULL, in the store's journal mode).
//
//   ReadMarks1000_Conversation / ReadMarks1000_CApi
//
// Between iterations, outside the measured time, every mark is taken back. syncs_per_run
// counts what each row asked of the disk (SyncCountingVfs). The store keeps its own
// synchronisation.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVDatabase.h"
#include "QVMessage.h"
#include "QVPathUtil.h"
#include "QVTaskQueue.h"
#include "QVTextMessageBody.h"
#include "SyncCountingVfs.h"

namespace {

using quorvex::QVConversation;
using quorvex::QVConversationManager;
using quorvex::QVDatabase;
using quorvex::QVMessage;
using quorvex::QVPathUtil;
using quorvex::QVTextMessageBody;
using quorvex::test::SyncCountingVfs;

constexpr int kMarks = 1000;
constexpr auto kWritesWait = std::chrono::seconds(120);
const char* const kUser = "bench";
const char* const kPeer = "peer";

std::string msgId(int i) { return std::to_string(100000000 + i); }

// A store whose user has one conversation of kMarks unread received messages, in a folder
// of its own that goes with the object.
class UnreadConversation {
 public:
  UnreadConversation() {
    SyncCountingVfs::install();
    char pattern[] = "/tmp/quorvex-bench-XXXXXX";
    mFolder = ::mkdtemp(pattern);
    mPathUtil = std::make_shared<QVPathUtil>(mFolder, "", "");
    mDatabase = std::make_shared<QVDatabase>(mPathUtil);
    if (!mDatabase->open(kUser, "device", false)) return;
    std::vector<std::shared_ptr<QVMessage>> messages;
    for (int i = 0; i < kMarks; ++i) {
      auto message = QVMessage::createReceiveMessage(
          kPeer, kUser,
          std::make_shared<QVTextMessageBody>("a received text message of a usual length, ok?"),
          QVMessage::CHAT, msgId(i));
      message->setTimestamp(1700000000000LL + i);
      message->setLocalTime(1700000000000LL + i);
      messages.push_back(std::move(message));
    }
    mReady = mDatabase->insertMessages(messages, false);
  }
  ~UnreadConversation() {
    mDatabase->close();
    std::filesystem::remove_all(mFolder);
  }

  bool ready() const { return mReady; }
  const std::shared_ptr<QVDatabase>& database() const { return mDatabase; }
  std::string dbFile() const { return mPathUtil->dbPathForUser(kUser); }

 private:
  std::string mFolder;
  std::shared_ptr<QVPathUtil> mPathUtil;
  std::shared_ptr<QVDatabase> mDatabase;
  bool mReady = false;
};

// The syncs the measured parts of the runs asked of the disk, per run.
void reportSyncs(benchmark::State& state, long long measuredSyncs) {
  state.counters["syncs_per_run"] =
      static_cast<double>(measuredSyncs) / static_cast<double>(state.iterations());
}

// Every message of the conversation marked, each by its own call, and written.
bool markEach(QVConversationManager& manager, QVConversation& conversation, bool isRead) {
  for (int i = 0; i < kMarks; ++i) {
    if (!conversation.markMessageAsRead(msgId(i), isRead)) return false;
  }
  return manager.taskQueue()->waitForQueuedTasks(kWritesWait);
}

void BM_ReadMarks1000_Conversation(benchmark::State& state) {
  UnreadConversation file;
  QVConversationManager manager(nullptr, file.database());
  const auto conversation = manager.conversationWithType(kPeer, QVConversation::CHAT, true, true);
  if (!file.ready() || !conversation) {
    state.SkipWithError("cannot make the conversation");
    return;
  }
  long long syncs = 0;
  for (auto _ : state) {
    const long long before = SyncCountingVfs::syncs();
    const bool marked = markEach(manager, *conversation, true);
    syncs += SyncCountingVfs::syncs() - before;
    state.PauseTiming();
    const bool unmarked = markEach(manager, *conversation, false);
    state.ResumeTiming();
    if (!marked || !unmarked) {
      state.SkipWithError("a mark was not written in time");
      return;
    }
  }
  reportSyncs(state, syncs);
}

// The same updates in one transaction.
bool updateAll(sqlite3* db, sqlite3_stmt* update, int isRead) {
  if (sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  bool done = true;
  for (int i = 0; i < kMarks; ++i) {
    const std::string id = msgId(i);
    sqlite3_bind_int(update, 1, isRead);
    sqlite3_bind_text(update, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    done = sqlite3_step(update) == SQLITE_DONE && done;
    sqlite3_reset(update);
  }
  return sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK && done;
}

void BM_ReadMarks1000_CApi(benchmark::State& state) {
  UnreadConversation file;
  file.database()->close();
  sqlite3* db = nullptr;
  sqlite3_stmt* update = nullptr;
  if (!file.ready() ||
      sqlite3_open_v2(file.dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "UPDATE message SET isread = ? WHERE msgid = ?", -1, &update,
                         nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the file");
  } else {
    long long syncs = 0;
    for (auto _ : state) {
      const long long before = SyncCountingVfs::syncs();
      const bool marked = updateAll(db, update, 1);
      syncs += SyncCountingVfs::syncs() - before;
      state.PauseTiming();
      const bool unmarked = updateAll(db, update, 0);
      state.ResumeTiming();
      if (!marked || !unmarked) {
        state.SkipWithError("an update failed");
        break;
      }
    }
    reportSyncs(state, syncs);
  }
  sqlite3_finalize(update);
  sqlite3_close(db);
}

BENCHMARK(BM_ReadMarks1000_Conversation)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadMarks1000_CApi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
