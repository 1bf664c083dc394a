/*
 * Builds the group table's SQL and runs it with bound values. One column list, valueColumns(),
 * shapes both the INSERT and the UPDATE, and valuesOf() supplies the values in the same order, so
 * the two must change together. The id stands outside that list because it is bound first for an
 * insert and last for an update. Reading goes by column name and does not depend on the order.
 */
#include "QVGroupTable.h"

#include <sqlite3.h>

#include <vector>

#include "Connection.h"
#include "QVDatabaseSchema.h"
#include "Statement.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

// A write returns no rows, so SQLITE_DONE is its one successful end; every other code, such as
// busy or a constraint error, gives false.
bool completed(int rc) { return rc == SQLITE_DONE; }

// The columns after the id, in the table's order.
const std::vector<std::string>& valueColumns() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const std::vector<std::string>& columns = lasting(std::vector<std::string>{
      Schema::kColumnGroupSubject, Schema::kColumnGroupDescription, Schema::kColumnGroupStyle,
      Schema::kColumnMaxUsersCount, Schema::kColumnGroupInviteNeedConfirm,
      Schema::kColumnGroupCustom, Schema::kColumnGroupOwner, Schema::kColumnGroupAdmins,
      Schema::kColumnGroupMemberType, Schema::kColumnMembers, Schema::kColumnBannedList,
      Schema::kColumnIsBlocked, Schema::kColumnMembersCount});
  return columns;
}

// The values of valueColumns(), in their order.
std::vector<QVAttributeValue> valuesOf(const QVGroupTable::Row& row) {
  // Values are matched to columns by position alone. Swapping two strings here, say owner and
  // admins, would still compile and would store each in the other's column.
  return {row.subject,    row.description, row.style,         row.maxUsersCount,
          row.inviteNeedConfirm, row.custom, row.owner,       row.admins,
          row.memberType, row.members,     row.bans,          row.isBlocked,
          row.membersCount};
}

std::string makeInsertSql() {
  // The id starts both lists, so each further column can add its own leading comma. Two columns a
  // and b would give "id, a, b" and "?, ?, ?"; the 13 real ones give 14 placeholders.
  std::string columns = Schema::kColumnGroupId;
  std::string places = "?";
  for (const std::string& column : valueColumns()) {
    columns += ", " + column;
    places += ", ?";
  }
  return Schema::sqlText("INSERT OR REPLACE INTO '%s' (", {Schema::kTableGroup}) + columns +
         ") VALUES (" + places + ")";
}

std::string makeUpdateSql() {
  std::string assignments;
  for (const std::string& column : valueColumns()) {
    // The separator goes before every assignment but the first: "a=?" becomes "a=?, b=?". A comma
    // left before WHERE would be a syntax error.
    if (!assignments.empty()) assignments += ", ";
    assignments += column + "=?";
  }
  // The id's placeholder comes after the 13 assignments, which makes it the 14th.
  return Schema::sqlText("UPDATE '%s' SET ", {Schema::kTableGroup}) + assignments +
         Schema::sqlText(" WHERE %s=?", {Schema::kColumnGroupId});
}

}  // namespace

// --- Texts ---

const std::string& QVGroupTable::insertSql() {
  static const std::string& sql = lasting(makeInsertSql());
  return sql;
}

const std::string& QVGroupTable::updateSql() {
  static const std::string& sql = lasting(makeUpdateSql());
  return sql;
}

const std::string& QVGroupTable::deleteSql() {
  static const std::string& sql = lasting(Schema::sqlText(
      "DELETE FROM '%s' WHERE %s=?", {Schema::kTableGroup, Schema::kColumnGroupId}));
  return sql;
}

// Without a WHERE clause this removes every row and keeps the table itself.
const std::string& QVGroupTable::clearSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("DELETE FROM '%s'", {Schema::kTableGroup}));
  return sql;
}

const std::string& QVGroupTable::selectAllSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("SELECT * FROM '%s'", {Schema::kTableGroup}));
  return sql;
}

// --- Rows ---

bool QVGroupTable::insert(const Row& row) {
  std::vector<QVAttributeValue> values = valuesOf(row);
  // Moves the 13 values to places 2 to 14, matching insertSql(), where the id is the first column.
  values.insert(values.begin(), row.id);
  return completed(mConnection.StepSql(insertSql(), values));
}

bool QVGroupTable::update(const Row& row) {
  std::vector<QVAttributeValue> values = valuesOf(row);
  // Appended, since the WHERE placeholder is the last one in updateSql(). Put first, the id would
  // be bound to the subject and every later value would shift by one.
  values.push_back(row.id);
  return completed(mConnection.StepSql(updateSql(), values));
}

bool QVGroupTable::remove(const std::string& id) {
  return completed(mConnection.StepSql(deleteSql(), {id}));
}

bool QVGroupTable::clear() { return completed(mConnection.StepSql(clearSql())); }

// No row has been read yet: the caller steps the statement and passes it to rowOf() after each
// SQLITE_ROW.
std::shared_ptr<Statement> QVGroupTable::selectAll() {
  return mConnection.MakeStmt(selectAllSql());
}

// Converts the row the statement stands on, without stepping it. The strings are the Row's own, so
// the result outlasts the next step.
QVGroupTable::Row QVGroupTable::rowOf(Statement& row) {
  Row values;
  values.id = row.GetColumn(Schema::kColumnGroupId).GetString();
  values.subject = row.GetColumn(Schema::kColumnGroupSubject).GetString();
  values.description = row.GetColumn(Schema::kColumnGroupDescription).GetString();
  values.style = row.GetColumn(Schema::kColumnGroupStyle).GetInt();
  values.maxUsersCount = row.GetColumn(Schema::kColumnMaxUsersCount).GetInt();
  // Any nonzero integer counts as true, so a stored 2 reads as true; isBlocked below follows the
  // same rule.
  values.inviteNeedConfirm = row.GetColumn(Schema::kColumnGroupInviteNeedConfirm).GetInt64() != 0;
  values.custom = row.GetColumn(Schema::kColumnGroupCustom).GetString();
  values.owner = row.GetColumn(Schema::kColumnGroupOwner).GetString();
  values.admins = row.GetColumn(Schema::kColumnGroupAdmins).GetString();
  values.memberType = row.GetColumn(Schema::kColumnGroupMemberType).GetInt();
  values.members = row.GetColumn(Schema::kColumnMembers).GetString();
  values.bans = row.GetColumn(Schema::kColumnBannedList).GetString();
  values.isBlocked = row.GetColumn(Schema::kColumnIsBlocked).GetInt64() != 0;
  values.membersCount = row.GetColumn(Schema::kColumnMembersCount).GetInt();
  return values;
}

}  // namespace quorvex
