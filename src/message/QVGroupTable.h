// The statements on the group table: one group the user belongs to per row (its id, subject,
// description, owner, the four values of its setting, the user's role, the admin, member and
// ban lists in list form, the message-blocked flag and the member count).
//
//   QVGroupTable table(connection);
//   table.insert(row);                       // replaces a stored row of the id whole
//   auto rows = table.selectAll();
//   while (rows && rows->Step() == SQLITE_ROW) ids.push_back(QVGroupTable::rowOf(*rows).id);
//
// A list column holds the names joined with "," (no escaping); reading and writing that form
// is QVDatabase's. Every text is made once from the name constants of QVDatabaseSchema (the
// table's name in single quotes: it is an SQL keyword); every value is a bound parameter.
// Rows are matched by their id exactly. The texts are public for those who examine the
// statements (query plans).
//
// Works on a Connection it is given, under the caller's database lock; keeps no state and
// knows nothing of group objects.
#ifndef QUORVEX_QVGROUPTABLE_H
#define QUORVEX_QVGROUPTABLE_H

#include <memory>
#include <string>

namespace quorvex {

class Connection;
class Statement;

class QVGroupTable {
 public:
  // A group row as stored, in the table's column order. NULL reads as "" or 0 (false).
  struct Row {
    std::string id;
    std::string subject;
    std::string description;
    int style = 0;
    int maxUsersCount = 0;
    bool inviteNeedConfirm = false;
    std::string custom;
    std::string owner;
    std::string admins;
    int memberType = 0;
    std::string members;
    std::string bans;
    bool isBlocked = false;
    int membersCount = 0;
  };

  // --- Texts ---
  // INSERT OR REPLACE of the 14 columns.
  static const std::string& insertSql();
  // The 13 columns after the id, of the row of the id (bound last).
  static const std::string& updateSql();
  static const std::string& deleteSql();
  static const std::string& clearSql();
  static const std::string& selectAllSql();

  explicit QVGroupTable(Connection& connection) : mConnection(connection) {}

  // True when the statement completed, also when it matched no row.
  bool insert(const Row& row);
  bool update(const Row& row);
  bool remove(const std::string& id);
  bool clear();
  // Every row in the table's row order; empty when the statement cannot be made.
  std::shared_ptr<Statement> selectAll();
  static Row rowOf(Statement& row);

 private:
  Connection& mConnection;
};

}  // namespace quorvex

#endif  // QUORVEX_QVGROUPTABLE_H
