/*
 * Converts between raw bytes and hexadecimal text, so that tests can compare wire bytes in
 * readable form. Whatever toHex() writes, fromHex() reads back to the same bytes.
 */
#include "Hex.h"

#include <cctype>
#include <stdexcept>

namespace quorvex {
namespace test {

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string toHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 3);
  // The unsigned type keeps bytes from 0x80 up positive, so the shift yields an index from 0 to
  // 15.
  for (unsigned char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

std::string fromHex(const std::string& text) {
  std::string bytes;
  // -1 means no digit is pending, since 0 is a valid high digit. For "12", 1 waits here until 2
  // completes 0x12.
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    int value = digitValue(c);
    if (value < 0) throw std::invalid_argument("not a hex digit in \"" + text + "\"");
    if (high < 0) {
      high = value;
    } else {
      bytes += static_cast<char>((high << 4) | value);
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits in \"" + text + "\"");
  return bytes;
}

}  // namespace test
}  // namespace quorvex
