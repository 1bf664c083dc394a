/*
 * Runs the statements on one table of user names. Table and column names are put into the SQL
 * text, while user names are bound as parameters. The batch methods chain the single steps with &&
 * inside a QVTransaction, whose destructor rolls back when the chain stops before commit().
 */
#include "QVUserListTable.h"

#include <sqlite3.h>

#include "Connection.h"
#include "QVDatabaseSchema.h"
#include "QVTransaction.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

}  // namespace

bool QVUserListTable::add(const std::string& name) {
  if (name.empty()) return false;
  // A name already stored is no failure, so a batch can tell it from a real one.
  const std::string sql = Schema::sqlText("INSERT OR IGNORE INTO %s (%s) VALUES (?)",
                                          {mTable, Schema::kColumnUserName});
  return mConnection.StepSql(sql, {name}) == SQLITE_DONE;
}

bool QVUserListTable::remove(const std::string& name) {
  if (name.empty()) return false;
  const std::string sql =
      Schema::sqlText("DELETE FROM %s where %s = ?", {mTable, Schema::kColumnUserName});
  // Removing a name that is not stored also succeeds: the statement finishes without touching a
  // row.
  return mConnection.StepSql(sql, {name}) == SQLITE_DONE;
}

std::vector<std::string> QVUserListTable::names() {
  std::vector<std::string> result;
  const auto statement = mConnection.MakeStmt(Schema::sqlText("SELECT * FROM %s", {mTable}));
  while (statement && statement->Step() == SQLITE_ROW) {
    // Column 0 of SELECT * is taken, so the name has to stay the table's first column.
    result.push_back(statement->GetColumn(0).GetString());
  }
  return result;
}

bool QVUserListTable::clear() {
  return mConnection.StepSql(Schema::sqlText("DELETE FROM '%s'", {mTable})) == SQLITE_DONE;
}

bool QVUserListTable::insertEach(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Empty names are skipped here because add() reports them as a failure, which would undo the
    // whole batch.
    if (!name.empty() && !add(name)) return false;
  }
  return true;
}

bool QVUserListTable::addAll(const std::vector<std::string>& names) {
  QVTransaction transaction(mConnection);
  return transaction.isActive() && insertEach(names) && transaction.commit();
}

bool QVUserListTable::replaceAll(const std::vector<std::string>& names) {
  QVTransaction transaction(mConnection);
  // Clearing is part of the transaction: if the list was a, b and inserting c fails, a and b come
  // back.
  return transaction.isActive() && clear() && insertEach(names) && transaction.commit();
}

}  // namespace quorvex
