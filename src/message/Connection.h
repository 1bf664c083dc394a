// One open SQLite database file, the bottom of the per-user store's access layer.
//
//   Connection connection;
//   if (!connection.open(path)) return false;
//   auto statement = connection.MakeStmt("SELECT * FROM contact WHERE username=?", {name});
//   while (statement && statement->Step() == SQLITE_ROW) names.push_back(statement->GetColumn(0));
//
// Values only ever reach SQLite as bound parameters; SQL text is built from fixed templates
// and name constants, never from values. Every SQLite failure is written to the main log's
// error stream with SQLite's own code and message, and the caller gets a plain result (false,
// an empty statement, or SQLite's result code). Nothing throws.
//
// Statements are prepared once per SQL text and used again (StatementCache): a statement
// that MakeStmt hands out goes back to the connection when its last holder lets go, reset and
// with its values unbound, so none stays active between two operations; the next MakeStmt of
// the same text binds it anew. While one is held, the same text gets a statement of its own,
// so nested use of a text works as with fresh statements.
//
// Ownership: the connection owns its sqlite3 handle and closes it when destroyed, after
// finalizing the statements it keeps. A statement still held then finalizes itself when let
// go; the handle is released only once the last of them is gone.
//
// Thread safety: none of its own. One thread at a time uses a connection and its statements
// (letting go of a statement included); QVDatabase guarantees that by holding its lock around
// every use.
#ifndef QUORVEX_CONNECTION_H
#define QUORVEX_CONNECTION_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "Statement.h"
#include "StatementCache.h"

struct sqlite3;

namespace quorvex {

class Connection {
 public:
  Connection() = default;
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens (creating when missing) the file for reading and writing; a file opened before
  // is closed first.
  bool open(const std::string& path);

  // Finalizes the statements kept for reuse (those held stay valid and are finalized when
  // let go). For a change of the schema that must not meet a statement prepared before it.
  void clearStatementCache();

  // Prepares the first statement of `sql` (or takes the one kept for the text) and binds
  // `params` to its parameters 1, 2, ...; parameters beyond the list are NULL. Empty when
  // the text does not prepare or a value does not bind.
  std::shared_ptr<Statement> MakeStmt(const std::string& sql,
                                      const std::vector<QVAttributeValue>& params);
  std::shared_ptr<Statement> MakeStmt(std::string sql);

  // Prepares, binds and steps once: SQLite's code of that step (SQLITE_DONE for a completed
  // write), or SQLITE_ERROR when the statement could not be made.
  int StepSql(const std::string& sql, const std::vector<QVAttributeValue>& params);
  int StepSql(std::string sql);

  // Calls `work` once with this connection; adds neither a transaction nor a lock.
  void ExecuteSql(const std::function<void(Connection&)>& work);

  long long GetLastInsertId();

  // True while inside a transaction (SQLite is not in autocommit mode).
  bool inTransaction() const;

  // The raw handle, for the few calls the layer does not wrap. Null before open().
  sqlite3* handle() const { return mHandle; }

 private:
  // The statement as a shared pointer that gives it back to the cache when let go.
  std::shared_ptr<Statement> share(std::unique_ptr<Statement> statement,
                                   std::shared_ptr<StatementCache::Slot> slot);

  sqlite3* mHandle = nullptr;
  std::shared_ptr<StatementCache> mStatementCache = std::make_shared<StatementCache>();
};

}  // namespace quorvex

#endif  // QUORVEX_CONNECTION_H
