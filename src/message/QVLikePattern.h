// LIKE patterns over the message's stored JSON form that match exactly the text they are
// given: no character of a user name, kind name or keyword acts as a wildcard.
//
//   const std::string sql = std::string("... WHERE msgbody NOT LIKE ?") +
//                           QVLikePattern::kEscapeClause;
//   connection.MakeStmt(sql, {QVLikePattern::containsMember("from", user)});
//
// A value is first written as the JSON writer of the stored form writes a string (so a
// double quote or a backslash in it is found as stored, escaped), then "\", "%" and "_" are
// escaped with "\", which the statement names in its ESCAPE clause. "a_b" then matches only
// "a_b", never "axb".
//
// Static and stateless; safe from any thread.
#ifndef QUORVEX_QVLIKEPATTERN_H
#define QUORVEX_QVLIKEPATTERN_H

#include <string>

namespace quorvex {

class QVLikePattern {
 public:
  // Follows "LIKE ?" in every statement whose pattern was made here.
  static constexpr const char* kEscapeClause = " ESCAPE '\\'";

  // The text matched character for character.
  static std::string literal(const std::string& text);
  // The string as the stored JSON form writes it between its quotes, matched literally.
  static std::string jsonText(const std::string& value);
  // A JSON text holding the string member "key":"value" anywhere, written without blanks
  // as the stored form writes it.
  static std::string containsMember(const std::string& key, const std::string& value);
  // A JSON text holding a member named "key", whatever its value.
  static std::string containsKey(const std::string& key);
  // A JSON text holding the member name "key": followed by `opening`, then, with anything
  // between, the string `keyword` as the stored form writes it, then, with anything between
  // again, `closing`. `opening` and `closing` are JSON text, matched literally: "\"" for the
  // quotes around a string value, "\"}]" for the end of an array of string members.
  static std::string containsAfterMember(const std::string& key, const std::string& opening,
                                         const std::string& keyword,
                                         const std::string& closing);
};

}  // namespace quorvex

#endif  // QUORVEX_QVLIKEPATTERN_H
