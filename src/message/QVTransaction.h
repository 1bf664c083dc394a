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
// undoes only its own statements.
//
// Ownership and threads: lives on the stack of one database operation, under the database
// lock; the connection must outlive it.
#ifndef QUORVEX_QVTRANSACTION_H
#define QUORVEX_QVTRANSACTION_H

namespace quorvex {

class Connection;

class QVTransaction {
 public:
  explicit QVTransaction(Connection& connection);
  ~QVTransaction();
  QVTransaction(const QVTransaction&) = delete;
  QVTransaction& operator=(const QVTransaction&) = delete;

  // False when the transaction could not be begun; nothing then runs inside it.
  bool isActive() const { return mActive; }
  bool commit();

 private:
  void rollback();

  Connection& mConnection;
  bool mNested;
  bool mActive;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTRANSACTION_H
