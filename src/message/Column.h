// One column of the row a Statement stands on: a position and the statement it reads from.
//
// Reads use SQLite's own conversions (numbers as text, numeric text as numbers). NULL, and any
// position the result does not have (-1 for a name it lacks), reads as no text and 0, so a
// column that an older file does not have yet reads like an empty one.
//
// A plain value, copied freely. It does not own the statement and is meaningful only while
// the statement's last Step() returned a row.
#ifndef QUORVEX_COLUMN_H
#define QUORVEX_COLUMN_H

#include <string>

struct sqlite3_stmt;

namespace quorvex {

class Column {
 public:
  Column(sqlite3_stmt* stmt, int index) : mStmt(stmt), mIndex(index) {}

  // Null for a NULL value.
  const unsigned char* GetText() const;
  int GetInt() const;
  long long GetInt64() const;
  // The text with its exact length (embedded zero bytes kept); "" for NULL. The named
  // form of operator std::string, for assignments, where the conversions are ambiguous.
  std::string GetString() const;
  // True for a NULL value and for a position outside the result.
  bool IsNull() const;

  operator int() const { return GetInt(); }
  operator long long() const { return GetInt64(); }
  operator char const*() const { return reinterpret_cast<const char*>(GetText()); }
  operator std::string() const { return GetString(); }

 private:
  bool isInResult() const;

  sqlite3_stmt* mStmt;
  int mIndex;
};

}  // namespace quorvex

#endif  // QUORVEX_COLUMN_H
