/*
 * Builds the four SQL texts on first use and runs them through the connection. The writes step
 * once and turn SQLite's code into true or false. selectAll() hands the statement to the caller,
 * who steps it and passes it to rowOf() for each row.
 */
#include "QVChatroomTable.h"

#include <sqlite3.h>

#include "Connection.h"
#include "QVDatabaseSchema.h"
#include "Statement.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

// A BUSY result, or the SQLITE_ERROR of a statement that could not be made, counts as failure.
bool completed(int rc) { return rc == SQLITE_DONE; }

}  // namespace

// --- Texts ---

const std::string& QVChatroomTable::insertSql() {
  // The column list and the six question marks fix the order in which insert() has to bind its
  // values.
  static const std::string& sql = lasting(Schema::sqlText(
      "INSERT OR IGNORE INTO '%s' (%s, %s, %s, %s, %s, %s) VALUES (?, ?, ?, ?, ?, ?)",
      {Schema::kTableChatroom, Schema::kColumnChatroomId, Schema::kColumnChatroomOwner,
       Schema::kColumnChatroomAdmins, Schema::kColumnChatroomMemberType,
       Schema::kColumnChatroomSubject, Schema::kColumnChatroomDescription}));
  return sql;
}

const std::string& QVChatroomTable::deleteSql() {
  static const std::string& sql = lasting(Schema::sqlText(
      "DELETE FROM '%s' WHERE %s=?", {Schema::kTableChatroom, Schema::kColumnChatroomId}));
  return sql;
}

const std::string& QVChatroomTable::clearSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("DELETE FROM '%s'", {Schema::kTableChatroom}));
  return sql;
}

const std::string& QVChatroomTable::selectAllSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("SELECT * FROM '%s'", {Schema::kTableChatroom}));
  return sql;
}

// --- Rows ---

bool QVChatroomTable::insert(const Row& row) {
  // Parameter 1 is the id and parameter 4 the member type, as in insertSql(). A value left out
  // here would be stored as NULL without an error.
  return completed(mConnection.StepSql(
      insertSql(), {row.id, row.owner, row.admins, row.memberType, row.subject, row.description}));
}

bool QVChatroomTable::remove(const std::string& id) {
  return completed(mConnection.StepSql(deleteSql(), {id}));
}

bool QVChatroomTable::clear() { return completed(mConnection.StepSql(clearSql())); }

std::shared_ptr<Statement> QVChatroomTable::selectAll() {
  // Not stepped yet, so the caller needs a Step() that returns SQLITE_ROW before each rowOf().
  return mConnection.MakeStmt(selectAllSql());
}

QVChatroomTable::Row QVChatroomTable::rowOf(Statement& row) {
  Row values;
  // Columns are read by name, so the order that SELECT * gives them does not matter.
  values.id = row.GetColumn(Schema::kColumnChatroomId).GetString();
  values.owner = row.GetColumn(Schema::kColumnChatroomOwner).GetString();
  values.admins = row.GetColumn(Schema::kColumnChatroomAdmins).GetString();
  values.memberType = row.GetColumn(Schema::kColumnChatroomMemberType).GetInt();
  values.subject = row.GetColumn(Schema::kColumnChatroomSubject).GetString();
  values.description = row.GetColumn(Schema::kColumnChatroomDescription).GetString();
  return values;
}

}  // namespace quorvex
