// The statements on a table that holds one user name per row (its primary key): the
// contact list and the block list.
//
// Works on a Connection it is given, under the caller's database lock; keeps no state.
// Empty names are never stored; a name that is already stored is left as it is and counts
// as stored.
#ifndef QUORVEX_QVUSERLISTTABLE_H
#define QUORVEX_QVUSERLISTTABLE_H

#include <string>
#include <vector>

namespace quorvex {

class Connection;

class QVUserListTable {
 public:
  // `table` is one of the name constants of QVDatabaseSchema.
  QVUserListTable(Connection& connection, const std::string& table)
      : mConnection(connection), mTable(table) {}

  bool add(const std::string& name);
  bool remove(const std::string& name);
  // In the order SQLite returns them.
  std::vector<std::string> names();
  bool clear();
  // Adds every name in one transaction: all of them are stored, or none.
  bool addAll(const std::vector<std::string>& names);
  // Makes the table hold exactly the names, in one transaction: the old list stays whole
  // when any step fails.
  bool replaceAll(const std::vector<std::string>& names);

 private:
  bool insertEach(const std::vector<std::string>& names);

  Connection& mConnection;
  const std::string mTable;
};

}  // namespace quorvex

#endif  // QUORVEX_QVUSERLISTTABLE_H
