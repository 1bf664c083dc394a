/*
 * Builds the paged SELECT statements over the message table and runs them. Each search starts from
 * its conversations, adds conditions to one builder and closes it with an order and a limit, which
 * yields the SQL text and the values for its placeholders; select passes that pair to the
 * connection. Sender, kind and keyword conditions are LIKE patterns over the JSON in the body
 * column, so they depend on the keys and layout that the encoder and the body codecs write.
 */
#include "QVMessageSearchTable.h"

#include <sqlite3.h>

#include <utility>

#include "Connection.h"
#include "QVDatabaseSchema.h"
#include "QVLikePattern.h"
#include "QVMessageBody.h"
#include "QVMessageJsonKeys.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;
using Query = QVMessageSearchTable::Query;
using Ids = QVMessageSearchTable::Ids;

// What stands around a string value in the stored form: its quote; after it, a comma when
// another member follows, a brace when it ends its object, and a brace and a bracket when it
// ends an array of single-member objects ([{"k":"v"}]).
const std::string& kQuote = lasting("\"");
const std::string& kQuoteThenMember = lasting("\",");
const std::string& kQuoteEndsObject = lasting("\"}");
const std::string& kQuoteEndsMemberArray = lasting("\"}]");

// SQLite's LIKE has no escape character by default, so the escape clause has to go with each
// pattern, negated ones included.
std::string bodyLikeText(const char* like = "LIKE") {
  return Schema::sqlText("%s ", {Schema::kColumnMsgBody}) + like + " ?" +
         QVLikePattern::kEscapeClause;
}

// One page statement, its conditions joined with AND in the order they are added.
class PageBuilder {
 public:
  // The column becomes part of the SQL text, as a column name cannot be bound, so it must name a
  // column and not carry a value.
  PageBuilder(const std::string& column, bool newestFirst)
      : mColumn(column), mNewestFirst(newestFirst) {}

  // The first condition opens with WHERE and later ones with AND, as in " WHERE a=? AND b<?". A
  // condition containing OR must bring its own parentheses, and the values must match its question
  // marks in number and order, because binding is by position.
  PageBuilder& where(const std::string& condition, std::vector<QVAttributeValue> values) {
    mConditions += (mConditions.empty() ? " WHERE " : " AND ") + condition;
    for (QVAttributeValue& value : values) mQuery.values.push_back(std::move(value));
    return *this;
  }
  // Left out without ids: every conversation.
  PageBuilder& conversation(const Ids& conversationIds) {
    if (conversationIds.empty()) return *this;
    return where(Schema::conversationIn(conversationIds.size()),
                 Schema::withIds({}, conversationIds));
  }
  PageBuilder& bodyType(int bodyType) {
    return where(Schema::sqlText("%s=?", {Schema::kColumnBodyType}), {bodyType});
  }
  // Left out for an empty pattern.
  PageBuilder& bodyLike(const std::string& pattern) {
    if (pattern.empty()) return *this;
    return where(bodyLikeText(), {pattern});
  }
  // `comparison` is one of <, >, =.
  PageBuilder& time(const char* comparison, long long time) {
    return where(mColumn + comparison + "?", {time});
  }
  PageBuilder& rowId(const char* comparison, long long rowId) {
    return where(std::string("rowid") + comparison + "?", {rowId});
  }
  // Beyond in the page's direction.
  PageBuilder& timeBeyond(long long time) { return this->time(mNewestFirst ? "<" : ">", time); }
  PageBuilder& rowIdBeyond(long long rowId) {
    return this->rowId(mNewestFirst ? "<" : ">", rowId);
  }

  Query limit(int count) {
    const char* order = mNewestFirst ? "DESC" : "ASC";
    // The rowid breaks ties between rows of equal time, which gives them a definite order and lets
    // sameTime continue in the middle of such a group.
    mQuery.sql = Schema::sqlText("SELECT * FROM %s", {Schema::kTableMessage}) + mConditions +
                 " ORDER BY " + mColumn + " " + order + ", rowid " + order + " LIMIT ?";
    // The limit is the last placeholder, so its value must be added last; SQLite takes a negative
    // count as no limit.
    mQuery.values.emplace_back(count);
    // Moving the query out leaves the builder spent, so limit can be called only once on it.
    return std::move(mQuery);
  }

 private:
  const std::string mColumn;
  const bool mNewestFirst;
  std::string mConditions;
  Query mQuery;
};

PageBuilder beyond(const Ids& conversationIds, const std::string& column,
                   QVMessageSearchTable::Direction direction) {
  PageBuilder page(column, QVMessageSearchTable::towardsOlder(direction));
  page.conversation(conversationIds);
  return page;
}

// An empty pattern makes bodyLike add nothing, so an empty sender stands for any sender.
std::string senderPattern(const std::string& sender) {
  return sender.empty() ? std::string() : QVLikePattern::containsMember(MSG_KEY_FROM, sender);
}

}  // namespace

// These must stay the texts that makeEmptyBody recognises, since ofKind searches the stored JSON
// for them; a number without a case is searched as a text body.
const std::string& QVMessageSearchTable::kindName(int bodyType) {
  switch (bodyType) {
    case QVMessageBody::IMAGE:
      return MSG_KIND_IMAGE;
    case QVMessageBody::VIDEO:
      return MSG_KIND_VIDEO;
    case QVMessageBody::LOCATION:
      return MSG_KIND_LOCATION;
    case QVMessageBody::VOICE:
      return MSG_KIND_VOICE;
    case QVMessageBody::FILE:
      return MSG_KIND_FILE;
    case QVMessageBody::COMMAND:
      return MSG_KIND_COMMAND;
    case QVMessageBody::CUSTOM:
      return KEY_CUSTOM;
    default:
      return MSG_KIND_TEXT;
  }
}

// --- Texts ---

Query QVMessageSearchTable::newest(const Ids& conversationIds, const std::string& column,
                                   int count) {
  return beyond(conversationIds, column, QVConversation::UP).limit(count);
}

// What lies past a row is split into two disjoint parts: after time 500 and rowid 7, going older,
// this finds time = 500 with rowid < 7, and beyondTime finds time < 500.
Query QVMessageSearchTable::sameTime(const Ids& conversationIds,
                                     const std::string& column, Direction direction,
                                     long long time, long long rowId, int count) {
  // Ordered by time and rowid like every page: with one time, that is the order of rowid.
  return beyond(conversationIds, column, direction).time("=", time).rowIdBeyond(rowId).limit(count);
}

Query QVMessageSearchTable::beyondTime(const Ids& conversationIds,
                                       const std::string& column, Direction direction,
                                       long long time, int count) {
  // The chained calls return references to the temporary that beyond made, which lives until the
  // end of the statement; limit hands the query out by value, so nothing refers to it afterwards.
  return beyond(conversationIds, column, direction).timeBeyond(time).limit(count);
}

// The kind is looked for in the stored "type" member and not in the body type column, which
// customWithKeyword compares instead.
Query QVMessageSearchTable::ofKind(const Ids& conversationIds, const std::string& column,
                                   Direction direction, long long time, int bodyType,
                                   const std::string& sender, int count) {
  return beyond(conversationIds, column, direction)
      .bodyLike(senderPattern(sender))
      .bodyLike(QVLikePattern::containsMember(MSG_KEY_TYPE, kindName(bodyType)))
      .timeBeyond(time)
      .limit(count);
}

Query QVMessageSearchTable::withKeyword(const Ids& conversationIds,
                                        const std::string& column, Direction direction,
                                        long long time, const std::string& keyword,
                                        const std::string& sender, int count) {
  PageBuilder page = beyond(conversationIds, column, direction);
  page.bodyLike(senderPattern(sender));
  if (!keyword.empty()) {
    page.bodyLike(QVLikePattern::containsAfterMember(MSG_KEY_MSG, kQuote, keyword, kQuote));
  }
  return page.timeBeyond(time).limit(count);
}

Query QVMessageSearchTable::customWithKeyword(const Ids& conversationIds,
                                              const std::string& column, Direction direction,
                                              long long time, const std::string& keyword,
                                              const std::string& sender, int count) {
  PageBuilder page = beyond(conversationIds, column, direction);
  page.bodyType(QVMessageBody::CUSTOM).bodyLike(senderPattern(sender));
  if (!keyword.empty()) {
    // The event's value is followed by the extension values when there are any, else it
    // ends the body; without the first condition an event "custom" would be found in the
    // member name of every message with values.
    const std::string condition = "(" + bodyLikeText() + " OR (" + bodyLikeText("NOT LIKE") +
                                  " AND " + bodyLikeText() + ") OR " + bodyLikeText() + ")";
    // The outer parentheses keep the alternatives together, since AND binds tighter than OR and
    // the time limit would otherwise apply to the last one only. The values follow the four
    // placeholders from left to right. The NOT LIKE test confines the third pattern to bodies
    // without extension values, because the "} it ends with also closes each object in
    // [{"k":"v"}].
    page.where(condition,
               {QVLikePattern::containsAfterMember(MSG_KEY_CUSTOM_EVENT, kQuote, keyword,
                                                   kQuoteThenMember),
                QVLikePattern::containsKey(MSG_KEY_CUSTOM_EXTS),
                QVLikePattern::containsAfterMember(MSG_KEY_CUSTOM_EVENT, kQuote, keyword,
                                                   kQuoteEndsObject),
                QVLikePattern::containsAfterMember(MSG_KEY_CUSTOM_EXTS, "", keyword,
                                                   kQuoteEndsMemberArray)});
  }
  return page.timeBeyond(time).limit(count);
}

// Both ends are exclusive: start 100 and end 200 select times 101 to 199. When more rows than
// count match, those that come first in the UP order are returned.
Query QVMessageSearchTable::window(const Ids& conversationIds, const std::string& column,
                                   long long start, long long end, int count) {
  return beyond(conversationIds, column, QVConversation::UP)
      .time(">", start)
      .time("<", end)
      .limit(count);
}

const std::string& QVMessageSearchTable::rowIdSql() {
  static const std::string& sql = lasting(Schema::sqlText(
      "SELECT rowid FROM %s WHERE %s=?", {Schema::kTableMessage, Schema::kColumnMsgId}));
  return sql;
}

// --- Rows ---

std::shared_ptr<Statement> QVMessageSearchTable::select(const Query& query) {
  return mConnection.MakeStmt(query.sql, query.values);
}

// The result -1 covers an unknown id as well as a statement that could not be made or stepped, so
// a caller cannot tell these apart.
long long QVMessageSearchTable::rowIdOf(const std::string& msgId) {
  const auto row = mConnection.MakeStmt(rowIdSql(), {msgId});
  if (!row || row->Step() != SQLITE_ROW) return -1;
  return row->GetColumn(0).GetInt64();
}

}  // namespace quorvex
