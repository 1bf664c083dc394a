// The conversation list at login: 10,000 conversations over 100,000 and 1,000,000 messages,
// loaded whole. Beside the store, in the same run and on the same file, the SQLite C API:
//
//   ConversationList_Store:            QVDatabase::loadAllConversationsFromDB (counts, newest
//                                      message decoded and registered as live, conversations
//                                      built and filled).
//   ConversationList_ManagerFirstList: QVConversationManager::getConversations on a new
//                                      manager: the store's list, then the cache filled.
//   ConversationList_GroupedAggregate: one grouped aggregate that reads every message row with
//                                      its body (every column, MAX of servertime, COUNT and SUM
//                                      of isread per conversation), then every conversation
//                                      row; columns read, nothing decoded.
//   ConversationList_IndexPlan:        the store's own statements (the counts of each
//                                      conversation from ranges of the index on
//                                      (conversation, isread) and its newest row by one
//                                      index seek, then every conversation row); columns
//                                      read, nothing decoded.
//
// The file is made once per size, before the first measured run of it, and stays warm in the
// page cache; each benchmark opens its own connection outside the measured time. Messages are
// spread over the conversations in turn (rows of one conversation are far apart in the file),
// 4 of 5 read, bodies a stored text message of usual length. Run with
// --benchmark_repetitions and read the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchMessageFile.h"
#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVConversationTable.h"
#include "QVDatabase.h"
#include "QVDatabaseSchema.h"

namespace {

using quorvex::QVConversationManager;
using quorvex::QVConversationTable;
using quorvex::QVDatabase;
using quorvex::QVDatabaseSchema;
using quorvex::bench::BenchMessageFile;

constexpr int kConversations = 10000;
const char* const kUser = BenchMessageFile::kUser;

void BM_ConversationList_Store(benchmark::State& state) {
  BenchMessageFile& file =
      BenchMessageFile::get(static_cast<int>(state.range(0)), kConversations);
  QVDatabase store(file.pathUtil());
  if (!file.ready() || !store.open(kUser, "device", false)) {
    state.SkipWithError("cannot make the file");
    return;
  }
  for (auto _ : state) {
    auto conversations = store.loadAllConversationsFromDB();
    if (conversations.size() != static_cast<size_t>(kConversations)) {
      state.SkipWithError("not every conversation was listed");
    }
    benchmark::DoNotOptimize(conversations.data());
    // Freeing the list is the holder's business, later.
    state.PauseTiming();
    conversations.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kConversations);
}

// What the conversation manager adds to the store's list at its first getConversations: the
// conversations get the manager's database and queue and fill its cache.
void BM_ConversationList_ManagerFirstList(benchmark::State& state) {
  BenchMessageFile& file =
      BenchMessageFile::get(static_cast<int>(state.range(0)), kConversations);
  auto store = std::make_shared<QVDatabase>(file.pathUtil());
  if (!file.ready() || !store->open(kUser, "device", false)) {
    state.SkipWithError("cannot make the file");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto manager = std::make_unique<QVConversationManager>(nullptr, store);
    state.ResumeTiming();
    auto conversations = manager->getConversations();
    if (conversations.size() != static_cast<size_t>(kConversations)) {
      state.SkipWithError("not every conversation was listed");
    }
    benchmark::DoNotOptimize(conversations.data());
    state.PauseTiming();
    conversations.clear();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kConversations);
}

// Steps the statement to its end, reading every column of every row.
bool readAll(sqlite3* db, const std::string& sql, long long& bytes) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
      bytes += sqlite3_column_bytes(statement, i);
    }
  }
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE;
}

template <class Statements>
void runCApi(benchmark::State& state, Statements&& statements) {
  BenchMessageFile& file =
      BenchMessageFile::get(static_cast<int>(state.range(0)), kConversations);
  sqlite3* db = nullptr;
  if (!file.ready() ||
      sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot make the file");
    sqlite3_close(db);
    return;
  }
  long long bytes = 0;
  for (auto _ : state) {
    for (const std::string& sql : statements) {
      if (!readAll(db, sql, bytes)) state.SkipWithError("a statement failed");
    }
  }
  benchmark::DoNotOptimize(bytes);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kConversations);
}

void BM_ConversationList_GroupedAggregate(benchmark::State& state) {
  runCApi(state, std::vector<std::string>{
                     "SELECT *, MAX(servertime), COUNT(*) AS totalCount, SUM(isread) AS readCount "
                     "FROM message GROUP BY conversation",
                     QVConversationTable::selectAllSql()});
}

void BM_ConversationList_IndexPlan(benchmark::State& state) {
  runCApi(state, std::vector<std::string>{
                     QVConversationTable::allSummariesSql(QVDatabaseSchema::kColumnServerTime),
                     QVConversationTable::selectAllSql()});
}

BENCHMARK(BM_ConversationList_Store)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationList_ManagerFirstList)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationList_GroupedAggregate)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationList_IndexPlan)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
