/*
 * Reads one result cell through SQLite, testing the position first so that a missing column gives
 * a default value.
 */
#include "Column.h"

#include <sqlite3.h>

namespace quorvex {

bool Column::isInResult() const {
  return mStmt != nullptr && mIndex >= 0 && mIndex < sqlite3_column_count(mStmt);
}

const unsigned char* Column::GetText() const {
  // The pointer belongs to SQLite and lasts only until the next step, reset, finalize or type
  // conversion of this column; GetString() takes a copy.
  return isInResult() ? sqlite3_column_text(mStmt, mIndex) : nullptr;
}

int Column::GetInt() const { return isInResult() ? sqlite3_column_int(mStmt, mIndex) : 0; }

long long Column::GetInt64() const {
  return isInResult() ? sqlite3_column_int64(mStmt, mIndex) : 0;
}

bool Column::IsNull() const {
  return !isInResult() || sqlite3_column_type(mStmt, mIndex) == SQLITE_NULL;
}

std::string Column::GetString() const {
  const unsigned char* text = GetText();
  if (text == nullptr) return std::string();
  // The length is asked after the text, as SQLite's conversion rules require.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(mStmt, mIndex)));
}

}  // namespace quorvex
