/*
 * Builds a SQLite file in the shape a chosen schema version gave it. One list of columns, each
 * tagged with the version that brought it, serves for all versions: write() keeps the columns up
 * to the requested version, joins them into CREATE TABLE statements, then adds the index, a fixed
 * set of rows and the version number. The tables come first because the index and the rows refer
 * to them.
 */
#include "OldSchemaFile.h"

#include <map>
#include <vector>

#include "RawSqlite.h"

namespace quorvex {
namespace test {

namespace {

// Columns appear in the file in the order listed. A table exists only from the version of its
// earliest column: group_acks, whose columns are all of version 6, is absent from a file of
// version 5.
struct ColumnSince {
  // Pasted into the SQL as it stands, quotes included. GROUP is an SQL keyword and would not parse
  // bare; SQLite accepts a single-quoted string as a name here.
  const char* table;
  const char* definition;
  int since;  // the first version whose files have the column
};

// Every column the store ever had, with the version that brought it. Versions 1 to 5 are
// what the migration steps of 1 to 5 start from.
const ColumnSince kColumns[] = {
    {"'profile'", "username TEXT PRIMARY KEY", 1},
    {"'profile'", "token TEXT", 1},
    {"'profile'", "token_savedtime INT8", 1},
    {"'profile'", "rosterversion TEXT", 1},
    {"'profile'", "publickey TEXT", 5},
    {"'profile'", "encrypt_type INT1", 5},
    {"message", "msgid TEXT NOT NULL UNIQUE", 1},
    {"message", "msgtime INT8", 1},
    {"message", "msgdirection INT1", 1},
    {"message", "conversation TEXT NOT NULL", 1},
    {"message", "isread INT1", 1},
    {"message", "isacked INT1", 1},
    {"message", "isneedgroupack INT1", 6},
    {"message", "isdelivered INT1", 1},
    {"message", "islistened INT1", 1},
    {"message", "status INT1", 1},
    {"message", "msgbody TEXT NOT NULL", 1},
    {"message", "msgtype INT1", 1},
    {"message", "bodytype INT1", 1},
    {"message", "servertime INT8", 2},
    {"group_acks", "msgid TEXT NOT NULL UNIQUE", 6},
    {"group_acks", "groupackcount INT2", 6},
    {"conversation", "id TEXT NOT NULL UNIQUE", 1},
    {"conversation", "type INT1", 1},
    {"conversation", "ext TEXT", 1},
    {"conversation", "unreadcount INTEGER", 1},
    {"contact", "username TEXT PRIMARY KEY", 1},
    {"blacklist", "username TEXT PRIMARY KEY", 1},
    {"'group'", "groupid TEXT NOT NULL UNIQUE", 1},
    {"'group'", "groupsubject TEXT", 1},
    {"'group'", "groupdescription TEXT", 1},
    {"'group'", "groupstyle INTEGER", 1},
    {"'group'", "maxuserscount INTEGER", 1},
    {"'group'", "groupinviteneedconfirm INT1", 4},
    {"'group'", "groupcustom TEXT", 4},
    {"'group'", "groupowner TEXT", 1},
    {"'group'", "groupadmins TEXT", 4},
    {"'group'", "groupmembertype INT1", 4},
    {"'group'", "members TEXT", 1},
    {"'group'", "bannedlist TEXT", 1},
    {"'group'", "isblocked INTEGER", 1},
    {"'group'", "memberscount INTEGER", 1},
    {"'chatroom'", "chatroomid TEXT NOT NULL UNIQUE", 1},
    {"'chatroom'", "chatroomowner TEXT", 1},
    {"'chatroom'", "chatroomadmins TEXT", 4},
    {"'chatroom'", "chatroommembertype INT1", 4},
    {"'chatroom'", "chatroomsubject TEXT", 1},
    {"'chatroom'", "chatroomdescription TEXT", 1},
};

// Names only columns of version 1, so the same statements fit every version and later columns stay
// NULL. The row counts and alice's token must agree with the constants of OldSchemaFile.
const char* const kRows =
    "INSERT INTO profile (username, token, token_savedtime, rosterversion) VALUES "
    "('alice', 'clear-token-of-alice', 1700000000000, 'roster-9'), "
    "('zed', 'clear-token-of-zed', 1600000000000, 'roster-1');"
    "INSERT INTO message (msgid, msgtime, msgdirection, conversation, isread, isacked, "
    "isdelivered, islistened, status, msgbody, msgtype, bodytype) VALUES "
    "('1001', 1000, 0, 'bob', 1, 1, 1, 0, 2, '{\"bodies\":[]}', 0, 0), "
    "('1002', 2000, 1, 'bob', 0, 0, 0, 0, 2, '{\"bodies\":[]}', 0, 0);"
    "INSERT INTO conversation (id, type, ext, unreadcount) VALUES ('bob', 0, '', 1);"
    "INSERT INTO contact (username) VALUES ('bob'), ('carol');"
    "INSERT INTO blacklist (username) VALUES ('mallory');"
    "INSERT INTO 'group' (groupid, groupsubject, groupowner, members) VALUES "
    "('g1', 'subject', 'alice', 'alice,bob');"
    "INSERT INTO 'chatroom' (chatroomid, chatroomowner, chatroomsubject) VALUES "
    "('r1', 'carol', 'room');";

}  // namespace

void OldSchemaFile::write(const std::string& path, int version) {
  std::vector<std::string> order;
  std::map<std::string, std::string> definitions;
  for (const ColumnSince& column : kColumns) {
    if (column.since > version) continue;
    std::string& definition = definitions[column.table];
    // Empty means no column of this table was taken yet, so this must run before the append. The
    // vector keeps the list's order, which the map, sorted by name, would lose.
    if (definition.empty()) order.push_back(column.table);
    // For version 1 the blacklist gives "username TEXT PRIMARY KEY", and a second column would
    // follow after ", ".
    definition += (definition.empty() ? "" : ", ") + std::string(column.definition);
  }
  RawSqlite file(path);
  for (const std::string& table : order) {
    file.exec("CREATE TABLE " + table + " (" + definitions[table] + ");");
  }
  // Before version 3 the index did not cover the server time.
  file.exec(version < 3 ? "CREATE INDEX message_index ON message (conversation, msgtime);"
                        : "CREATE INDEX message_index ON message (conversation, servertime, "
                          "msgtime);");
  file.exec(kRows);
  // SQLite keeps this integer in the file itself; it has to match the columns chosen above.
  file.exec("PRAGMA user_version = " + std::to_string(version) + ";");
}

}  // namespace test
}  // namespace quorvex
