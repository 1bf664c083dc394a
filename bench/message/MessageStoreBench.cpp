// The received-message store path as the receive pipeline runs it: per batch of 100 text
// messages over 10 conversations, the existence check of every id, then one
// insertMessages(batch, true). Beside it, in the same run and on a file of the same schema,
// the SQLite C API inserting the same rows: one prepared INSERT OR IGNORE of the same 14
// values, the JSON made beforehand, one transaction per batch.
//
//   ReceivedBatch_Store:         messagesAlreadyExist(ids), then insertMessages.
//   ReceivedBatch_StoreEachCheck: isMessageAlreadyExist per id (each its own read), then
//                                insertMessages.
//   ReceivedBatch_CApi:          the rows alone, through sqlite3_* directly.
//
// Messages and JSON are made outside the measured time. synchronous=OFF on every connection
// of these benchmarks (SynchronousOff), so the numbers measure the code rather than the
// disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QVDatabase.h"
#include "QVMessage.h"
#include "QVMessageEncoder.h"
#include "QVPathUtil.h"
#include "QVTextMessageBody.h"
#include "RawMessageRows.h"

namespace {

using quorvex::QVDatabase;
using quorvex::QVMessage;
using quorvex::QVMessageEncoder;
using quorvex::QVPathUtil;
using quorvex::QVTextMessageBody;
using quorvex::bench::RawMessageInsert;
using quorvex::bench::RawMessageRow;
using Batch = std::vector<std::shared_ptr<QVMessage>>;

constexpr int kBatch = 100;
constexpr int kConversations = 10;

// A work folder for one benchmark with the store's schema, removed afterwards.
class BenchFolder {
 public:
  BenchFolder() {
    char pattern[] = "/tmp/quorvex-bench-XXXXXX";
    mFolder = mkdtemp(pattern);
    mPathUtil = std::make_shared<QVPathUtil>(mFolder, "", "");
  }
  ~BenchFolder() { std::filesystem::remove_all(mFolder); }

  std::shared_ptr<QVPathUtil> pathUtil() const { return mPathUtil; }
  std::string dbFile(const std::string& user) const {
    return mFolder + "/quorvexDB/" + user + ".db";
  }

 private:
  quorvex::bench::SynchronousOff mSynchronousOff;
  std::string mFolder;
  std::shared_ptr<QVPathUtil> mPathUtil;
};

// The next batch of received messages, ids never used before.
Batch nextBatch(long long& nextId) {
  Batch batch;
  batch.reserve(kBatch);
  for (int i = 0; i < kBatch; ++i) {
    const std::string peer = "peer" + std::to_string(i % kConversations);
    auto message = QVMessage::createReceiveMessage(
        peer, "bench",
        std::make_shared<QVTextMessageBody>("a received text message of a usual length, ok?"),
        QVMessage::CHAT, std::to_string(nextId++));
    message->setTimestamp(1700000000000LL + nextId);
    message->setLocalTime(1700000000000LL + nextId);
    batch.push_back(std::move(message));
  }
  return batch;
}

template <class CheckExistence>
void runStore(benchmark::State& state, CheckExistence&& checkExistence) {
  BenchFolder folder;
  QVDatabase store(folder.pathUtil());
  if (!store.open("bench", "device", false)) state.SkipWithError("cannot open the store");
  long long nextId = 1000000000;
  Batch batch;
  std::vector<std::string> ids;
  for (auto _ : state) {
    state.PauseTiming();
    batch = nextBatch(nextId);
    ids.clear();
    for (const auto& message : batch) ids.push_back(message->msgId());
    state.ResumeTiming();
    checkExistence(store, ids);
    if (!store.insertMessages(batch, true)) state.SkipWithError("insert failed");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ReceivedBatch_Store(benchmark::State& state) {
  runStore(state, [](QVDatabase& store, const std::vector<std::string>& ids) {
    benchmark::DoNotOptimize(store.messagesAlreadyExist(ids));
  });
}

void BM_ReceivedBatch_StoreEachCheck(benchmark::State& state) {
  runStore(state, [](QVDatabase& store, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) benchmark::DoNotOptimize(store.isMessageAlreadyExist(id));
  });
}

void BM_ReceivedBatch_CApi(benchmark::State& state) {
  BenchFolder folder;
  {
    // The same schema and indexes as the store's file.
    QVDatabase store(folder.pathUtil());
    if (!store.open("raw", "device", false)) state.SkipWithError("cannot make the file");
  }
  sqlite3* db = nullptr;
  sqlite3_open_v2(folder.dbFile("raw").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  long long nextId = 1000000000;
  std::vector<RawMessageRow> rows;
  {
    RawMessageInsert insert(db);
    for (auto _ : state) {
      state.PauseTiming();
      rows.clear();
      for (const auto& message : nextBatch(nextId)) {
        rows.push_back({message->msgId(), message->conversationId(),
                        QVMessageEncoder::encodeToJson(*message, true), message->localTime(),
                        message->timestamp()});
      }
      state.ResumeTiming();
      sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
      for (const RawMessageRow& row : rows) {
        if (!insert.insert(row)) state.SkipWithError("insert failed");
      }
      sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_ReceivedBatch_Store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceivedBatch_StoreEachCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceivedBatch_CApi)->Unit(benchmark::kMicrosecond);

}  // namespace
