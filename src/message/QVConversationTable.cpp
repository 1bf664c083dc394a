#include "QVConversationTable.h"

#include <sqlite3.h>

#include "Connection.h"
#include "QVDatabaseSchema.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

bool completed(int rc) { return rc == SQLITE_DONE; }

// The column aliases of the count statements.
const std::string& kTotalCount = lasting("totalCount");
const std::string& kUnreadCount = lasting("unreadCount");

// The counts of the conversation whose rows `condition` picks (an SQL condition on the
// conversation column): every row, and the unread ones (read flag 0), as
// conversationUnreadMessagesCount counts them. Each is counted on its own range of the index
// on (conversation, isread), so only the rows counted are visited.
std::string countColumns(const std::string& condition) {
  const std::string rows =
      Schema::sqlText("(SELECT COUNT(*) FROM %s WHERE ", {Schema::kTableMessage}) + condition;
  return rows + ") AS " + kTotalCount + ", " + rows +
         Schema::sqlText(" AND %s = 0) AS ", {Schema::kColumnIsRead}) + kUnreadCount;
}

// The condition "the conversation column is <expression>".
std::string conversationIs(const std::string& expression) {
  return Schema::kColumnConversation + " = " + expression;
}

// The counts of one conversation under `ids` ids, bound as ?1 to ?<ids> (each is used
// twice).
std::string makeCountsSql(size_t ids) {
  if (ids <= 1) return "SELECT " + countColumns(conversationIs("?1"));
  std::string in = Schema::kColumnConversation + " IN (?1";
  for (size_t i = 2; i <= ids; ++i) in += ", ?" + std::to_string(i);
  return "SELECT " + countColumns(in + ")");
}

// The counts and the newest row of each conversation, found without reading any other row:
// the distinct conversations are walked on an index (each the least one above the one
// before), and the newest row of each is the first entry of the ordering column's index
// read backwards.
std::string makeAllSummariesSql(const std::string& orderingColumn) {
  return Schema::sqlText(
             "WITH RECURSIVE ids(id) AS (SELECT MIN(%s) FROM %s UNION ALL "
             "SELECT (SELECT MIN(%s) FROM %s WHERE %s > ids.id) FROM ids WHERE ids.id IS NOT "
             "NULL) SELECT ",
             {Schema::kColumnConversation, Schema::kTableMessage, Schema::kColumnConversation,
              Schema::kTableMessage, Schema::kColumnConversation}) +
         countColumns(conversationIs("ids.id")) +
         Schema::sqlText(
             ", %s.* FROM ids JOIN %s ON %s.rowid = (SELECT rowid FROM %s WHERE %s = ids.id "
             "ORDER BY %s DESC, rowid DESC LIMIT 1)",
             {Schema::kTableMessage, Schema::kTableMessage, Schema::kTableMessage,
              Schema::kTableMessage, Schema::kColumnConversation, orderingColumn});
}

// "<column>=? COLLATE NOCASE": the comparison the NOCASE index serves.
std::string byIdWithoutCase() {
  return Schema::sqlText("%s=? COLLATE NOCASE", {Schema::kColumnId});
}

}  // namespace

// --- Texts ---

const std::string& QVConversationTable::insertSql() {
  static const std::string& sql = lasting(Schema::sqlText(
      "INSERT OR IGNORE INTO %s (%s, %s, %s) VALUES (?, ?, ?)",
      {Schema::kTableConversation, Schema::kColumnId, Schema::kColumnType, Schema::kColumnExt}));
  return sql;
}

const std::string& QVConversationTable::deleteSql() {
  static const std::string& sql = lasting(
      Schema::sqlText("DELETE FROM %s WHERE ", {Schema::kTableConversation}) + byIdWithoutCase());
  return sql;
}

const std::string& QVConversationTable::selectByIdSql() {
  static const std::string& sql = lasting(
      Schema::sqlText("SELECT * FROM %s WHERE ", {Schema::kTableConversation}) + byIdWithoutCase());
  return sql;
}

const std::string& QVConversationTable::selectAllSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("SELECT * FROM %s", {Schema::kTableConversation}));
  return sql;
}

const std::string& QVConversationTable::updateExtSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("UPDATE %s SET %s=? WHERE ",
                              {Schema::kTableConversation, Schema::kColumnExt}) +
              byIdWithoutCase());
  return sql;
}

const std::string& QVConversationTable::updateUnreadCountSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("UPDATE %s SET %s=? WHERE ",
                              {Schema::kTableConversation, Schema::kColumnUnreadCount}) +
              byIdWithoutCase());
  return sql;
}

const std::string& QVConversationTable::countsSql() {
  static const std::string& sql = lasting(makeCountsSql(1));
  return sql;
}

const std::string& QVConversationTable::allSummariesSql(const std::string& orderingColumn) {
  static const std::string& byServerTime = lasting(makeAllSummariesSql(Schema::kColumnServerTime));
  static const std::string& byLocalTime = lasting(makeAllSummariesSql(Schema::kColumnMsgTime));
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

bool QVConversationTable::counts(const std::vector<std::string>& conversationIds,
                                 int& totalCount, int& unreadCount) {
  const std::string sql =
      conversationIds.size() == 1 ? countsSql() : makeCountsSql(conversationIds.size());
  const auto statement = mConnection.MakeStmt(sql, Schema::withIds({}, conversationIds));
  if (!statement || statement->Step() != SQLITE_ROW) return false;
  totalCount = totalCountOf(*statement);
  unreadCount = unreadCountOf(*statement);
  return true;
}

std::shared_ptr<Statement> QVConversationTable::allSummaries(const std::string& orderingColumn) {
  return mConnection.MakeStmt(allSummariesSql(orderingColumn));
}

int QVConversationTable::totalCountOf(Statement& row) {
  return row.GetColumn(kTotalCount).GetInt();
}

int QVConversationTable::unreadCountOf(Statement& row) {
  return row.GetColumn(kUnreadCount).GetInt();
}

}  // namespace quorvex
