/*
 * Pins down the string helpers with literal inputs and expected results: lowercasing, trimming,
 * splitting, the user name check, number text, substring search and URL decoding. The tests share
 * no state, so their order does not matter. The two with many cases walk a local table and print
 * the input of a row that fails.
 */
#include "QVStringUtil.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using Pieces = std::vector<std::string>;

TEST(QVStringUtilTest, LowercasesAsciiOnly) {
  EXPECT_EQ(QVStringUtil::lowercaseString("Bob_SMITH-09"), "bob_smith-09");
  // 0xC3 0x84 is one non-ASCII letter in UTF-8. Both bytes must stay as they are; only the ASCII X
  // behind them changes.
  EXPECT_EQ(QVStringUtil::lowercaseString("\xC3\x84X"), "\xC3\x84x");
  EXPECT_EQ(QVStringUtil::lowercaseString(""), "");
}

TEST(QVStringUtilTest, TrimsTheFiveWhiteSpaceCharacters) {
  EXPECT_EQ(QVStringUtil::trimWhiteSpace(" \t\n\r\vbob smith\v\r\n\t "), "bob smith");
  EXPECT_EQ(QVStringUtil::trimWhiteSpace(" \t  \t"), "");
  EXPECT_EQ(QVStringUtil::trimWhiteSpace(""), "");
  // Form feed is not in the trimmed set, so it stays and ends the trimming at the front, while the
  // space at the end still goes.
  EXPECT_EQ(QVStringUtil::trimWhiteSpace("\fbob "), "\fbob");
}

TEST(QVStringUtilTest, AUserNameIsKeptLowercasedAndTrimmed) {
  EXPECT_EQ(QVStringUtil::canonicalUserName(" Bob\t"), "bob");
  EXPECT_EQ(QVStringUtil::canonicalUserName("bob"), "bob");
}

TEST(QVStringUtilTest, SplitKeepsEmptyPieces) {
  const struct {
    const char* text;
    const char* separators;
    Pieces pieces;
  } cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {"a,", ",", {"a", ""}},
      {",a", ",", {"", "a"}},
      {"a;b,c", ",;", {"a", "b", "c"}},
      {"abc", ",", {"abc"}},
      {"a,b", "", {"a,b"}},
      {",", ",", {"", ""}},
  };
  for (const auto& c : cases) {
    // Old content must be replaced: a split that only appended would leave "stale" in front of the
    // expected pieces.
    Pieces pieces{"stale"};
    QVStringUtil::split(c.text, c.separators, pieces);
    EXPECT_EQ(pieces, c.pieces) << '"' << c.text << "\" at \"" << c.separators << '"';
  }
}

TEST(QVStringUtilTest, SplitOfNothingLeavesTheOutputAlone) {
  Pieces pieces{"kept", "as is"};
  QVStringUtil::split("", ",", pieces);
  // The extra parentheses keep the macro from reading the comma inside the braces as an argument
  // separator.
  EXPECT_EQ(pieces, (Pieces{"kept", "as is"}));
}

TEST(QVStringUtilTest, SplitFillsAListTheSameWay) {
  std::list<std::string> pieces{"stale"};
  QVStringUtil::split("a,,b", ",", pieces);
  EXPECT_EQ(pieces, (std::list<std::string>{"a", "", "b"}));
}

TEST(QVStringUtilTest, UserNameCheck) {
  EXPECT_TRUE(QVStringUtil::regexUsername("Bob.Smith_01-x"));
  EXPECT_TRUE(QVStringUtil::regexUsername(std::string(255, 'a')));
  // 255 characters is the longest name accepted.
  EXPECT_FALSE(QVStringUtil::regexUsername(std::string(256, 'a')));
  EXPECT_FALSE(QVStringUtil::regexUsername(""));
  EXPECT_FALSE(QVStringUtil::regexUsername("bob smith"));
  EXPECT_FALSE(QVStringUtil::regexUsername("b\xC3\xB6"));
  EXPECT_FALSE(QVStringUtil::regexUsername("bob@x"));
  // The explicit length keeps the NUL inside the string; without it the literal would end after
  // "bo".
  EXPECT_FALSE(QVStringUtil::regexUsername(std::string("bo\0b", 4)));
}

TEST(QVStringUtilTest, DecimalText) {
  EXPECT_EQ(QVStringUtil::to_string(0), "0");
  // 2147483648 does not fit an int, so the smallest int is written as a subtraction.
  EXPECT_EQ(QVStringUtil::to_string(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(QVStringUtil::to_string(2147483647), "2147483647");
}

TEST(QVStringUtilTest, ContainsAnywhere) {
  // A match may start at any position, here index 2. An empty search text matches nothing, not
  // even an empty string.
  EXPECT_TRUE(QVStringUtil::stringIsBeginWithSubStr("abcdef", "cde"));
  EXPECT_TRUE(QVStringUtil::stringIsBeginWithSubStr("abcdef", "abc"));
  EXPECT_FALSE(QVStringUtil::stringIsBeginWithSubStr("abcdef", "xyz"));
  EXPECT_FALSE(QVStringUtil::stringIsBeginWithSubStr("abcdef", ""));
  EXPECT_FALSE(QVStringUtil::stringIsBeginWithSubStr("", ""));
}

// Some escapes stay encoded, hex case included, while others become bytes. A percent sign without
// two hex digits behind it is kept: in "%%20" the first stays and "%20" turns into a space.
TEST(QVStringUtilTest, UrlDecode) {
  const struct {
    std::string text;
    std::string decoded;
  } cases[] = {
      {"", ""},
      {"a%20b", "a b"},
      {"a+b", "a b"},
      {"100%25", "100%"},
      {"%41%2F%2f%5f", "%41%2F%2f%5f"},  // a letter, "/" in both cases, "_"
      {"%21%24%26%27%28%29%2A%2B%2C%2D%2E%3A%3B%3D%3F%40%30",
       "%21%24%26%27%28%29%2A%2B%2C%2D%2E%3A%3B%3D%3F%40%30"},
      {"%22%3c%C3%A9", "\"<\xC3\xA9"},
      {"%00", std::string(1, '\0')},
      {"50%", "50%"},
      {"ab%4", "ab%4"},
      {"%zz", "%zz"},
      {"%%20", "% "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QVStringUtil::urlDecode(c.text), c.decoded) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace quorvex
