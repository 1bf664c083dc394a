/*
 * Lays out the SQLite tables of a user's database and upgrades older files step by step. New files
 * are built from the fixed CREATE texts. The migrateFromVersion steps add columns with ALTER
 * TABLE, fill them with UPDATE, and reuse the same CREATE texts for the index and the group_acks
 * table. The steps build on one another, so they must run in ascending order: step 2 indexes the
 * servertime column that step 1 adds. Failure is reported through the bool result, and neither
 * rollback nor the new version number is handled inside a step.
 */
#include "QVDatabaseSchema.h"

#include <sqlite3.h>

#include "Connection.h"

namespace quorvex {

namespace {

// The statements of a current file, in order. The message index and the group-acks table
// are made again by migration steps 2 and 5.
const char* const kCreateProfile =
    "CREATE TABLE IF NOT EXISTS 'profile' (username TEXT PRIMARY KEY, token TEXT, "
    "token_savedtime INT8, rosterversion TEXT, publickey TEXT, encrypt_type INT1);";
// ALTER TABLE appends its column, so in a migrated file isneedgroupack stands last instead of in
// the middle. Read columns by name, not by position. A column added here also needs a migration
// step, because IF NOT EXISTS leaves an existing table as it is.
const char* const kCreateMessage =
    "CREATE TABLE IF NOT EXISTS message (msgid TEXT NOT NULL UNIQUE, msgtime INT8, "
    "msgdirection INT1, conversation TEXT NOT NULL, isread INT1, isacked INT1, "
    "isneedgroupack INT1, isdelivered INT1, islistened INT1, status INT1, msgbody TEXT NOT "
    "NULL, msgtype INT1, bodytype INT1, servertime INT8);";
// One row per message id. INT2 gives the column integer affinity only and sets no 16-bit limit in
// SQLite, so a stored count can be larger than the short a live message holds.
const char* const kCreateGroupAcks =
    "CREATE TABLE IF NOT EXISTS group_acks (msgid TEXT NOT NULL UNIQUE, groupackcount INT2);";
const char* const kCreateMessageIndex =
    "CREATE INDEX IF NOT EXISTS message_index ON message (conversation, servertime, msgtime);";
const char* const kCreateConversation =
    "CREATE TABLE IF NOT EXISTS conversation (id TEXT NOT NULL UNIQUE, type INT1, ext TEXT, "
    "unreadcount INTEGER);";
const char* const kCreateContact =
    "CREATE TABLE IF NOT EXISTS contact (username TEXT PRIMARY KEY);";
const char* const kCreateBlacklist =
    "CREATE TABLE IF NOT EXISTS blacklist (username TEXT PRIMARY KEY);";
// groupadmins, members and bannedlist each hold many user names in one text value, joined by
// kListSeparator. The admins, member type, invite and custom columns are also added by step 3, so
// a change to their names or types must be made in both places.
const char* const kCreateGroup =
    "CREATE TABLE IF NOT EXISTS 'group' (groupid TEXT NOT NULL UNIQUE, groupsubject TEXT, "
    "groupdescription TEXT, groupstyle INTEGER, maxuserscount INTEGER, groupinviteneedconfirm "
    "INT1, groupcustom TEXT, groupowner TEXT, groupadmins TEXT, groupmembertype INT1, members "
    "TEXT, bannedlist TEXT, isblocked INTEGER, memberscount INTEGER);";
const char* const kCreateChatroom =
    "CREATE TABLE IF NOT EXISTS 'chatroom' (chatroomid TEXT NOT NULL UNIQUE, chatroomowner "
    "TEXT, chatroomadmins TEXT, chatroommembertype INT1, chatroomsubject TEXT, "
    "chatroomdescription TEXT);";
// message_index orders by servertime, then msgtime, then rowid: a conversation read by
// servertime with ties by rowid still had to be sorted. These two order by one time each.
const char* const kCreateMessageServerTimeIndex =
    "CREATE INDEX IF NOT EXISTS message_servertime_index ON message (conversation, "
    "servertime);";
const char* const kCreateMessageLocalTimeIndex =
    "CREATE INDEX IF NOT EXISTS message_msgtime_index ON message (conversation, msgtime);";
// Counts of every conversation (messages, read ones) come from this index alone, without
// reading a message row.
const char* const kCreateMessageReadIndex =
    "CREATE INDEX IF NOT EXISTS message_isread_index ON message (conversation, isread);";
// Conversation rows are found by id without regard to case, which the binary unique index
// cannot serve. Not unique: an old file may hold ids that differ only in case.
const char* const kCreateConversationNocaseIndex =
    "CREATE INDEX IF NOT EXISTS conversation_id_nocase_index ON conversation (id COLLATE "
    "NOCASE);";
const char* const kCreateKey = "CREATE TABLE IF NOT EXISTS 'key' (key TEXT PRIMARY KEY);";

// These statements return no rows, so SQLITE_DONE is their only success. SQLITE_ROW counts as
// failure, just like an error code.
bool completed(int rc) { return rc == SQLITE_DONE; }

}  // namespace

// Copies the template and puts in one name per "%s": "ALTER TABLE '%s' ADD %s %s" with group,
// groupadmins and TEXT becomes "ALTER TABLE 'group' ADD groupadmins TEXT". Names go in without
// escaping, so pass only the schema's own constants. Surplus names are ignored.
std::string QVDatabaseSchema::sqlText(const char* sqlTemplate, Names names) {
  std::string text;
  auto name = names.begin();
  for (const char* c = sqlTemplate; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 's' && name != names.end()) {
      text += name->get();
      ++name;
      // Steps over the '%', and the loop's own increment then steps over the 's'. An inserted name
      // is not scanned again.
      ++c;
      continue;
    }
    text += *c;
  }
  return text;
}

// Three ids give "conversation IN (?, ?, ?)". Zero ids give the same single placeholder as one id,
// so the list bound to it must hold at least one id.
std::string QVDatabaseSchema::conversationIn(size_t ids) {
  if (ids <= 1) return kColumnConversation + "=?";
  std::string text = kColumnConversation + " IN (?";
  for (size_t i = 1; i < ids; ++i) text += ", ?";
  return text + ")";
}

// Bound values must follow the order of the question marks. With {10} before, ids a and b, and {5}
// after, the result is 10, a, b, 5, which fits a condition from conversationIn(2) with one
// placeholder on each side.
std::vector<QVAttributeValue> QVDatabaseSchema::withIds(std::vector<QVAttributeValue> before,
                                                       const ConversationIds& ids,
                                                       const std::vector<QVAttributeValue>& after) {
  for (const std::string& id : ids) before.emplace_back(id);
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

bool QVDatabaseSchema::readVersion(Connection& connection, int& version) {
  const auto statement = connection.MakeStmt("PRAGMA user_version;");
  // `version` is left untouched on failure, so the caller must check the result before using it.
  if (!statement || statement->Step() != SQLITE_ROW) return false;
  version = statement->GetColumn("user_version").GetInt();
  return true;
}

// SQLite keeps this number in the database header and changes it under the open transaction, so a
// rolled back migration also takes back its version.
bool QVDatabaseSchema::writeVersion(Connection& connection, int version) {
  // A pragma takes no parameters; the number is ours, not a value from outside.
  return completed(
      connection.StepSql("PRAGMA user_version = " + std::to_string(version) + ";"));
}

// The message index comes after the message table because an index can only be created on an
// existing table.
const std::vector<std::string>& QVDatabaseSchema::creationStatements() {
  static const std::vector<std::string>& statements = lasting(std::vector<std::string>{
      kCreateProfile, kCreateMessage, kCreateGroupAcks, kCreateMessageIndex, kCreateConversation,
      kCreateContact, kCreateBlacklist, kCreateGroup, kCreateChatroom});
  return statements;
}

bool QVDatabaseSchema::createTables(Connection& connection) {
  for (const std::string& statement : creationStatements()) {
    if (!completed(connection.StepSql(statement))) return false;
  }
  return true;
}

const std::vector<std::string>& QVDatabaseSchema::queryIndexStatements() {
  static const std::vector<std::string>& statements =
      lasting(std::vector<std::string>{kCreateMessageServerTimeIndex, kCreateMessageLocalTimeIndex,
                                       kCreateMessageReadIndex, kCreateConversationNocaseIndex});
  return statements;
}

bool QVDatabaseSchema::createQueryIndexes(Connection& connection) {
  bool created = true;
  for (const std::string& statement : queryIndexStatements()) {
    // These indexes don't depend on one another, so a failure is only remembered: if the first of
    // the four fails, the other three are still tried and the result is false.
    if (!completed(connection.StepSql(statement))) created = false;
  }
  return created;
}

bool QVDatabaseSchema::createPasswordTable(Connection& connection) {
  return completed(connection.StepSql(kCreateKey));
}

bool QVDatabaseSchema::hasColumn(Connection& connection, const std::string& table,
                                 const std::string& column) {
  const auto statement =
      connection.MakeStmt("SELECT 1 FROM pragma_table_info(?) WHERE name=?", {table, column});
  return statement && statement->Step() == SQLITE_ROW;
}

bool QVDatabaseSchema::addColumnIfMissing(Connection& connection, const std::string& table,
                                          const std::string& column, const std::string& type) {
  // SQLite has no IF NOT EXISTS for columns and rejects a duplicate, hence the check first. If the
  // table itself is missing, the check finds nothing, the ALTER fails and the result is false.
  if (hasColumn(connection, table, column)) return true;
  return completed(
      connection.StepSql(sqlText("ALTER TABLE '%s' ADD %s %s", {table, column, type})));
}

// Gives older messages a server time by copying their local one: a row with msgtime 1700 and no
// servertime ends with servertime 1700. Without this, reads ordered by servertime could not place
// those rows.
bool QVDatabaseSchema::migrateFromVersion1(Connection& connection) {
  if (!addColumnIfMissing(connection, kTableMessage, kColumnServerTime, kTypeInt8)) {
    return false;
  }
  // Rows that already carry a server time keep it.
  return completed(connection.StepSql(
      sqlText("UPDATE %s SET %s = %s WHERE %s IS NULL OR %s = 0",
              {kTableMessage, kColumnServerTime, kColumnMsgTime, kColumnServerTime,
               kColumnServerTime})));
}

bool QVDatabaseSchema::migrateFromVersion2(Connection& connection) {
  // The drop must come first. CREATE INDEX IF NOT EXISTS looks only at the name, so an index
  // called message_index over other columns would otherwise stay.
  return completed(connection.StepSql(sqlText("DROP INDEX IF EXISTS %s", {kIndexMessage}))) &&
         completed(connection.StepSql(kCreateMessageIndex));
}

bool QVDatabaseSchema::migrateFromVersion3(Connection& connection) {
  return addColumnIfMissing(connection, kTableGroup, kColumnGroupAdmins, kTypeText) &&
         addColumnIfMissing(connection, kTableGroup, kColumnGroupMemberType, kTypeInt1) &&
         addColumnIfMissing(connection, kTableGroup, kColumnGroupInviteNeedConfirm, kTypeInt1) &&
         addColumnIfMissing(connection, kTableGroup, kColumnGroupCustom, kTypeText) &&
         addColumnIfMissing(connection, kTableChatroom, kColumnChatroomAdmins, kTypeText) &&
         addColumnIfMissing(connection, kTableChatroom, kColumnChatroomMemberType, kTypeInt1);
}

// Only the row of `userName` is filled. If that user has no row, the UPDATE matches nothing and
// still completes, so the step succeeds.
bool QVDatabaseSchema::migrateFromVersion4(Connection& connection, const std::string& userName) {
  if (!addColumnIfMissing(connection, kTableProfile, kColumnPublicKey, kTypeText) ||
      !addColumnIfMissing(connection, kTableProfile, kColumnEncryptType, kTypeInt1)) {
    return false;
  }
  // A key that is already stored stays.
  return completed(connection.StepSql(
      sqlText("UPDATE '%s' SET %s=? WHERE %s=? AND %s IS NULL",
              {kTableProfile, kColumnPublicKey, kColumnUserName, kColumnPublicKey}),
      {std::string(), userName}));
}

// An existing group_acks table keeps its counts, since the statement creates it only when missing.
bool QVDatabaseSchema::migrateFromVersion5(Connection& connection) {
  return addColumnIfMissing(connection, kTableMessage, kColumnIsNeedGroupAck, kTypeInt1) &&
         completed(connection.StepSql(kCreateGroupAcks));
}

}  // namespace quorvex
