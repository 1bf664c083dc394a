// What refusing damaged files costs at open, on a store file of a million messages: the
// probe alone, the whole open of the store (probe and version check included), and beside
// them, in the same run, a bare open with the SQLite C API that reads the version, and the
// C API's own quick check, which reads every page.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Connection.h"
#include "QVDatabase.h"
#include "QVDatabaseProbe.h"
#include "QVPathUtil.h"

namespace {

using quorvex::Connection;
using quorvex::QVDatabase;
using quorvex::QVDatabaseProbe;
using quorvex::QVPathUtil;

constexpr int kMessages = 1000000;

// One work folder whose user "bench" has a million messages in 200 conversations, made by
// the store and filled with the C API once for the whole run.
class MillionMessageFile {
 public:
  static MillionMessageFile& get() {
    static MillionMessageFile file;
    return file;
  }
  ~MillionMessageFile() { std::filesystem::remove_all(mFolder); }

  const std::string& path() const { return mPath; }
  std::shared_ptr<QVPathUtil> pathUtil() const { return mPathUtil; }

 private:
  MillionMessageFile() {
    char pattern[] = "/tmp/quorvex-bench-XXXXXX";
    mFolder = mkdtemp(pattern);
    mPathUtil = std::make_shared<QVPathUtil>(mFolder, "", "");
    {
      QVDatabase store(mPathUtil);
      store.open("bench", "device", false);
    }
    mPath = mFolder + "/quorvexDB/bench.db";
    sqlite3* db = nullptr;
    sqlite3_open_v2(mPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db,
                 ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(kMessages) +
                  ") INSERT INTO message (msgid, msgtime, msgdirection, conversation, isread, "
                  "isacked, isneedgroupack, isdelivered, islistened, status, msgbody, msgtype, "
                  "bodytype, servertime) SELECT 100000000 + i, 1700000000000 + i, i % 2, "
                  "'peer' || (i % 200), 1, 1, 0, 1, 0, 2, '{\"bodies\":[{\"type\":\"txt\","
                  "\"msg\":\"' || printf('%.160c', 'm') || '\"}]}', 0, 0, 1700000000000 + i "
                  "FROM n;")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  std::string mFolder;
  std::string mPath;
  std::shared_ptr<QVPathUtil> mPathUtil;
};

void BM_Probe_Layer(benchmark::State& state) {
  const std::string& path = MillionMessageFile::get().path();
  for (auto _ : state) {
    Connection connection;
    connection.open(path);
    const auto finding = QVDatabaseProbe::check(connection);
    if (finding.damaged) state.SkipWithError("the sound file counts as damaged");
  }
}

void BM_OpenStore_Layer(benchmark::State& state) {
  QVDatabase store(MillionMessageFile::get().pathUtil());
  for (auto _ : state) {
    if (!store.open("bench", "device", false)) state.SkipWithError("open failed");
    store.close();
  }
}

void BM_OpenReadingTheVersion_CApi(benchmark::State& state) {
  const std::string& path = MillionMessageFile::get().path();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version;", -1, &version, nullptr);
    if (sqlite3_step(version) != SQLITE_ROW) state.SkipWithError("no version");
    sqlite3_finalize(version);
    sqlite3_close(db);
  }
}

void BM_QuickCheck_CApi(benchmark::State& state) {
  const std::string& path = MillionMessageFile::get().path();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &check, nullptr);
    while (sqlite3_step(check) == SQLITE_ROW) {
    }
    sqlite3_finalize(check);
    sqlite3_close(db);
  }
}

}  // namespace

BENCHMARK(BM_Probe_Layer)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OpenStore_Layer)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OpenReadingTheVersion_CApi)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QuickCheck_CApi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
