// A store's file for the benchmarks: `messages` received text messages spread over
// `conversations` conversations in turn ("peer0", "peer1", ...; rows of one conversation lie
// far apart in the file), one millisecond apart (message i at 1700000000000 + i, on both
// clocks), 4 of 5 read, each with a conversation row. Made once per size with the SQLite C
// API, before the first measured run that asks for it, then opened once by the store so
// that its indexes are made; it stays warm in the page cache and is removed at exit.
#ifndef QUORVEX_BENCH_BENCHMESSAGEFILE_H
#define QUORVEX_BENCH_BENCHMESSAGEFILE_H

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVMessage.h"
#include "QVMessageEncoder.h"
#include "QVPathUtil.h"
#include "QVTextMessageBody.h"

namespace quorvex {
namespace bench {

class BenchMessageFile {
 public:
  static constexpr const char* kUser = "bench";
  static constexpr long long kFirstTime = 1700000000000LL;

  static BenchMessageFile& get(int messages, int conversations) {
    static std::map<std::pair<int, int>, std::unique_ptr<BenchMessageFile>> files;
    auto& file = files[{messages, conversations}];
    if (!file) file.reset(new BenchMessageFile(messages, conversations));
    return *file;
  }
  ~BenchMessageFile() { std::filesystem::remove_all(mFolder); }

  std::shared_ptr<QVPathUtil> pathUtil() const { return mPathUtil; }
  const std::string& path() const { return mPath; }
  bool ready() const { return mReady; }
  // The id of message i.
  static std::string msgId(int i) { return std::to_string(100000000 + i); }

 private:
  static int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }

  BenchMessageFile(int messages, int conversations) {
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
    const std::string times = std::to_string(kFirstTime) + " + i";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(messages - 1) +
         ") INSERT INTO message (msgid, msgtime, msgdirection, conversation, isread, isacked, "
         "isneedgroupack, isdelivered, islistened, status, msgbody, msgtype, bodytype, "
         "servertime) SELECT 100000000 + i, " + times + ", 1, 'peer' || (i % " +
         std::to_string(conversations) + "), i % 5 != 0, 0, 0, 0, 0, 2, ?1, 0, 0, " + times +
         " FROM n")
            .c_str(),
        -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    exec(db, "BEGIN");
    const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    const bool rows =
        exec(db,
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(conversations - 1) +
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

}  // namespace bench
}  // namespace quorvex

#endif  // QUORVEX_BENCH_BENCHMESSAGEFILE_H
