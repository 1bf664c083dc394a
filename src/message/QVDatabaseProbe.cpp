#include "QVDatabaseProbe.h"

#include <sqlite3.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Connection.h"
#include "QVPathUtil.h"
#include "QVDatabaseSchema.h"
#include "QVTransaction.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;
using Finding = QVDatabaseProbe::Finding;

// SQLite names the index behind a table's first PRIMARY KEY or UNIQUE column so.
std::string autoIndexOf(const std::string& table) { return "sqlite_autoindex_" + table + "_1"; }

struct IndexProbe {
  std::string index;
  const std::string& table;
  const std::string& column;  // the index's first column
  // The index's collation of that column, so that its first and last entries are read
  // without a sort.
  std::string collation = "";
};

const std::vector<std::reference_wrapper<const std::string>>& tables() {
  static const std::vector<std::reference_wrapper<const std::string>>& names =
      lasting(std::vector<std::reference_wrapper<const std::string>>{
          Schema::kTableProfile, Schema::kTableMessage, Schema::kTableGroupAcks,
          Schema::kTableConversation, Schema::kTableContact, Schema::kTableBlacklist,
          Schema::kTableGroup, Schema::kTableChatroom});
  return names;
}

const std::vector<IndexProbe>& indexes() {
  static const std::vector<IndexProbe>& probes = lasting(std::vector<IndexProbe>{
      {autoIndexOf(Schema::kTableProfile), Schema::kTableProfile, Schema::kColumnUserName},
      {autoIndexOf(Schema::kTableMessage), Schema::kTableMessage, Schema::kColumnMsgId},
      {Schema::kIndexMessage, Schema::kTableMessage, Schema::kColumnConversation},
      {Schema::kIndexMessageServerTime, Schema::kTableMessage, Schema::kColumnConversation},
      {Schema::kIndexMessageLocalTime, Schema::kTableMessage, Schema::kColumnConversation},
      {Schema::kIndexMessageRead, Schema::kTableMessage, Schema::kColumnConversation},
      {autoIndexOf(Schema::kTableGroupAcks), Schema::kTableGroupAcks, Schema::kColumnMsgId},
      {autoIndexOf(Schema::kTableConversation), Schema::kTableConversation, Schema::kColumnId},
      {Schema::kIndexConversationNocase, Schema::kTableConversation, Schema::kColumnId,
       " COLLATE NOCASE"},
      {autoIndexOf(Schema::kTableContact), Schema::kTableContact, Schema::kColumnUserName},
      {autoIndexOf(Schema::kTableBlacklist), Schema::kTableBlacklist, Schema::kColumnUserName},
      {autoIndexOf(Schema::kTableGroup), Schema::kTableGroup, Schema::kColumnGroupId},
      {autoIndexOf(Schema::kTableChatroom), Schema::kTableChatroom, Schema::kColumnChatroomId},
  });
  return probes;
}

bool isDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Runs `sql` to its end, handing every row to `onRow`; a finding when SQLite reports damage
// while preparing or stepping.
template <class OnRow>
Finding read(Connection& connection, const std::string& where, const std::string& sql,
             OnRow&& onRow) {
  Finding finding;
  int code = SQLITE_OK;
  const auto statement = connection.MakeStmt(sql);
  if (!statement) {
    code = sqlite3_extended_errcode(connection.handle());
  } else {
    while ((code = statement->Step()) == SQLITE_ROW) onRow(*statement);
  }
  if (isDamage(code)) {
    finding.damaged = true;
    finding.where = where;
    finding.code = code;
    finding.message = sqlite3_errmsg(connection.handle());
  }
  return finding;
}

Finding read(Connection& connection, const std::string& where, const std::string& sql) {
  return read(connection, where, sql, [](Statement&) {});
}

// --- The log's own format: a 32-byte header, then frames of a 24-byte header and a page ---

constexpr std::size_t kLogHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
// The last bit tells the byte order of the words the checksums add up.
constexpr std::uint32_t kLogMagic = 0x377f0682;

std::uint32_t bigEndianWord(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::uint32_t littleEndianWord(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

struct LogChecksum {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  bool operator==(const LogChecksum& other) const {
    return first == other.first && second == other.second;
  }
};

class LogFile {
 public:
  explicit LogFile(std::string bytes) : mBytes(std::move(bytes)) {}

  bool headerIsSound() const {
    if (mBytes.size() < kLogHeaderBytes || (bigEndianWord(mBytes, 0) & ~1u) != kLogMagic) {
      return false;
    }
    const std::uint32_t pageSize = bigEndianWord(mBytes, 8);
    return pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0 &&
           add({}, 0, 24) == stored(24);
  }
  // Frames carrying the header's salts, as far as the file holds whole ones.
  std::size_t frameCount() const {
    std::size_t frames = 0;
    while (offset(frames) + frameBytes() <= mBytes.size() &&
           mBytes.compare(offset(frames) + 8, 8, mBytes, 16, 8) == 0) {
      ++frames;
    }
    return frames;
  }
  // Whether the frame's checksum, going on from `before`, holds.
  bool frameHolds(std::size_t frame, LogChecksum before) const {
    return frameSum(frame, before) == stored(offset(frame) + 16);
  }
  LogChecksum frameSum(std::size_t frame, LogChecksum before) const {
    return add(add(before, offset(frame), 8), offset(frame) + kFrameHeaderBytes, pageSize());
  }
  LogChecksum storedSum(std::size_t frame) const { return stored(offset(frame) + 16); }
  LogChecksum headerSum() const { return stored(24); }
  bool endsATransaction(std::size_t frame) const {
    return bigEndianWord(mBytes, offset(frame) + 4) != 0;
  }

 private:
  std::size_t pageSize() const { return bigEndianWord(mBytes, 8); }
  std::size_t frameBytes() const { return kFrameHeaderBytes + pageSize(); }
  std::size_t offset(std::size_t frame) const { return kLogHeaderBytes + frame * frameBytes(); }
  LogChecksum stored(std::size_t at) const {
    return {bigEndianWord(mBytes, at), bigEndianWord(mBytes, at + 4)};
  }
  LogChecksum add(LogChecksum sum, std::size_t at, std::size_t length) const {
    const bool bigEndian = (bigEndianWord(mBytes, 0) & 1u) != 0;
    for (std::size_t i = at; i + 8 <= at + length; i += 8) {
      sum.first += (bigEndian ? bigEndianWord(mBytes, i) : littleEndianWord(mBytes, i)) +
                   sum.second;
      sum.second += (bigEndian ? bigEndianWord(mBytes, i + 4) : littleEndianWord(mBytes, i + 4)) +
                    sum.first;
    }
    return sum;
  }

  const std::string mBytes;
};

// A frame past `broken` whose checksum holds going on from the broken frame's stored one and
// that ends a transaction: committed work SQLite would drop.
bool commitFollows(const LogFile& log, std::size_t broken, std::size_t frames) {
  LogChecksum sum = log.storedSum(broken);
  for (std::size_t frame = broken + 1; frame < frames; ++frame) {
    if (!log.frameHolds(frame, sum)) return false;
    if (log.endsATransaction(frame)) return true;
    sum = log.storedSum(frame);
  }
  return false;
}

Finding damagedLog(const std::string& message) {
  Finding finding;
  finding.damaged = true;
  finding.where = "the log";
  finding.code = SQLITE_CORRUPT;
  finding.message = message;
  return finding;
}

Finding logDroppingCommits(std::size_t brokenFrame) {
  Finding finding;
  finding.dropsCommits = true;
  finding.where = "the log";
  finding.code = SQLITE_CORRUPT;
  finding.message = "frame " + std::to_string(brokenFrame) +
                    " does not hold and committed frames follow it";
  return finding;
}

}  // namespace

QVDatabaseProbe::Finding QVDatabaseProbe::checkLog(const std::string& logPath) {
  std::string bytes;
  if (!QVPathUtil::readFile(logPath, bytes) || bytes.empty()) return Finding();
  // Shorter than a header: the first write of the log was cut off, before any commit.
  if (bytes.size() < kLogHeaderBytes) return Finding();
  const LogFile log(std::move(bytes));
  if (!log.headerIsSound()) return damagedLog("its header does not hold");
  const std::size_t frames = log.frameCount();
  LogChecksum sum = log.headerSum();
  for (std::size_t frame = 0; frame < frames; ++frame) {
    if (!log.frameHolds(frame, sum)) {
      if (!commitFollows(log, frame, frames)) return Finding();
      return logDroppingCommits(frame);
    }
    sum = log.storedSum(frame);
  }
  return Finding();
}

QVDatabaseProbe::Finding QVDatabaseProbe::check(Connection& connection) {
  // One read transaction for all the reads: the file is locked and its header checked once
  // instead of once per statement. It writes nothing and is only rolled back.
  QVTransaction readOnly(connection);
  std::set<std::string> objects;
  Finding finding = read(connection, "the schema", "SELECT type, name, tbl_name, sql FROM "
                                                   "sqlite_master",
                         [&](Statement& row) { objects.insert(row.GetColumn(1).GetString()); });
  if (finding.damaged) return finding;

  // Only what the file has is read: an older file lacks some tables, and asking for a
  // missing one would only log a failure.
  for (const std::string& table : tables()) {
    if (objects.count(table) == 0) continue;
    for (const char* sqlTemplate : {"SELECT * FROM '%s' LIMIT 1",
                                    "SELECT * FROM '%s' ORDER BY rowid DESC LIMIT 1"}) {
      finding = read(connection, "table " + table, Schema::sqlText(sqlTemplate, {table}));
      if (finding.damaged) return finding;
    }
  }
  for (const IndexProbe& probe : indexes()) {
    if (objects.count(probe.index) == 0) continue;
    for (const char* sqlTemplate :
         {"SELECT %s FROM '%s' INDEXED BY %s ORDER BY %s%s LIMIT 1",
          "SELECT %s FROM '%s' INDEXED BY %s ORDER BY %s%s DESC LIMIT 1"}) {
      finding = read(connection, "index " + probe.index,
                     Schema::sqlText(sqlTemplate, {probe.column, probe.table, probe.index,
                                                   probe.column, probe.collation}));
      if (finding.damaged) return finding;
    }
  }
  return finding;
}

}  // namespace quorvex
