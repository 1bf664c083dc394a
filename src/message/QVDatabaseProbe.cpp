#include "QVDatabaseProbe.h"

#include <sqlite3.h>

#include <set>
#include <vector>

#include "Connection.h"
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
  static const std::vector<std::reference_wrapper<const std::string>> names = {
      Schema::kTableProfile,      Schema::kTableMessage, Schema::kTableGroupAcks,
      Schema::kTableConversation, Schema::kTableContact, Schema::kTableBlacklist,
      Schema::kTableGroup,        Schema::kTableChatroom};
  return names;
}

const std::vector<IndexProbe>& indexes() {
  static const std::vector<IndexProbe> probes = {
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
  };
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

}  // namespace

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
