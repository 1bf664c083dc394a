// The conversation list at login: 10,000 conversations over 100,000 and 1,000,000 messages,
// loaded whole. Beside the store, in the same run and on the same file, the SQLite C API:
//
//   ConversationList_Store:            QVDatabase::loadAllConversationsFromDB (counts, newest
//                                      message decoded and registered as live, conversations
//                                      built and filled).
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
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVConversation.h"
#include "QVConversationTable.h"
#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVMessage.h"
#include "QVMessageEncoder.h"
#include "QVPathUtil.h"
#include "QVTextMessageBody.h"

namespace {

using quorvex::QVConversationTable;
using quorvex::QVDatabase;
using quorvex::QVDatabaseSchema;
using quorvex::QVMessage;
using quorvex::QVMessageEncoder;
using quorvex::QVPathUtil;
using quorvex::QVTextMessageBody;

constexpr int kConversations = 10000;
const char* const kUser = "bench";

int exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// A store's file of `messages` messages over kConversations conversations.
class ConversationFile {
 public:
  static ConversationFile& get(int messages) {
    static std::map<int, std::unique_ptr<ConversationFile>> files;
    auto& file = files[messages];
    if (!file) file.reset(new ConversationFile(messages));
    return *file;
  }
  ~ConversationFile() { std::filesystem::remove_all(mFolder); }

  std::shared_ptr<QVPathUtil> pathUtil() const { return mPathUtil; }
  const std::string& path() const { return mPath; }
  bool ready() const { return mReady; }

 private:
  explicit ConversationFile(int messages) {
    char pattern[] = "/tmp/quorvex-bench-XXXXXX";
    mFolder = mkdtemp(pattern);
    mPathUtil = std::make_shared<QVPathUtil>(mFolder, "", "");
    mPath = mFolder + "/quorvexDB/" + kUser + ".db";
    {
      QVDatabase store(mPathUtil);
      if (!store.open(kUser, "device", false)) return;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(mPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "PRAGMA synchronous=OFF");
    // The indexes made at open are made again at the next open, faster than kept up row by
    // row while the rows go in.
    for (const std::string& index :
         {QVDatabaseSchema::kIndexMessageServerTime, QVDatabaseSchema::kIndexMessageLocalTime,
          QVDatabaseSchema::kIndexMessageRead, QVDatabaseSchema::kIndexConversationNocase}) {
      exec(db, "DROP INDEX " + index);
    }
    auto sample = QVMessage::createReceiveMessage(
        "peer", kUser,
        std::make_shared<QVTextMessageBody>("a received text message of a usual length, ok?"),
        QVMessage::CHAT, "1");
    const std::string body = QVMessageEncoder::encodeToJson(*sample, true);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(messages - 1) +
         ") INSERT INTO message (msgid, msgtime, msgdirection, conversation, isread, isacked, "
         "isneedgroupack, isdelivered, islistened, status, msgbody, msgtype, bodytype, "
         "servertime) SELECT 100000000 + i, 1700000000000 + i, 1, 'peer' || (i % " +
         std::to_string(kConversations) +
         "), i % 5 != 0, 0, 0, 0, 0, 2, ?1, 0, 0, 1700000000000 + i FROM n")
            .c_str(),
        -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    exec(db, "BEGIN");
    const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    const bool rows =
        exec(db,
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(kConversations - 1) +
                 ") INSERT INTO conversation (id, type, ext, unreadcount) SELECT 'peer' || i, 0, "
                 "'', i % 3 FROM n") == SQLITE_OK;
    exec(db, "COMMIT");
    sqlite3_close(db);
    QVDatabase store(mPathUtil);
    mReady = inserted && rows && store.open(kUser, "device", false);
  }

  std::string mFolder;
  std::string mPath;
  std::shared_ptr<QVPathUtil> mPathUtil;
  bool mReady = false;
};

void BM_ConversationList_Store(benchmark::State& state) {
  ConversationFile& file = ConversationFile::get(static_cast<int>(state.range(0)));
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
  ConversationFile& file = ConversationFile::get(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_ConversationList_GroupedAggregate)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversationList_IndexPlan)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
