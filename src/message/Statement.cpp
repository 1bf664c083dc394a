/*
 * Wraps one prepared statement of the sqlite3 C API and adds a lookup of result columns by name.
 * Values go in through the Bind overloads, Step runs the statement, and GetColumn hands out a view
 * of the current row. The name index is built on the first lookup by name and kept until
 * resetForReuse drops it.
 */
#include "Statement.h"

#include <sqlite3.h>

#include "QVLog.h"

namespace quorvex {

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt) : mDb(db), mStmt(stmt) {}

Statement::~Statement() { sqlite3_finalize(mStmt); }

int Statement::Step() { return sqlite3_step(mStmt); }

// The return value is dropped because sqlite3_reset repeats the failure of the last step, which
// Step has already returned.
void Statement::Reset() { sqlite3_reset(mStmt); }

void Statement::resetForReuse() {
  sqlite3_reset(mStmt);
  sqlite3_clear_bindings(mStmt);
  mColumnIndex.reset();
}

Column Statement::GetColumn(int position) { return Column(mStmt, position); }

Column Statement::GetColumn(const std::string& name) {
  const auto& index = columnIndexMap();
  const auto found = index.find(name);
  return Column(mStmt, found == index.end() ? -1 : found->second);
}

const std::map<std::string, int>& Statement::columnIndexMap() {
  if (mColumnIndex) return *mColumnIndex;
  mColumnIndex = std::make_unique<std::map<std::string, int>>();
  // The column count is known once the statement is prepared, so the index can be built before the
  // first Step.
  const int count = sqlite3_column_count(mStmt);
  for (int position = 0; position < count; ++position) {
    const char* name = sqlite3_column_name(mStmt, position);
    // emplace keeps the first of two result columns with the same name.
    if (name != nullptr) mColumnIndex->emplace(name, position);
  }
  return *mColumnIndex;
}

// SQLite refuses to bind on a statement that has been stepped and not reset, so a loop must call
// Reset before it binds again.
void Statement::Bind(int position, int value) {
  const int rc = sqlite3_bind_int(mStmt, position, value);
  if (rc != SQLITE_OK) logBindFailure("int", position, rc);
}

void Statement::Bind(int position, long long value) {
  const int rc = sqlite3_bind_int64(mStmt, position, value);
  if (rc != SQLITE_OK) logBindFailure("sqlite3_int64", position, rc);
}

void Statement::Bind(int position, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may go before Step runs.
  const int rc = sqlite3_bind_text64(mStmt, position, value.data(), value.size(),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) logBindFailure("string", position, rc);
}

void Statement::BindNull(int position) {
  const int rc = sqlite3_bind_null(mStmt, position);
  if (rc != SQLITE_OK) logBindFailure("NULL", position, rc);
}

void Statement::logBindFailure(const char* type, int position, int code) const {
  QVLog::getInstance(0)->getErrorLogStream()
      << "Failed to bind " << type << " to position " << position << ", " << code << ", "
      << sqlite3_errmsg(mDb);
}

}  // namespace quorvex
