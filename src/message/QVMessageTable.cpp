/*
 * Stores one message as one row, reads it back, and runs flag, count, delete and newest-row
 * statements over a conversation; a second table holds an acknowledgement count per message.
 * Writing goes through RowValues, which reads the message once, and then insert or update; reading
 * goes from a statement made here to decodeRow. Conversation calls take a ready text for one id
 * and make a fresh one for any other number, and withIds lays out the values in the order of the
 * placeholders. Text and value list are written separately, so a change to one needs the same
 * change in the other.
 */
#include "QVMessageTable.h"

#include <sqlite3.h>

#include <vector>

#include "Connection.h"
#include "QVDatabaseSchema.h"
#include "QVLikePattern.h"
#include "QVMessage.h"
#include "QVMessageBody.h"
#include "QVMessageEncoder.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

// SQLITE_DONE is the only success: a write that matched no row still ends with it, while a
// constraint violation or a statement that stopped on a row does not.
bool completed(int rc) { return rc == SQLITE_DONE; }

// The names, each followed by `suffix`, separated by ", ".
std::string joined(Schema::Names names, const char* suffix) {
  // Names a and b with the suffix "=?" give "a=?, b=?", and with an empty suffix "a, b". The
  // separator goes in front of a name, so the list ends without a comma.
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name + suffix;
  }
  return text;
}

// What a message's row holds, read from the message once.
struct RowValues {
  // The JSON is encoded here, so a later change to a member such as status reaches the column
  // only.
  explicit RowValues(QVMessage& message)
      : id(message.msgId()),
        conversation(message.conversationId()),
        json(QVMessageEncoder::encodeToJson(message, true)),
        localTime(message.localTime()),
        serverTime(message.timestamp()),
        direction(message.msgDirection()),
        status(message.status()),
        chatType(message.chatType()),
        bodyType(QVMessageTable::bodyTypeOf(message)),
        isRead(message.isRead()),
        isAcked(message.isReadAcked()),
        needsGroupAck(message.isNeedGroupAck()),
        isDelivered(message.isDeliverAcked()),
        isListened(message.isListened()) {}

  std::string id;
  std::string conversation;
  std::string json;
  // Stored in msgtime, while serverTime goes to servertime; latestSql can order by either.
  long long localTime;
  long long serverTime;
  int direction;
  int status;
  int chatType;
  // Has a column of its own so that the restricted read acknowledgement can filter rows in SQL
  // without decoding the JSON.
  int bodyType;
  bool isRead;
  bool isAcked;
  bool needsGroupAck;
  bool isDelivered;
  bool isListened;
};

// The kinds a restricted read acknowledgement covers, bound as parameters of its statement.
constexpr int kReadAckKinds[] = {QVMessageBody::TEXT, QVMessageBody::IMAGE,
                                 QVMessageBody::LOCATION, QVMessageBody::CUSTOM};

// The statements over a conversation's rows, for `ids` ids of it (conversationIn).
std::string makeLatestSql(const std::string& orderingColumn, bool fromOthers, size_t ids = 1) {
  // orderingColumn becomes part of the text and is not bound, so it has to be a column name. rowid
  // DESC settles equal times: of two rows at time 500 with rowids 7 and 9, row 9 is returned.
  const std::string in = Schema::conversationIn(ids);
  const char* const anybody = "SELECT * FROM %s WHERE %s ORDER BY %s DESC, rowid DESC LIMIT 0,1";
  // The pattern is negated: a row is kept when its stored JSON does not match. The condition
  // stands after the conversation's, so the pattern is bound after the ids.
  const std::string others =
      std::string("SELECT * FROM %s WHERE %s AND %s NOT LIKE ?") + QVLikePattern::kEscapeClause +
      " ORDER BY %s DESC, rowid DESC LIMIT 0,1";
  if (!fromOthers) return Schema::sqlText(anybody, {Schema::kTableMessage, in, orderingColumn});
  return Schema::sqlText(others.c_str(),
                         {Schema::kTableMessage, in, Schema::kColumnMsgBody, orderingColumn});
}

// Binding order is the new flag, the ids, then the flag again for the comparison. Rows already
// holding the value are filtered out and not rewritten.
std::string makeMarkConversationReadSql(size_t ids = 1) {
  const std::string in = Schema::conversationIn(ids);
  // IS NOT: a row without a flag changes too.
  return Schema::sqlText("UPDATE %s SET %s=? WHERE %s AND %s IS NOT ?",
                         {Schema::kTableMessage, Schema::kColumnIsRead, in, Schema::kColumnIsRead});
}

// Binding order is isread, isacked, the ids, the two flag comparisons, the direction, then the
// kinds when limited. The parentheses hold the OR inside the flag test; without them AND would
// bind tighter and rows of other conversations could be updated.
std::string makeMarkSendReadAckSql(bool limitKinds, size_t ids = 1) {
  const std::string in = Schema::conversationIn(ids);
  const std::string all = Schema::sqlText(
      "UPDATE %s SET %s=?, %s=? WHERE %s AND (%s IS NOT ? OR %s IS NOT ?) AND %s=?",
      {Schema::kTableMessage, Schema::kColumnIsRead, Schema::kColumnIsAcked, in,
       Schema::kColumnIsRead, Schema::kColumnIsAcked, Schema::kColumnMsgDirection});
  if (!limitKinds) return all;
  // Four placeholders for the four entries of kReadAckKinds; a kind added there needs one more
  // here. Appending the condition keeps its values last.
  return all + Schema::sqlText(" AND %s IN (?, ?, ?, ?)", {Schema::kColumnBodyType});
}

std::string makeDeleteConversationSql(size_t ids = 1) {
  const std::string in = Schema::conversationIn(ids);
  return Schema::sqlText("DELETE FROM %s WHERE %s", {Schema::kTableMessage, in});
}

// The alias count is the name under which QVMessageTable::count reads the result. The unread
// condition is appended, so its value follows the ids.
std::string makeCountSql(bool unreadOnly, size_t ids = 1) {
  const std::string in = Schema::conversationIn(ids);
  const std::string all =
      Schema::sqlText("SELECT COUNT(*) AS count FROM %s WHERE %s", {Schema::kTableMessage, in});
  return unreadOnly ? all + Schema::sqlText(" AND %s=?", {Schema::kColumnIsRead}) : all;
}

}  // namespace

// Searches the same array that markSendReadAck binds, so live messages and stored rows are judged
// by one list.
bool QVMessageTable::isReadAckKind(int bodyType) {
  for (const int kind : kReadAckKinds) {
    if (kind == bodyType) return true;
  }
  return false;
}

int QVMessageTable::bodyTypeOf(const QVMessage& message) {
  const QVMessage::Bodies bodies = message.bodies();
  // An empty list and a null first body both count as TEXT, and the null test keeps type() from
  // being called on nothing. Later bodies have no influence on the column.
  return bodies.empty() || !bodies.front() ? QVMessageBody::TEXT : bodies.front()->type();
}

// --- Texts ---

const std::string& QVMessageTable::insertSql() {
  // Fourteen columns and fourteen placeholders, in the order in which insert lists its values. OR
  // IGNORE turns a clash with a stored id into a completed statement that changes nothing. The
  // static is initialized on the first call, and C++ makes that initialization thread-safe.
  static const std::string& sql =
      lasting("INSERT OR IGNORE INTO " + Schema::kTableMessage + " (" +
              joined({Schema::kColumnMsgId, Schema::kColumnMsgTime, Schema::kColumnMsgDirection,
                      Schema::kColumnConversation, Schema::kColumnMsgBody, Schema::kColumnIsRead,
                      Schema::kColumnIsAcked, Schema::kColumnIsNeedGroupAck,
                      Schema::kColumnIsDelivered, Schema::kColumnIsListened, Schema::kColumnStatus,
                      Schema::kColumnMsgType, Schema::kColumnBodyType, Schema::kColumnServerTime},
                     "") +
              ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  return sql;
}

const std::string& QVMessageTable::updateSql() {
  // Twelve assignments and then the id make thirteen values, with the id last, where insertSql has
  // it first.
  static const std::string& sql = lasting(
      "UPDATE " + Schema::kTableMessage + " SET " +
      joined({Schema::kColumnMsgTime, Schema::kColumnIsListened, Schema::kColumnConversation,
              Schema::kColumnMsgBody, Schema::kColumnIsRead, Schema::kColumnIsAcked,
              Schema::kColumnIsNeedGroupAck, Schema::kColumnIsDelivered, Schema::kColumnStatus,
              Schema::kColumnMsgType, Schema::kColumnBodyType, Schema::kColumnServerTime},
             "=?") +
      " WHERE " + Schema::kColumnMsgId + "=?");
  return sql;
}

const std::string& QVMessageTable::deleteSql() {
  static const std::string& sql = lasting(
      Schema::sqlText("DELETE FROM %s WHERE %s=?", {Schema::kTableMessage, Schema::kColumnMsgId}));
  return sql;
}

const std::string& QVMessageTable::selectByIdSql() {
  static const std::string& sql = lasting(Schema::sqlText(
      "SELECT * FROM %s WHERE %s=?", {Schema::kTableMessage, Schema::kColumnMsgId}));
  return sql;
}

const std::string& QVMessageTable::existsSql() {
  // The unique index alone answers it; the row is not read.
  static const std::string& sql = lasting(Schema::sqlText(
      "SELECT 1 FROM %s WHERE %s=?", {Schema::kTableMessage, Schema::kColumnMsgId}));
  return sql;
}

// The same column stands twice: the first placeholder takes the new id, the second the old one.
const std::string& QVMessageTable::renameSql() {
  static const std::string& sql =
      lasting(Schema::sqlText("UPDATE %s SET %s=? WHERE %s=?",
                              {Schema::kTableMessage, Schema::kColumnMsgId, Schema::kColumnMsgId}));
  return sql;
}

const std::string& QVMessageTable::markReadSql() {
  static const std::string& sql = lasting(
      Schema::sqlText("UPDATE %s SET %s=? WHERE %s=?",
                      {Schema::kTableMessage, Schema::kColumnIsRead, Schema::kColumnMsgId}));
  return sql;
}

const std::string& QVMessageTable::markConversationReadSql() {
  static const std::string& sql = lasting(makeMarkConversationReadSql());
  return sql;
}

// Both texts are built on the first call whichever is asked for; afterwards the flag only picks
// between them.
const std::string& QVMessageTable::markSendReadAckSql(bool limitKinds) {
  static const std::string& all = lasting(makeMarkSendReadAckSql(false));
  static const std::string& limited = lasting(makeMarkSendReadAckSql(true));
  return limitKinds ? limited : all;
}

const std::string& QVMessageTable::deleteConversationSql() {
  static const std::string& sql = lasting(makeDeleteConversationSql());
  return sql;
}

const std::string& QVMessageTable::countSql(bool unreadOnly) {
  static const std::string& all = lasting(makeCountSql(false));
  static const std::string& unread = lasting(makeCountSql(true));
  return unreadOnly ? unread : all;
}

// The walk starts at the smallest id and ends when the inner MIN finds nothing larger and yields
// NULL, which the outer WHERE drops; an empty table gives NULL at once and so no rows. Under
// byte-wise comparison, stored ids Bob, amy and bob are visited in that order, and only Bob
// differs from its lower() form. It is returned if at least one of its rows has the bound chat
// type.
const std::string& QVMessageTable::otherSpellingsSql() {
  // The distinct conversations are walked on an index (each the least one above the one
  // before), so only the few spelt with capitals are looked at further.
  static const std::string& sql = lasting(Schema::sqlText(
      "WITH RECURSIVE ids(id) AS (SELECT MIN(%s) FROM %s UNION ALL "
      "SELECT (SELECT MIN(%s) FROM %s WHERE %s > ids.id) FROM ids WHERE ids.id IS NOT NULL) "
      "SELECT id FROM ids WHERE id IS NOT NULL AND id <> lower(id) AND EXISTS "
      "(SELECT 1 FROM %s WHERE %s = ids.id AND %s = ?)",
      {Schema::kColumnConversation, Schema::kTableMessage, Schema::kColumnConversation,
       Schema::kTableMessage, Schema::kColumnConversation, Schema::kTableMessage,
       Schema::kColumnConversation, Schema::kColumnMsgType}));
  return sql;
}

const std::string& QVMessageTable::latestSql(const std::string& orderingColumn,
                                             bool fromOthers) {
  static const std::string& byServerTime = lasting(makeLatestSql(Schema::kColumnServerTime, false));
  static const std::string& byLocalTime = lasting(makeLatestSql(Schema::kColumnMsgTime, false));
  static const std::string& othersByServerTime =
      lasting(makeLatestSql(Schema::kColumnServerTime, true));
  static const std::string& othersByLocalTime =
      lasting(makeLatestSql(Schema::kColumnMsgTime, true));
  // Every column name but msgtime is taken as server time, so four fixed texts cover all calls.
  const bool serverTime = orderingColumn != Schema::kColumnMsgTime;
  if (fromOthers) return serverTime ? othersByServerTime : othersByLocalTime;
  return serverTime ? byServerTime : byLocalTime;
}

const std::string& QVMessageTable::groupAckSelectSql() {
  static const std::string& sql = lasting(Schema::sqlText(
      "SELECT * FROM %s WHERE %s=?", {Schema::kTableGroupAcks, Schema::kColumnMsgId}));
  return sql;
}

// On a clash over a unique key, OR REPLACE removes the old row and writes this one, so a new count
// overwrites the old one and is not added to it.
const std::string& QVMessageTable::groupAckWriteSql() {
  static const std::string& sql = lasting(Schema::sqlText(
      "INSERT OR REPLACE INTO %s (%s, %s) VALUES (?, ?)",
      {Schema::kTableGroupAcks, Schema::kColumnMsgId, Schema::kColumnGroupAckCount}));
  return sql;
}

// --- message ---

bool QVMessageTable::insert(QVMessage& message) {
  // Not const, because the status may be replaced below. Only the column value changes: the JSON
  // is already encoded and the message keeps its own status. decodeRow takes the status from the
  // column, so such a row reads back as NEW.
  RowValues row(message);
  // A send still under way is stored as NEW; the send's outcome is written by an update.
  if (row.status == QVMessage::DELIVERING) row.status = QVMessage::NEW;
  return completed(mConnection.StepSql(
      insertSql(), {row.id, row.localTime, row.direction, row.conversation, row.json, row.isRead,
                    row.isAcked, row.needsGroupAck, row.isDelivered, row.isListened, row.status,
                    row.chatType, row.bodyType, row.serverTime}));
}

bool QVMessageTable::update(QVMessage& message) {
  // DELIVERING is written as it is here, unlike in insert. An id without a row changes nothing and
  // still gives true; exists is the call that tells whether a row is there.
  const RowValues row(message);
  return completed(mConnection.StepSql(
      updateSql(), {row.localTime, row.isListened, row.conversation, row.json, row.isRead,
                    row.isAcked, row.needsGroupAck, row.isDelivered, row.status, row.chatType,
                    row.bodyType, row.serverTime, row.id}));
}

bool QVMessageTable::remove(const std::string& msgId) {
  return completed(mConnection.StepSql(deleteSql(), {msgId}));
}

bool QVMessageTable::rename(const std::string& oldId, const std::string& newId) {
  // If another row already holds the new id, the unique index makes the statement fail, and the
  // result is false with both rows unchanged. The JSON is not rewritten; decodeRow sets the id
  // from the column afterwards.
  return completed(mConnection.StepSql(renameSql(), {newId, oldId}));
}

bool QVMessageTable::exists(const std::string& msgId) {
  // A statement that cannot be made gives false too, so false means either not found or not
  // readable.
  const auto statement = mConnection.MakeStmt(existsSql(), {msgId});
  return statement && statement->Step() == SQLITE_ROW;
}

bool QVMessageTable::markRead(const std::string& msgId, bool isRead) {
  return completed(mConnection.StepSql(markReadSql(), {isRead, msgId}));
}

bool QVMessageTable::markConversationRead(const Ids& conversationIds, bool isRead) {
  // The text has to be made for the same number of ids that withIds receives below, or
  // placeholders and values no longer pair up.
  const std::string sql = conversationIds.size() == 1
                              ? markConversationReadSql()
                              : makeMarkConversationReadSql(conversationIds.size());
  // withIds puts the ids between the two lists: for ids a and b and isRead true, the values are
  // true, a, b, true.
  return completed(mConnection.StepSql(sql, Schema::withIds({isRead}, conversationIds, {isRead})));
}

bool QVMessageTable::markSendReadAck(const Ids& conversationIds, bool isAcked, bool limitKinds) {
  // These follow the ids: two flag comparisons, the direction, then the kinds. For one id c, with
  // isAcked true and limitKinds set, the full list is true, true, c, true, true, SEND, TEXT,
  // IMAGE, LOCATION, CUSTOM, ten values for ten placeholders.
  std::vector<QVAttributeValue> after = {isAcked, isAcked, static_cast<int>(QVMessage::SEND)};
  if (limitKinds) after.insert(after.end(), std::begin(kReadAckKinds), std::end(kReadAckKinds));
  const std::string sql = conversationIds.size() == 1
                              ? markSendReadAckSql(limitKinds)
                              : makeMarkSendReadAckSql(limitKinds, conversationIds.size());
  return completed(
      mConnection.StepSql(sql, Schema::withIds({isAcked, isAcked}, conversationIds, after)));
}

bool QVMessageTable::removeConversation(const Ids& conversationIds) {
  const std::string sql = conversationIds.size() == 1
                              ? deleteConversationSql()
                              : makeDeleteConversationSql(conversationIds.size());
  return completed(mConnection.StepSql(sql, Schema::withIds({}, conversationIds)));
}

int QVMessageTable::count(const Ids& conversationIds, bool unreadOnly) {
  std::vector<QVAttributeValue> after;
  // The unread text has one more placeholder, for isread; without it the list stays empty.
  if (unreadOnly) after.emplace_back(false);
  const std::string sql = conversationIds.size() == 1
                              ? countSql(unreadOnly)
                              : makeCountSql(unreadOnly, conversationIds.size());
  const auto statement = mConnection.MakeStmt(sql, Schema::withIds({}, conversationIds, after));
  // COUNT(*) yields a row even for a conversation without messages, so a missing row means an
  // error. Callers get 0 in both cases and cannot tell them apart.
  if (!statement || statement->Step() != SQLITE_ROW) return 0;
  return statement->GetColumn("count").GetInt();
}

std::vector<std::string> QVMessageTable::otherSpellings() {
  // Stays empty when the statement cannot be made, which looks the same as finding no such id.
  std::vector<std::string> ids;
  const auto rows =
      mConnection.MakeStmt(otherSpellingsSql(), {static_cast<int>(QVMessage::CHAT)});
  while (rows && rows->Step() == SQLITE_ROW) ids.push_back(rows->GetColumn(0).GetString());
  return ids;
}

// The caller has to step the statement to SQLITE_ROW before handing it to decodeRow.
std::shared_ptr<Statement> QVMessageTable::selectById(const std::string& msgId) {
  return mConnection.MakeStmt(selectByIdSql(), {msgId});
}

std::shared_ptr<Statement> QVMessageTable::latest(const Ids& conversationIds,
                                                  const std::string& orderingColumn,
                                                  const std::string& fromOthersPattern) {
  // An empty pattern chooses the text without NOT LIKE. That text has no placeholder for a
  // pattern, so one is bound only in the other case.
  const bool fromOthers = !fromOthersPattern.empty();
  const std::string sql = conversationIds.size() == 1
                              ? latestSql(orderingColumn, fromOthers)
                              : makeLatestSql(orderingColumn, fromOthers, conversationIds.size());
  std::vector<QVAttributeValue> after;
  if (fromOthers) after.emplace_back(fromOthersPattern);
  return mConnection.MakeStmt(sql, Schema::withIds({}, conversationIds, after));
}

// Works on a row whose JSON does not decode, since only the msgid column is read.
std::string QVMessageTable::idOf(Statement& row) {
  return row.GetColumn(Schema::kColumnMsgId).GetString();
}

std::string QVMessageTable::conversationOf(Statement& row) {
  return row.GetColumn(Schema::kColumnConversation).GetString();
}

// The columns win over the JSON: markRead, rename and the conversation updates change columns and
// leave msgbody alone, so what the JSON says may be older. The bodies come from the JSON alone,
// and the bodytype column is not read back. The row has to carry every column named here.
std::shared_ptr<QVMessage> QVMessageTable::decodeRow(Statement& row) {
  auto message = QVMessageEncoder::decodeFromJson(row.GetColumn(Schema::kColumnMsgBody));
  if (!message) return nullptr;
  message->setMsgId(idOf(row));
  message->setTimestamp(row.GetColumn(Schema::kColumnServerTime).GetInt64());
  message->setIsListened(row.GetColumn(Schema::kColumnIsListened).GetInt() != 0);
  message->setConversationId(conversationOf(row));
  message->setIsRead(row.GetColumn(Schema::kColumnIsRead).GetInt() != 0);
  message->setIsReadAcked(row.GetColumn(Schema::kColumnIsAcked).GetInt() != 0);
  message->setIsNeedGroupAck(row.GetColumn(Schema::kColumnIsNeedGroupAck).GetInt() != 0);
  message->setIsDeliverAcked(row.GetColumn(Schema::kColumnIsDelivered).GetInt() != 0);
  // Direction, status and chat type are stored as the numbers of their enums, so renumbering those
  // enums would change the meaning of rows already written.
  message->setMsgDirection(static_cast<QVMessage::QVMessageDirection>(
      row.GetColumn(Schema::kColumnMsgDirection).GetInt()));
  message->setStatus(
      static_cast<QVMessage::QVMessageStatus>(row.GetColumn(Schema::kColumnStatus).GetInt()));
  message->setChatType(
      static_cast<QVMessage::QVChatType>(row.GetColumn(Schema::kColumnMsgType).GetInt()));
  message->setLocalTime(row.GetColumn(Schema::kColumnMsgTime).GetInt64());
  return message;
}

// --- group_acks ---

bool QVMessageTable::readGroupAckCount(const std::string& msgId, int& count) {
  const auto statement = mConnection.MakeStmt(groupAckSelectSql(), {msgId});
  if (!statement || statement->Step() != SQLITE_ROW) return false;
  // Assigned only once a row is found, so a caller may preset a default.
  count = groupAckCountOf(*statement);
  return true;
}

bool QVMessageTable::writeGroupAckCount(const std::string& msgId, int count) {
  return completed(mConnection.StepSql(groupAckWriteSql(), {msgId, count}));
}

// Reads by name from the current row, so it also serves a statement the caller has made from
// groupAckSelectSql.
int QVMessageTable::groupAckCountOf(Statement& row) {
  return row.GetColumn(Schema::kColumnGroupAckCount).GetInt();
}

}  // namespace quorvex
