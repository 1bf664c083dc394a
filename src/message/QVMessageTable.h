// The statements on the message table and on group_acks: one message as one row (the JSON
// form in msgbody, every other field in a column of its own), the row read back into a new
// message, and the flag, count and newest-row statements over a conversation.
//
//   QVMessageTable table(connection);
//   if (!table.insert(*message)) return false;
//   auto row = table.selectById(id);
//   if (row && row->Step() == SQLITE_ROW) message = QVMessageTable::decodeRow(*row);
//
// Every text is made once from its template and the name constants of QVDatabaseSchema, so
// the connection's statement cache finds it again; the texts are public for those who
// examine the statements (query plans). Every value is a bound parameter.
//
// Works on a Connection it is given, under the caller's database lock; keeps no state and
// knows nothing of the live-message cache, which is QVDatabase's.
#ifndef QUORVEX_QVMESSAGETABLE_H
#define QUORVEX_QVMESSAGETABLE_H

#include <memory>
#include <string>
#include <vector>

namespace quorvex {

class Connection;
class QVMessage;
class Statement;

class QVMessageTable {
 public:
  // The ids a conversation's rows are found under (QVDatabaseSchema::ConversationIds): the
  // texts above are those for one id; several make the same statements with "IN".
  using Ids = std::vector<std::string>;

  // The body kinds the restricted read acknowledgement covers (text, image, location,
  // custom), on rows and on live messages alike.
  static bool isReadAckKind(int bodyType);
  // The kind of the first body, TEXT for a message without bodies: the bodytype column.
  static int bodyTypeOf(const QVMessage& message);

  // --- Texts ---
  static const std::string& insertSql();
  static const std::string& updateSql();
  static const std::string& deleteSql();
  static const std::string& selectByIdSql();
  static const std::string& existsSql();
  static const std::string& renameSql();
  static const std::string& markReadSql();
  static const std::string& markConversationReadSql();
  static const std::string& markSendReadAckSql(bool limitKinds);
  static const std::string& deleteConversationSql();
  static const std::string& countSql(bool unreadOnly);
  // `orderingColumn` is servertime or msgtime; newest first, the later row first on a tie.
  static const std::string& latestSql(const std::string& orderingColumn, bool fromOthers);
  // The conversation ids spelt with capitals that one-to-one rows hold (the one parameter
  // is the one-to-one chat type).
  static const std::string& otherSpellingsSql();
  static const std::string& groupAckSelectSql();
  static const std::string& groupAckWriteSql();

  explicit QVMessageTable(Connection& connection) : mConnection(connection) {}

  // --- message: true when the statement completed, also when it matched no row ---

  // INSERT OR IGNORE: a stored id keeps its row and counts as inserted. DELIVERING is
  // stored as NEW.
  bool insert(QVMessage& message);
  // Every column but msgid and msgdirection, from the message; the status as it is.
  bool update(QVMessage& message);
  bool remove(const std::string& msgId);
  bool rename(const std::string& oldId, const std::string& newId);
  bool exists(const std::string& msgId);
  bool markRead(const std::string& msgId, bool isRead);
  // Only the rows whose flag changes.
  bool markConversationRead(const Ids& conversationIds, bool isRead);
  // isread and isacked of the sent rows of the conversation whose flags change; with
  // limitKinds, only rows of the read-ack kinds.
  bool markSendReadAck(const Ids& conversationIds, bool isAcked, bool limitKinds);
  bool removeConversation(const Ids& conversationIds);
  // 0 when the count cannot be read.
  int count(const Ids& conversationIds, bool unreadOnly);
  // The ids of otherSpellingsSql.
  std::vector<std::string> otherSpellings();

  // Statements standing before their rows (empty when they cannot be made).
  std::shared_ptr<Statement> selectById(const std::string& msgId);
  // The pattern is made by QVLikePattern; empty for the newest row of anybody.
  std::shared_ptr<Statement> latest(const Ids& conversationIds, const std::string& orderingColumn,
                                    const std::string& fromOthersPattern);

  // The message of the row the statement stands on (a SELECT * of message): decoded from
  // msgbody, then every other field from its column. Null when msgbody does not decode.
  static std::shared_ptr<QVMessage> decodeRow(Statement& row);
  static std::string idOf(Statement& row);
  static std::string conversationOf(Statement& row);

  // --- group_acks ---

  // False, count untouched, when the message has no row.
  bool readGroupAckCount(const std::string& msgId, int& count);
  bool writeGroupAckCount(const std::string& msgId, int count);
  // groupackcount of the group_acks row the statement stands on.
  static int groupAckCountOf(Statement& row);

 private:
  Connection& mConnection;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGETABLE_H
