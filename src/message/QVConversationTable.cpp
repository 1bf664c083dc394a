#include "QVConversationTable.h"

#include <sqlite3.h>

#include "Connection.h"
#include "QVDatabaseSchema.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

bool completed(int rc) { return rc == SQLITE_DONE; }

// The column aliases of the count statements.
const std::string kTotalCount = "totalCount";
const std::string kReadCount = "readCount";

// The newest row of each conversation, found without reading any other row: the distinct
// conversations are walked on an index (each the least one above the one before), and the
// newest row of each is the first entry of the ordering column's index read backwards.
std::string makeAllLatestSql(const std::string& orderingColumn) {
  return Schema::sqlText(
      "WITH RECURSIVE ids(id) AS (SELECT MIN(%s) FROM %s UNION ALL "
      "SELECT (SELECT MIN(%s) FROM %s WHERE %s > ids.id) FROM ids WHERE ids.id IS NOT NULL) "
      "SELECT %s.* FROM ids JOIN %s ON %s.rowid = (SELECT rowid FROM %s WHERE %s = ids.id "
      "ORDER BY %s DESC, rowid DESC LIMIT 1)",
      {Schema::kColumnConversation, Schema::kTableMessage, Schema::kColumnConversation,
       Schema::kTableMessage, Schema::kColumnConversation, Schema::kTableMessage,
       Schema::kTableMessage, Schema::kTableMessage, Schema::kTableMessage,
       Schema::kColumnConversation, orderingColumn});
}

// "<column>=? COLLATE NOCASE": the comparison the NOCASE index serves.
std::string byIdWithoutCase() {
  return Schema::sqlText("%s=? COLLATE NOCASE", {Schema::kColumnId});
}

}  // namespace

// --- Texts ---

const std::string& QVConversationTable::insertSql() {
  static const std::string sql = Schema::sqlText(
      "INSERT OR IGNORE INTO %s (%s, %s, %s) VALUES (?, ?, ?)",
      {Schema::kTableConversation, Schema::kColumnId, Schema::kColumnType, Schema::kColumnExt});
  return sql;
}

const std::string& QVConversationTable::deleteSql() {
  static const std::string sql =
      Schema::sqlText("DELETE FROM %s WHERE ", {Schema::kTableConversation}) + byIdWithoutCase();
  return sql;
}

const std::string& QVConversationTable::selectByIdSql() {
  static const std::string sql =
      Schema::sqlText("SELECT * FROM %s WHERE ", {Schema::kTableConversation}) +
      byIdWithoutCase();
  return sql;
}

const std::string& QVConversationTable::selectAllSql() {
  static const std::string sql = Schema::sqlText("SELECT * FROM %s", {Schema::kTableConversation});
  return sql;
}

const std::string& QVConversationTable::updateExtSql() {
  static const std::string sql =
      Schema::sqlText("UPDATE %s SET %s=? WHERE ", {Schema::kTableConversation, Schema::kColumnExt}) +
      byIdWithoutCase();
  return sql;
}

const std::string& QVConversationTable::updateUnreadCountSql() {
  static const std::string sql =
      Schema::sqlText("UPDATE %s SET %s=? WHERE ",
                      {Schema::kTableConversation, Schema::kColumnUnreadCount}) +
      byIdWithoutCase();
  return sql;
}

const std::string& QVConversationTable::countsSql() {
  static const std::string sql =
      Schema::sqlText("SELECT COUNT(*) AS %s, SUM(%s) AS %s FROM %s WHERE %s=?",
                      {kTotalCount, Schema::kColumnIsRead, kReadCount, Schema::kTableMessage,
                       Schema::kColumnConversation});
  return sql;
}

const std::string& QVConversationTable::allCountsSql() {
  static const std::string sql = Schema::sqlText(
      "SELECT %s, COUNT(*) AS %s, SUM(%s) AS %s FROM %s GROUP BY %s",
      {Schema::kColumnConversation, kTotalCount, Schema::kColumnIsRead, kReadCount,
       Schema::kTableMessage, Schema::kColumnConversation});
  return sql;
}

const std::string& QVConversationTable::allLatestSql(const std::string& orderingColumn) {
  static const std::string byServerTime = makeAllLatestSql(Schema::kColumnServerTime);
  static const std::string byLocalTime = makeAllLatestSql(Schema::kColumnMsgTime);
  return orderingColumn == Schema::kColumnMsgTime ? byLocalTime : byServerTime;
}

// --- conversation ---

bool QVConversationTable::insert(const std::string& id, int type, const std::string& ext) {
  return completed(mConnection.StepSql(insertSql(), {id, type, ext}));
}

bool QVConversationTable::remove(const std::string& id) {
  return completed(mConnection.StepSql(deleteSql(), {id}));
}

bool QVConversationTable::updateExt(const std::string& id, const std::string& ext) {
  return completed(mConnection.StepSql(updateExtSql(), {ext, id}));
}

bool QVConversationTable::updateUnreadCount(const std::string& id, int unreadCount) {
  return completed(mConnection.StepSql(updateUnreadCountSql(), {unreadCount, id}));
}

std::shared_ptr<Statement> QVConversationTable::selectById(const std::string& id) {
  return mConnection.MakeStmt(selectByIdSql(), {id});
}

std::shared_ptr<Statement> QVConversationTable::selectAll() {
  return mConnection.MakeStmt(selectAllSql());
}

QVConversationTable::Row QVConversationTable::rowOf(Statement& row) {
  Row values;
  values.id = row.GetColumn(Schema::kColumnId).GetString();
  values.type = row.GetColumn(Schema::kColumnType).GetInt();
  values.ext = row.GetColumn(Schema::kColumnExt).GetString();
  values.unreadCount = row.GetColumn(Schema::kColumnUnreadCount).GetInt();
  return values;
}

// --- message summaries ---

bool QVConversationTable::counts(const std::string& conversationId, int& totalCount,
                                 int& readCount) {
  const auto statement = mConnection.MakeStmt(countsSql(), {conversationId});
  if (!statement || statement->Step() != SQLITE_ROW) return false;
  totalCount = totalCountOf(*statement);
  readCount = readCountOf(*statement);
  return true;
}

std::shared_ptr<Statement> QVConversationTable::allCounts() {
  return mConnection.MakeStmt(allCountsSql());
}

std::shared_ptr<Statement> QVConversationTable::allLatest(const std::string& orderingColumn) {
  return mConnection.MakeStmt(allLatestSql(orderingColumn));
}

std::string QVConversationTable::conversationOf(Statement& row) {
  return row.GetColumn(Schema::kColumnConversation).GetString();
}

int QVConversationTable::totalCountOf(Statement& row) { return row.GetColumn(kTotalCount).GetInt(); }

int QVConversationTable::readCountOf(Statement& row) { return row.GetColumn(kReadCount).GetInt(); }

}  // namespace quorvex
