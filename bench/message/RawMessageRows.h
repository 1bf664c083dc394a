// The SQLite C API beside the store, for benchmarks that put the store's cost next to the
// raw library's: message rows written by one prepared INSERT OR IGNORE of the same 14 columns
// the store writes; synchronous=OFF on every connection opened while a SynchronousOff lives
// (so that the numbers measure the code rather than the disk; the store itself chooses its
// own synchronisation); and durable commits of one row each, the disk's floor under a write
// that must survive a power loss.
#ifndef QUORVEX_BENCH_RAWMESSAGEROWS_H
#define QUORVEX_BENCH_RAWMESSAGEROWS_H

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "QVDatabase.h"
#include "QVMessage.h"
#include "QVPathUtil.h"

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

// synchronous=OFF on every connection opened while it lives, the store's included.
class SynchronousOff {
 public:
  SynchronousOff() { sqlite3_auto_extension(entry()); }
  ~SynchronousOff() { sqlite3_cancel_auto_extension(entry()); }
  SynchronousOff(const SynchronousOff&) = delete;
  SynchronousOff& operator=(const SynchronousOff&) = delete;

 private:
  static void (*entry())() {
    return reinterpret_cast<void (*)()>(
        +[](sqlite3* db, char**, const sqlite3_api_routines*) {
          return sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        });
  }
};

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

// One message-sized row committed durably at a time, through the C API alone, on a file the
// store made in a folder of its own (so in the journal mode the store gives its files), with
// synchronous=FULL as the store's durable writes have it: the disk's part of a write that
// must survive a power loss. The folder is removed with the object.
class RawDurableCommits {
 public:
  RawDurableCommits() {
    char pattern[] = "/tmp/quorvex-bench-XXXXXX";
    mFolder = ::mkdtemp(pattern);
    auto pathUtil = std::make_shared<QVPathUtil>(mFolder, "", "");
    {
      QVDatabase store(pathUtil);
      if (!store.open("floor", "device", false)) return;
    }
    if (sqlite3_open_v2(pathUtil->dbPathForUser("floor").c_str(), &mDb, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
      return;
    }
    mReady = sqlite3_exec(mDb, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK;
    mInsert = std::make_unique<RawMessageInsert>(mDb);
    mRow.conversation = "bob";
    mRow.json = std::string(kRowJson);
  }
  ~RawDurableCommits() {
    mInsert.reset();
    sqlite3_close(mDb);
    std::filesystem::remove_all(mFolder);
  }
  RawDurableCommits(const RawDurableCommits&) = delete;
  RawDurableCommits& operator=(const RawDurableCommits&) = delete;

  bool ready() const { return mReady; }
  // The next row, in a transaction of its own.
  bool commitOne() {
    mRow.id = std::to_string(++mNextId);
    mRow.localTime = mRow.serverTime = 1700000000000LL + mNextId;
    return mReady && mInsert->insert(mRow);
  }

 private:
  // What the store keeps of a sent text of a few sentences.
  static constexpr const char* kRowJson =
      "{\"from\":\"alice\",\"to\":\"bob\",\"bodies\":[{\"type\":\"txt\",\"msg\":\"See you "
      "at the station at eight, the train leaves at nine. See you at the station at eight, "
      "the train leaves at nine.\"}]}";

  std::string mFolder;
  sqlite3* mDb = nullptr;
  std::unique_ptr<RawMessageInsert> mInsert;
  RawMessageRow mRow;
  long long mNextId = 0;
  bool mReady = false;
};

}  // namespace bench
}  // namespace quorvex

#endif  // QUORVEX_BENCH_RAWMESSAGEROWS_H
