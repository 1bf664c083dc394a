// One prepared SQLite statement with its values bound, made by Connection::MakeStmt and held
// by std::shared_ptr.
//
// Step() moves to the next row (SQLITE_ROW) or finishes (SQLITE_DONE, or an error code);
// GetColumn reads the row it stands on, by position or by result column name. Reset() makes
// the statement run again from the start with its bindings kept, so a loop can rebind only
// what changes.
//
// Ownership: the statement owns its sqlite3_stmt and finalizes it when destroyed; the
// database handle belongs to the Connection that made it. A statement made by
// Connection::MakeStmt goes back to that connection for reuse when its last shared pointer
// goes (Connection.h). A Column read from the statement is valid only while the statement
// stands on that row.
//
// Thread safety: none of its own; used under the database lock, like its connection.
#ifndef QUORVEX_STATEMENT_H
#define QUORVEX_STATEMENT_H

#include <map>
#include <memory>
#include <string>

#include "Column.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvex {

class Statement {
 public:
  // Takes ownership of `stmt`, prepared on `db`.
  Statement(sqlite3* db, sqlite3_stmt* stmt);
  virtual ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int Step();
  // Back before the first row; bindings stay as they are.
  void Reset();
  // Back before the first row with every parameter unbound (NULL), as a statement just
  // prepared: what a statement cache does with a statement it takes back. The column index
  // is built again on the next lookup by name, since the statement may be prepared again
  // over a changed table meanwhile.
  void resetForReuse();

  Column GetColumn(int position);
  // The first result column of that name; a column that reads as NULL when there is none.
  Column GetColumn(const std::string& name);

  // Single binds at a 1-based position. A failure is logged (position and type, never the
  // value, which may be a token or a message body) and otherwise ignored.
  void Bind(int position, int value);
  void Bind(int position, long long value);
  void Bind(int position, const std::string& value);
  void BindNull(int position);

  // The prepared statement, for the few calls the class does not wrap.
  sqlite3_stmt* handle() const { return mStmt; }

 private:
  const std::map<std::string, int>& columnIndexMap();
  void logBindFailure(const char* type, int position, int code) const;

  sqlite3* mDb;
  sqlite3_stmt* mStmt;
  std::unique_ptr<std::map<std::string, int>> mColumnIndex;
};

}  // namespace quorvex

#endif  // QUORVEX_STATEMENT_H
