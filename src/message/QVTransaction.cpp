#include "QVTransaction.h"

#include <sqlite3.h>

#include "Connection.h"
#include "QVLog.h"

namespace quorvex {

namespace {

const char* const kBegin = "BEGIN TRANSACTION;";
const char* const kEnd = "END TRANSACTION;";
const char* const kRollback = "ROLLBACK TRANSACTION;";
// Savepoints of one name stack: release and rollback reach the innermost one.
const char* const kSavepoint = "SAVEPOINT qv_nested;";
const char* const kRelease = "RELEASE qv_nested;";
const char* const kRollbackToSavepoint = "ROLLBACK TO qv_nested;";

}  // namespace

QVTransaction::QVTransaction(Connection& connection, Durability durability)
    : mConnection(connection),
      mNested(connection.inTransaction()),
      mRestingDurability(connection.durability()) {
  mActive = begin(durability);
}

bool QVTransaction::begin(Durability durability) {
  // Outside a transaction, what still waits belongs to one SQLite has ended by itself.
  if (!mNested) mConnection.dropAfterCommit(0);
  mAfterCommitMark = mConnection.afterCommitCount();
  if (mNested) {
    if (durability == Durability::Durable && mConnection.durability() != Durability::Durable) {
      QVLog::getInstance(0)->getErrorLogStream()
          << "QVTransaction: a durable write cannot join a lazy transaction";
      return false;
    }
    return mConnection.StepSql(kSavepoint) == SQLITE_DONE;
  }
  if (!mConnection.setDurability(durability)) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVTransaction: the durability cannot be set: " << sqlite3_errmsg(mConnection.handle());
    return false;
  }
  if (mConnection.StepSql(kBegin) == SQLITE_DONE) return true;
  restoreDurability();
  return false;
}

void QVTransaction::restoreDurability() {
  if (!mNested) mConnection.setDurability(mRestingDurability);
}

QVTransaction::~QVTransaction() {
  if (mActive) rollback();
}

bool QVTransaction::commit() {
  if (!mActive) return false;
  if (mConnection.StepSql(mNested ? kRelease : kEnd) != SQLITE_DONE) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVTransaction::commit failed: " << sqlite3_errmsg(mConnection.handle());
    rollback();
    return false;
  }
  mActive = false;
  restoreDurability();
  if (!mNested) mConnection.runAfterCommit();
  return true;
}

void QVTransaction::rollback() {
  mActive = false;
  mConnection.dropAfterCommit(mAfterCommitMark);
  if (mNested) {
    // Rolling back to a savepoint keeps it open; releasing it then ends it.
    mConnection.StepSql(kRollbackToSavepoint);
    mConnection.StepSql(kRelease);
    return;
  }
  // A failure that already ended the transaction (SQLite rolls back by itself on some
  // errors) leaves nothing to undo.
  if (mConnection.inTransaction()) mConnection.StepSql(kRollback);
  restoreDurability();
}

}  // namespace quorvex
