// All or nothing for a group of statements on one Connection.
//
//   QVTransaction transaction(connection);
//   if (!transaction.isActive()) return false;
//   ... every statement, returning false on the first failure ...
//   return transaction.commit();
//
// A transaction that is not committed is rolled back when the object goes away, so an early
// return leaves the file as it was. commit() reports whether the changes reached the file;
// when it fails, they are rolled back too. Inside another transaction the object works as a
// savepoint of it: its commit keeps the changes for the enclosing transaction, its rollback
// undoes only its own statements. The work given to Connection::afterCommit follows the
// changes: it runs when the outermost transaction commits, and a rollback drops what was
// given inside the transaction or savepoint rolled back.
//
// Durability (Connection.h): a Durable transaction's commit is synced before commit()
// returns; a Lazy one's is not. The level is the outermost transaction's, set before it
// begins and put back to the connection's own afterwards; a Durable transaction inside a
// Lazy one could not keep its word and is refused (not active, with an error line).
//
// Ownership and threads: lives on the stack of one database operation, under the database
// lock; the connection must outlive it.
#ifndef QUORVEX_QVTRANSACTION_H
#define QUORVEX_QVTRANSACTION_H

#include <cstddef>

#include "Connection.h"

namespace quorvex {

class QVTransaction {
 public:
  explicit QVTransaction(Connection& connection, Durability durability = Durability::Lazy);
  ~QVTransaction();
  QVTransaction(const QVTransaction&) = delete;
  QVTransaction& operator=(const QVTransaction&) = delete;

  // False when the transaction could not be begun; nothing then runs inside it.
  bool isActive() const { return mActive; }
  bool commit();

 private:
  bool begin(Durability durability);
  void rollback();
  // After the outermost transaction ends: the connection's own level again.
  void restoreDurability();

  Connection& mConnection;
  const bool mNested;
  // The connection's level before an outermost transaction changed it.
  const Durability mRestingDurability;
  // The connection's work waiting for the commit when this one began.
  size_t mAfterCommitMark = 0;
  bool mActive = false;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTRANSACTION_H
