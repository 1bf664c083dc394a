// The SQLite C API beside the store, for benchmarks that put the store's cost next to the
// raw library's: message rows written by one prepared INSERT OR IGNORE of the same 14 columns
// the store writes, and synchronous=OFF on every connection the program opens (so that the
// numbers measure the code rather than the disk; the store itself leaves synchronous as
// SQLite sets it).
#ifndef QUORVEX_BENCH_RAWMESSAGEROWS_H
#define QUORVEX_BENCH_RAWMESSAGEROWS_H

#include <sqlite3.h>

#include <string>

#include "QVMessage.h"

namespace quorvex {
namespace bench {

// The values the store writes for a received one-to-one message, made before the measured
// part (the JSON with QVMessageEncoder::encodeToJson(message, true)).
struct RawMessageRow {
  std::string id;
  std::string conversation;
  std::string json;
  long long localTime = 0;
  long long serverTime = 0;
  int isAcked = 0;
};

// Every connection opened from now on in this program, the store's included.
inline void synchronousOffEverywhere() {
  static const bool registered =
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(
          +[](sqlite3* db, char**, const sqlite3_api_routines*) {
            return sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
          })) == SQLITE_OK;
  (void)registered;
}

// The insert of a message row, prepared once on a connection to a file of the store's
// schema.
class RawMessageInsert {
 public:
  explicit RawMessageInsert(sqlite3* db) {
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO message (msgid, msgtime, msgdirection, "
                       "conversation, msgbody, isread, isacked, isneedgroupack, isdelivered, "
                       "islistened, status, msgtype, bodytype, servertime) VALUES (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &mInsert, nullptr);
  }
  ~RawMessageInsert() { sqlite3_finalize(mInsert); }
  RawMessageInsert(const RawMessageInsert&) = delete;
  RawMessageInsert& operator=(const RawMessageInsert&) = delete;

  bool insert(const RawMessageRow& row) {
    if (!mInsert) return false;
    sqlite3_bind_text(mInsert, 1, row.id.data(), static_cast<int>(row.id.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(mInsert, 2, row.localTime);
    sqlite3_bind_int(mInsert, 3, QVMessage::RECEIVE);
    sqlite3_bind_text(mInsert, 4, row.conversation.data(),
                      static_cast<int>(row.conversation.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(mInsert, 5, row.json.data(), static_cast<int>(row.json.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int(mInsert, 6, 0);
    sqlite3_bind_int(mInsert, 7, row.isAcked);
    for (int column = 8; column <= 10; ++column) sqlite3_bind_int(mInsert, column, 0);
    sqlite3_bind_int(mInsert, 11, QVMessage::SUCCESS);
    sqlite3_bind_int(mInsert, 12, QVMessage::CHAT);
    sqlite3_bind_int(mInsert, 13, 0);
    sqlite3_bind_int64(mInsert, 14, row.serverTime);
    const bool done = sqlite3_step(mInsert) == SQLITE_DONE;
    sqlite3_reset(mInsert);
    return done;
  }

 private:
  sqlite3_stmt* mInsert = nullptr;
};

}  // namespace bench
}  // namespace quorvex

#endif  // QUORVEX_BENCH_RAWMESSAGEROWS_H
