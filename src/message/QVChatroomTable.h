// The statements on the chat-room table: one room the user is in per row (its id, owner,
// admin list in list form, the user's role, subject and description; no setting, member
// list, counts or flags).
//
//   QVChatroomTable table(connection);
//   table.insert(row);                       // a stored row of the id stays as it is
//
// Every text is made once from the name constants of QVDatabaseSchema (the table's name in
// single quotes, as the group table's); every value is a bound parameter. Rows are matched by
// their id exactly. The texts are public for those who examine the statements (query plans).
//
// Works on a Connection it is given, under the caller's database lock; keeps no state and
// knows nothing of chat-room objects.
#ifndef QUORVEX_QVCHATROOMTABLE_H
#define QUORVEX_QVCHATROOMTABLE_H

#include <memory>
#include <string>

namespace quorvex {

class Connection;
class Statement;

class QVChatroomTable {
 public:
  // A chat-room row as stored, in the table's column order. NULL reads as "" or 0.
  struct Row {
    std::string id;
    std::string owner;
    std::string admins;
    int memberType = 0;
    std::string subject;
    std::string description;
  };

  // --- Texts ---
  // INSERT OR IGNORE of the 6 columns.
  static const std::string& insertSql();
  static const std::string& deleteSql();
  static const std::string& clearSql();
  static const std::string& selectAllSql();

  explicit QVChatroomTable(Connection& connection) : mConnection(connection) {}

  // True when the statement completed, also when it matched no row or kept a stored one.
  bool insert(const Row& row);
  bool remove(const std::string& id);
  bool clear();
  // Every row in the table's row order; empty when the statement cannot be made.
  std::shared_ptr<Statement> selectAll();
  static Row rowOf(Statement& row);

 private:
  Connection& mConnection;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATROOMTABLE_H
