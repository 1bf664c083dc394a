// LIKE patterns that match their text literally, checked by SQLite itself (the C API on a
// database in memory) against texts written as the stored JSON form writes them.
#include "QVLikePattern.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace quorvex {
namespace {

// SQLite's answer to `text LIKE pattern ESCAPE '\'`.
bool likeMatches(const std::string& text, const std::string& pattern) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_stmt* statement = nullptr;
  const std::string sql = std::string("SELECT ? LIKE ?") + QVLikePattern::kEscapeClause;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
  sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, pattern.data(), static_cast<int>(pattern.size()),
                    SQLITE_TRANSIENT);
  const bool matches = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return matches;
}

TEST(QVLikePatternTest, LiteralEscapesTheWildcardsAndTheEscape) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},   {"a_b", "a\\_b"},       {"50%", "50\\%"},
      {"a\\b", "a\\\\b"},   {"%_\\", "\\%\\_\\\\"}, {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escaped, QVLikePattern::literal(text));
}

TEST(QVLikePatternTest, JsonTextIsTheValueAsTheStoredFormWritesIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"alice", "alice"},
      {"a\"b", "a\\\\\"b"},            // JSON a\"b, its backslash escaped
      {"back\\slash", "back\\\\\\\\slash"},  // JSON back\\slash
      {"line\nbreak", "line\\\\nbreak"},
      {"a_b%", "a\\_b\\%"},
  };
  for (const auto& [value, pattern] : cases) EXPECT_EQ(pattern, QVLikePattern::jsonText(value));
}

TEST(QVLikePatternTest, AMemberPatternFindsExactlyThatMember) {
  const struct {
    std::string user;
    std::string storedFrom;  // the member as the stored form holds it
    bool matches;
  } cases[] = {
      {"a_b", R"("from":"a_b")", true},
      {"a_b", R"("from":"axb")", false},
      {"a%", R"("from":"abc")", false},
      {"a%", R"("from":"a%")", true},
      {"bob", R"("from":"bobby")", false},
      {"bob", R"("from":"BOB")", true},  // LIKE ignores ASCII case; user names are lower case
      {R"(a"b)", R"("from":"a\"b")", true},
      {R"(a\b)", R"("from":"a\\b")", true},
      {R"(a\b)", R"("from":"a\b")", false},
  };
  for (const auto& c : cases) {
    const std::string body = R"({)" + c.storedFrom + R"(,"to":"x","bodies":[]})";
    EXPECT_EQ(c.matches, likeMatches(body, QVLikePattern::containsMember("from", c.user)))
        << c.user << " against " << c.storedFrom;
  }
}


TEST(QVLikePatternTest, AKeywordAfterAMemberIsFoundLiterally) {
  const struct {
    std::string keyword;
    std::string stored;  // a text member as the stored form holds it
    bool matches;
  } cases[] = {
      {"lo w", R"("msg":"hello world")", true},
      {"%", R"("msg":"100% sure")", true},
      {"%", R"("msg":"plain")", false},
      {"_", R"("msg":"a_b")", true},
      {"_", R"("msg":"ab")", false},
      {R"(a"b)", R"("msg":"say a\"b")", true},
      {R"(a"b)", R"("msg":"a b")", false},
      {R"(\)", R"("msg":"back\\slash")", true},
      {R"(\)", R"("msg":"backslash")", false},
      {"hello", R"("addr":"hello")", false},
  };
  for (const auto& c : cases) {
    const std::string body =
        R"({"from":"a","to":"b","bodies":[{"type":"txt",)" + c.stored + "}]}";
    EXPECT_EQ(c.matches, likeMatches(body, QVLikePattern::containsAfterMember(
                                               "msg", "\"", c.keyword, "\"")))
        << c.keyword << " against " << c.stored;
  }
  // The closing text must follow the keyword.
  const std::string custom =
      R"({"bodies":[{"type":"custom","customEvent":"e","customExts":[{"k":"val"}]}]})";
  EXPECT_TRUE(likeMatches(custom, QVLikePattern::containsAfterMember("customExts", "", "val",
                                                                     "\"}]")));
  EXPECT_FALSE(likeMatches(custom, QVLikePattern::containsAfterMember("customExts", "", "val",
                                                                      "\",")));
}

}  // namespace
}  // namespace quorvex
