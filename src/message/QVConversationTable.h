// The statements on the conversation table (one row per conversation: id, type, the
// application's extension string, the stored unread count) and the summaries of the message
// table that a conversation is filled from: how many messages, how many of them unread (read
// flag 0), and the newest row.
//
//   QVConversationTable table(connection);
//   table.insert(id, type, ext);
//   auto row = table.selectById(id);
//   if (row && row->Step() == SQLITE_ROW) ext = QVConversationTable::rowOf(*row).ext;
//
// Conversation rows are matched by id without regard to case (served by the NOCASE index
// made at open); message rows by the conversation ids given (one, or several spellings of a
// one-to-one id, QVDatabaseSchema::ConversationIds) exactly. The summaries read no message
// row but those they return: the counts come from ranges of the index on (conversation,
// isread), the newest row from one seek on the index of the ordering column, the later row
// first on a tie. The texts are public for those who examine the statements (query plans).
//
// Works on a Connection it is given, under the caller's database lock; keeps no state and
// knows nothing of conversations or messages as objects.
#ifndef QUORVEX_QVCONVERSATIONTABLE_H
#define QUORVEX_QVCONVERSATIONTABLE_H

#include <memory>
#include <string>
#include <vector>

namespace quorvex {

class Connection;
class Statement;

class QVConversationTable {
 public:
  // A conversation row as stored; a NULL unreadcount reads as 0.
  struct Row {
    std::string id;
    int type = 0;
    std::string ext;
    int unreadCount = 0;
  };

  // --- Texts ---
  static const std::string& insertSql();
  static const std::string& deleteSql();
  static const std::string& selectByIdSql();
  static const std::string& selectAllSql();
  static const std::string& updateExtSql();
  static const std::string& updateUnreadCountSql();
  // Of one conversation (the one parameter): totalCount and unreadCount.
  static const std::string& countsSql();
  // Of every conversation with messages, in the binary order of the conversation column:
  // totalCount, unreadCount, then every column of the newest message row. `orderingColumn`
  // is servertime or msgtime.
  static const std::string& allSummariesSql(const std::string& orderingColumn);

  explicit QVConversationTable(Connection& connection) : mConnection(connection) {}

  // --- conversation: true when the statement completed, also when it matched no row ---

  // INSERT OR IGNORE: a stored id keeps its row (type and ext too) and counts as inserted.
  bool insert(const std::string& id, int type, const std::string& ext);
  bool remove(const std::string& id);
  bool updateExt(const std::string& id, const std::string& ext);
  bool updateUnreadCount(const std::string& id, int unreadCount);
  // Statements standing before their rows (empty when they cannot be made).
  std::shared_ptr<Statement> selectById(const std::string& id);
  std::shared_ptr<Statement> selectAll();
  static Row rowOf(Statement& row);

  // --- message summaries ---

  // Of the rows under any of the ids (QVDatabaseSchema::ConversationIds). False, outputs
  // untouched, when they cannot be read; 0 and 0 without messages.
  bool counts(const std::vector<std::string>& conversationIds, int& totalCount,
              int& unreadCount);
  std::shared_ptr<Statement> allSummaries(const std::string& orderingColumn);
  // The count columns of a summary row.
  static int totalCountOf(Statement& row);
  static int unreadCountOf(Statement& row);

 private:
  Connection& mConnection;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONVERSATIONTABLE_H
