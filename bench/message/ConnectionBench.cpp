// What the access layer costs over the SQLite C API: 100,000 inserts of a 200-byte row in one
// transaction, through Connection/Statement and written directly against sqlite3_*, in the
// same run on files of the same kind.
//
//   PreparedInsert: one statement prepared once, rebound and stepped for every row.
//   PrepareEachRow: StepSql for every row, as the store's row operations run (the layer uses
//                   its kept statement again), beside the C API preparing one for every row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Connection.h"
#include "QVTransaction.h"

namespace {

using quorvex::Connection;
using quorvex::QVAttributeValue;
using quorvex::QVTransaction;

constexpr int kRows = 100000;
const char* const kCreate = "CREATE TABLE row (id INTEGER, body TEXT NOT NULL)";
const char* const kInsert = "INSERT INTO row (id, body) VALUES (?, ?)";
const std::string kBody(200, 'b');

// A fresh database file for one benchmark, removed with its folder afterwards.
class BenchFile {
 public:
  BenchFile() {
    char pattern[] = "/tmp/quorvex-bench-XXXXXX";
    mFolder = mkdtemp(pattern);
    mPath = mFolder + "/bench.db";
  }
  ~BenchFile() { std::filesystem::remove_all(mFolder); }
  const std::string& path() const { return mPath; }

 private:
  std::string mFolder;
  std::string mPath;
};

// The same table on each kind of handle.
sqlite3* openRaw(const BenchFile& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
  return db;
}

void openLayer(const BenchFile& file, Connection& connection) {
  connection.open(file.path());
  connection.StepSql(kCreate);
}

void bindRow(sqlite3_stmt* insert, int i) {
  sqlite3_bind_int64(insert, 1, i);
  sqlite3_bind_text64(insert, 2, kBody.data(), kBody.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Empties the table between runs, outside the measured time.
void emptyTable(benchmark::State& state, sqlite3* db) {
  state.PauseTiming();
  sqlite3_exec(db, "DELETE FROM row", nullptr, nullptr, nullptr);
  state.ResumeTiming();
}

// Runs `insertRows` once per iteration inside one transaction, on our layer or on the C API.
template <class InsertRows>
void runOnLayer(benchmark::State& state, InsertRows&& insertRows) {
  BenchFile file;
  Connection connection;
  openLayer(file, connection);
  for (auto _ : state) {
    {
      QVTransaction transaction(connection);
      insertRows(connection);
      transaction.commit();
    }
    emptyTable(state, connection.handle());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

template <class InsertRows>
void runOnCApi(benchmark::State& state, InsertRows&& insertRows) {
  BenchFile file;
  sqlite3* db = openRaw(file);
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
    insertRows(db);
    sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr);
    emptyTable(state, db);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PreparedInsert_Layer(benchmark::State& state) {
  runOnLayer(state, [&](Connection& connection) {
    const auto insert = connection.MakeStmt(kInsert);
    for (int i = 0; i < kRows; ++i) {
      insert->Bind(1, static_cast<long long>(i));
      insert->Bind(2, kBody);
      if (insert->Step() != SQLITE_DONE) state.SkipWithError("insert failed");
      insert->Reset();
    }
  });
}

void BM_PreparedInsert_CApi(benchmark::State& state) {
  runOnCApi(state, [&](sqlite3* db) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      bindRow(insert, i);
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  });
}

void BM_PrepareEachRow_Layer(benchmark::State& state) {
  runOnLayer(state, [&](Connection& connection) {
    for (int i = 0; i < kRows; ++i) {
      if (connection.StepSql(kInsert, {static_cast<long long>(i), kBody}) != SQLITE_DONE) {
        state.SkipWithError("insert failed");
      }
    }
  });
}

void BM_PrepareEachRow_CApi(benchmark::State& state) {
  runOnCApi(state, [&](sqlite3* db) {
    for (int i = 0; i < kRows; ++i) {
      sqlite3_stmt* insert = nullptr;
      sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr);
      bindRow(insert, i);
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
      sqlite3_finalize(insert);
    }
  });
}

}  // namespace

BENCHMARK(BM_PreparedInsert_Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreparedInsert_CApi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrepareEachRow_Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrepareEachRow_CApi)->Unit(benchmark::kMillisecond)->UseRealTime();
