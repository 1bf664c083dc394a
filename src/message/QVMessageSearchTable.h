// The statements of the message searches: pages of a conversation's rows (under any of its
// ids; of every conversation's, where none may be given) before or after a time, next to a
// reference row, narrowed by the stored JSON form (sender, body kind, keyword, custom event
// and values), and inside a time window.
//
//   const auto query = QVMessageSearchTable::beyondTime({id}, column, QVConversation::UP, t, 20);
//   auto rows = QVMessageSearchTable(connection).select(query);
//   while (rows && rows->Step() == SQLITE_ROW) ... the row, nearest to t first ...
//
// Every page is ordered by the ordering column (servertime or msgtime, as the caller says)
// and then by rowid, both in the page's direction: UP (towards older rows) newest first,
// DOWN oldest first, so the rows come nearest to the starting point first; the caller puts
// a page oldest first. The window is always read newest first. A negative page size is no
// limit, as SQLite's LIMIT reads it.
//
// Every text is made from a template and the name constants of QVDatabaseSchema; every
// value, the page size too, is a bound parameter, bound in the order its condition stands
// in the text. The patterns over the stored form are QVLikePattern's, so a sender or keyword
// is matched literally. The texts are public for those who examine the statements (query
// plans).
//
// Works on a Connection it is given, under the caller's database lock; keeps no state.
#ifndef QUORVEX_QVMESSAGESEARCHTABLE_H
#define QUORVEX_QVMESSAGESEARCHTABLE_H

#include <memory>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "QVConversation.h"

namespace quorvex {

class Connection;
class Statement;

class QVMessageSearchTable {
 public:
  using Direction = QVConversation::QVMessageSearchDirection;

  // The ids a conversation's rows are found under (QVDatabaseSchema::ConversationIds); none
  // where every conversation is searched.
  using Ids = std::vector<std::string>;
  // A statement's text and its values, in binding order.
  struct Query {
    std::string sql;
    std::vector<QVAttributeValue> values;
  };

  // UP pages towards older rows; every other value towards newer ones.
  static bool towardsOlder(Direction direction) { return direction == QVConversation::UP; }
  // The kind text a body kind stands under in the stored form ("txt" for an unknown kind).
  static const std::string& kindName(int bodyType);

  // --- Texts ---

  // The newest `count` rows of the conversation.
  static Query newest(const Ids& conversationIds, const std::string& column, int count);
  // The conversation's rows whose time equals `time` and whose rowid lies beyond `rowId` in
  // the direction.
  static Query sameTime(const Ids& conversationIds, const std::string& column,
                        Direction direction, long long time, long long rowId, int count);
  // Rows strictly beyond `time` in the direction.
  static Query beyondTime(const Ids& conversationIds, const std::string& column,
                          Direction direction, long long time, int count);
  // beyondTime of one body kind's rows (the kind of any body), by the sender when one is given.
  static Query ofKind(const Ids& conversationIds, const std::string& column,
                      Direction direction, long long time, int bodyType,
                      const std::string& sender, int count);
  // beyondTime of the rows whose text holds the keyword (every row for an empty keyword),
  // by the sender when one is given.
  static Query withKeyword(const Ids& conversationIds, const std::string& column,
                           Direction direction, long long time, const std::string& keyword,
                           const std::string& sender, int count);
  // beyondTime of the custom rows whose event or extension values hold the keyword (every
  // custom row for an empty keyword), by the sender when one is given.
  static Query customWithKeyword(const Ids& conversationIds, const std::string& column,
                                 Direction direction, long long time,
                                 const std::string& keyword, const std::string& sender,
                                 int count);
  // The newest `count` rows strictly between `start` and `end`.
  static Query window(const Ids& conversationIds, const std::string& column,
                      long long start, long long end, int count);
  static const std::string& rowIdSql();

  explicit QVMessageSearchTable(Connection& connection) : mConnection(connection) {}

  // The statement standing before its first row; empty when it cannot be made.
  std::shared_ptr<Statement> select(const Query& query);
  // The rowid of the message's row; -1 without one.
  long long rowIdOf(const std::string& msgId);

 private:
  Connection& mConnection;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGESEARCHTABLE_H
