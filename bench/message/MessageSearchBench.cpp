// A page of 20 messages next to a reference message, in a conversation of 100,000 messages,
// towards older (UP) and towards newer (DOWN) messages. Beside the store, in the same run and
// on the same file, the SQLite C API:
//
//   ReferencePage_Store: QVDatabase::loadMoreConversationMessages(conversation, reference id,
//                        20, direction): the reference looked up (its row, decoded), its
//                        rowid, the two page statements, each row decoded and registered as
//                        live, the group read-ack refresh.
//   ReferencePage_CApi:  the reference's rowid and time by its id, then the same two
//                        statements (texts from QVMessageSearchTable), prepared once and reset
//                        for each page; every column of every row read, nothing decoded.
//
// The main log keeps warnings and errors, as a deployed client does: each page writes its
// result line. The reference is the middle message; nobody holds the messages of a page, so each page
// decodes its rows anew. Run with --benchmark_repetitions and read the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <initializer_list>
#include <string>

#include "BenchMessageFile.h"
#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVMessageSearchTable.h"
#include "QuietMainLog.h"

namespace {

using quorvex::QVConversation;
using quorvex::QVDatabase;
using quorvex::QVDatabaseSchema;
using quorvex::QVMessageSearchTable;
using quorvex::bench::BenchMessageFile;

constexpr int kMessages = 100000;
constexpr int kPage = 20;
const char* const kConversation = "peer0";

BenchMessageFile& file() { return BenchMessageFile::get(kMessages, 1); }
std::string referenceId() { return BenchMessageFile::msgId(kMessages / 2); }
QVConversation::QVMessageSearchDirection direction(const benchmark::State& state) {
  return state.range(0) == 0 ? QVConversation::UP : QVConversation::DOWN;
}

void BM_ReferencePage_Store(benchmark::State& state) {
  quorvex::bench::quietMainLog();
  QVDatabase store(file().pathUtil());
  if (!file().ready() || !store.open(BenchMessageFile::kUser, "device", false)) {
    state.SkipWithError("cannot make the file");
    return;
  }
  const std::string reference = referenceId();
  for (auto _ : state) {
    auto page = store.loadMoreConversationMessages(kConversation, reference, kPage,
                                                   direction(state));
    if (page.size() != static_cast<size_t>(kPage)) state.SkipWithError("a short page");
    benchmark::DoNotOptimize(page.data());
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}

// A statement prepared once; each page resets it and binds its values anew.
class Prepared {
 public:
  Prepared(sqlite3* db, const std::string& sql) {
    sqlite3_prepare_v2(db, sql.c_str(), -1, &mStatement, nullptr);
  }
  ~Prepared() { sqlite3_finalize(mStatement); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  bool ok() const { return mStatement != nullptr; }
  // The text first, then the numbers.
  sqlite3_stmt* bind(const std::string& text, std::initializer_list<long long> numbers) {
    sqlite3_reset(mStatement);
    sqlite3_bind_text(mStatement, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    int position = 2;
    for (const long long number : numbers) sqlite3_bind_int64(mStatement, position++, number);
    return mStatement;
  }

 private:
  sqlite3_stmt* mStatement = nullptr;
};

// Steps to the end, reading every column; the number of rows.
int readRows(sqlite3_stmt* statement, long long& bytes) {
  int rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ++rows;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
      bytes += sqlite3_column_bytes(statement, i);
    }
  }
  return rows;
}

void BM_ReferencePage_CApi(benchmark::State& state) {
  sqlite3* db = nullptr;
  if (!file().ready() ||
      sqlite3_open_v2(file().path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot make the file");
    sqlite3_close(db);
    return;
  }
  const std::string& column = QVDatabaseSchema::kColumnServerTime;
  const auto dir = direction(state);
  {
    // The texts as the store makes them; only the values change from page to page.
    Prepared lookup(db, "SELECT rowid, " + column + " FROM message WHERE msgid=?");
    Prepared sameTime(db,
                      QVMessageSearchTable::sameTime({kConversation}, column, dir, 0, 0, 0).sql);
    Prepared beyond(db, QVMessageSearchTable::beyondTime({kConversation}, column, dir, 0, 0).sql);
    if (!lookup.ok() || !sameTime.ok() || !beyond.ok()) state.SkipWithError("cannot prepare");
    const std::string reference = referenceId();
    const std::string conversation = kConversation;
    long long bytes = 0;
    for (auto _ : state) {
      sqlite3_stmt* found = lookup.bind(reference, {});
      if (sqlite3_step(found) != SQLITE_ROW) state.SkipWithError("no reference");
      const long long rowId = sqlite3_column_int64(found, 0);
      const long long time = sqlite3_column_int64(found, 1);
      int rows = readRows(sameTime.bind(conversation, {time, rowId, kPage}), bytes);
      rows += readRows(beyond.bind(conversation, {time, kPage}), bytes);
      if (rows != kPage) state.SkipWithError("a short page");
    }
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kPage);
}

BENCHMARK(BM_ReferencePage_Store)->ArgName("down")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferencePage_CApi)->ArgName("down")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
