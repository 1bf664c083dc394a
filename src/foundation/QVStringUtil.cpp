/*
 * Normalizes, cuts, checks and decodes byte strings by comparing against explicit ASCII ranges and
 * sets. The two split() overloads share splitInto(), which differs only in the container it fills,
 * and canonicalUserName() chains two of the other helpers. urlDecode() reads digits through
 * hexValue() and lets keepsEscape() decide which escapes survive.
 */
#include "QVStringUtil.h"

#include <cstdio>
#include <cstring>

namespace quorvex {

namespace {

bool isAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes of these stay escaped: a peer that bothered to escape them meant the escape.
bool keepsEscape(unsigned char c) {
  static const char kReserved[] = "!$&'()*+,-./:;=?@_";
  // strchr() also finds the terminating zero, so without the test for it "%00" would count as
  // reserved and stay escaped.
  return isAsciiAlnum(c) || (c != '\0' && std::strchr(kReserved, c) != nullptr);
}

template <class Container>
void splitInto(const std::string& text, const std::string& separators, Container& pieces) {
  if (text.empty()) return;
  pieces.clear();
  if (separators.empty()) {
    pieces.push_back(text);
    return;
  }
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find_first_of(separators, start);
    if (end == std::string::npos) {
      // The rest after the last separator is a piece even when empty: for "a," start is 2, the
      // text's length, and substr(2) gives "".
      pieces.push_back(text.substr(start));
      return;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::string QVStringUtil::lowercaseString(const std::string& text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string QVStringUtil::trimWhiteSpace(const std::string& text) {
  static const char kWhiteSpace[] = " \t\n\r\v";
  const std::string::size_type first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return std::string();
  const std::string::size_type last = text.find_last_not_of(kWhiteSpace);
  // Both ends are inclusive: for " ab " first is 1 and last is 2, so 2 characters are kept.
  return text.substr(first, last - first + 1);
}

std::string QVStringUtil::canonicalUserName(const std::string& name) {
  return trimWhiteSpace(lowercaseString(name));
}

void QVStringUtil::split(const std::string& text, const std::string& separators,
                         std::vector<std::string>& pieces) {
  splitInto(text, separators, pieces);
}

void QVStringUtil::split(const std::string& text, const std::string& separators,
                         std::list<std::string>& pieces) {
  splitInto(text, separators, pieces);
}

bool QVStringUtil::regexUsername(const std::string& name) {
  if (name.empty() || name.size() >= 256) return false;
  for (unsigned char c : name) {
    if (!isAsciiAlnum(c) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string QVStringUtil::to_string(int n) {
  // The longest 32-bit value, "-2147483648", takes 11 characters and a terminator, so 16 bytes
  // suffice.
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  return text;
}

bool QVStringUtil::stringIsBeginWithSubStr(const std::string& text, const std::string& part) {
  return !text.empty() && !part.empty() && text.find(part) != std::string::npos;
}

std::string QVStringUtil::urlDecode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // Only a bare plus becomes a space; "%2B" stays escaped because keepsEscape() lists the plus
      // sign.
      result.push_back(' ');
      continue;
    }
    // Both digits must lie inside the text: in "%4" the index i + 2 equals the size, so the "%" is
    // copied as it is.
    const bool escape = c == '%' && i + 2 < text.size();
    const int high = escape ? hexValue(text[i + 1]) : -1;
    const int low = escape ? hexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      result.push_back(c);
      continue;
    }
    const unsigned char decoded = static_cast<unsigned char>(high * 16 + low);
    if (keepsEscape(decoded)) {
      // Only the "%" here: the two digits follow as ordinary characters.
      result.push_back(c);
      continue;
    }
    result.push_back(static_cast<char>(decoded));
    // With the loop's own step this passes the whole escape, so a decoded "%" is not read again:
    // "%2541" gives "%41".
    i += 2;
  }
  return result;
}

}  // namespace quorvex
