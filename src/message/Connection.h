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
// Waiting: a read or write of another connection on the same file (a second connection of
// the store, a test, a backup tool) makes SQLite retry ours for up to the busy timeout
// (kBusyTimeout unless set) before it reports SQLITE_BUSY, so a read beside a write delays
// the write instead of failing it.
//
// Durability: in the write-ahead log (useWriteAheadLog) a commit is appended to the log
// file beside the database file. A lazy commit is not synced: a kill of the process loses
// nothing, a power loss may lose the newest lazy commits but never damages the file. A
// durable commit is synced before it returns (synchronous=FULL), and with it every commit
// before it, the log being one file written in order. Outside the write-ahead log every
// commit is durable. setDurability chooses for the commits that follow; SQLite lets the
// level change only between transactions.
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

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "Statement.h"
#include "StatementCache.h"

struct sqlite3;

namespace quorvex {

// How the commits of a connection reach the disk (see the file's comment).
enum class Durability {
  Lazy,     // written, synced only by a later durable commit or a checkpoint
  Durable,  // synced before the commit returns
};

class Connection {
 public:
  static constexpr std::chrono::milliseconds kBusyTimeout{5000};

  Connection() = default;
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens (creating when missing) the file for reading and writing, with the busy timeout;
  // a file opened before is closed first.
  bool open(const std::string& path, std::chrono::milliseconds busyTimeout = kBusyTimeout);
  // For the statements that follow; nothing before open().
  void setBusyTimeout(std::chrono::milliseconds busyTimeout);

  // --- The journal ---

  // Puts the file into the write-ahead log (a lasting property of the file), its commits
  // then lazy until setDurability says otherwise. False, with the file left in its journal
  // and every commit durable, when SQLite cannot (a file system without shared memory, a
  // connection that holds the file).
  bool useWriteAheadLog();
  bool inWriteAheadLog() const { return mWriteAheadLog; }
  // For the commits that follow. False inside a transaction, where the level cannot
  // change, and when the pragma fails; the level stays as it was.
  bool setDurability(Durability durability);
  Durability durability() const { return mDurability; }
  // Copies every commit of the log into the file and empties the log, waiting (busy
  // timeout) for readers of other connections. False when a reader kept part of the log.
  // True at once outside the write-ahead log.
  bool checkpoint();
  // The log stays as it is when this connection closes, instead of being copied into the
  // file: for a file that must be left exactly as it was found.
  void keepLogOnClose();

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

  // --- Work that waits for the commit ---
  //
  // What a write changes beside the file (memory, folders) must not outlast its rollback:
  // `work` runs once the changes made so far are in the file, at once outside a
  // transaction, else when the outermost transaction commits. A rollback of that
  // transaction, or of the savepoint `work` was given in, drops it. QVTransaction drives
  // the other three.
  void afterCommit(std::function<void()> work);
  // How much waits: a savepoint's rollback drops what was given after it began.
  size_t afterCommitCount() const { return mAfterCommit.size(); }
  void dropAfterCommit(size_t from);
  void runAfterCommit();

  // The raw handle, for the few calls the layer does not wrap. Null before open().
  sqlite3* handle() const { return mHandle; }

 private:
  // The statement as a shared pointer that gives it back to the cache when let go.
  std::shared_ptr<Statement> share(std::unique_ptr<Statement> statement,
                                   std::shared_ptr<StatementCache::Slot> slot);

  sqlite3* mHandle = nullptr;
  bool mWriteAheadLog = false;
  // What SQLite gives a new connection: synchronous=FULL.
  Durability mDurability = Durability::Durable;
  // synchronous=FULL now (the level the pragma last set).
  bool mSyncedCommits = true;
  std::shared_ptr<StatementCache> mStatementCache = std::make_shared<StatementCache>();
  // Waiting for the outermost transaction's commit, in the order given.
  std::vector<std::function<void()>> mAfterCommit;
};

}  // namespace quorvex

#endif  // QUORVEX_CONNECTION_H
