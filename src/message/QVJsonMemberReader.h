// Reading a message's JSON form: the bounded parse and the typed member reads shared by
// QVMessageEncoder and every body codec.
//
// Numbers are told apart as the parser classifies them, and each read accepts one class:
//   readInt32   an integer in the signed 32-bit range;
//   readInt64   an integer in the signed 64-bit range (the 32-bit ones included);
//   readDouble  a number written with a decimal point or an exponent, or an integer outside
//               both 64-bit ranges (40 is not one, 40.0 is).
// A member that is absent, or whose JSON type or number class does not match, is not read:
// the read returns false and leaves its output as it was.
//
// Static, no state; safe from any thread on documents of its own.
#ifndef QUORVEX_QVJSONMEMBERREADER_H
#define QUORVEX_QVJSONMEMBERREADER_H

#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvex {

class QVJsonMemberReader {
 public:
  using Value = rapidjson::Value;
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  // Deepest nesting of arrays and objects that parse accepts. Parsing and writing a value
  // back out both recurse over it, so deeper documents are refused as unparsable.
  static constexpr int kMaxDepth = 64;

  // Strict JSON, read up to the text's first NUL byte. False for text that does not parse,
  // or that nests deeper than kMaxDepth; the document is then left empty.
  static bool parse(const std::string& text, rapidjson::Document& document);

  // The member named key of an object; null when the value is not an object or has none.
  static const Value* member(const Value& object, const std::string& key);

  static bool readString(const Value& object, const std::string& key, std::string& out);
  static bool readInt32(const Value& object, const std::string& key, int& out);
  static bool readInt64(const Value& object, const std::string& key, long long& out);
  static bool readDouble(const Value& object, const std::string& key, double& out);
  // An object member holding the doubles widthKey and heightKey: both, or neither, are read.
  static bool readSize(const Value& object, const std::string& key, const std::string& widthKey,
                       const std::string& heightKey, double& width, double& height);
  // An array member with at least one element: every string-valued member of every object
  // element gives a pair (member name, value), in order; other elements and members are
  // skipped. The pairs collected replace out. An absent, empty or non-array member leaves
  // out as it was.
  static bool readPairs(const Value& object, const std::string& key, Pairs& out);

  // The value written back out as compact JSON text.
  static std::string compactText(const Value& value);
};

}  // namespace quorvex

#endif  // QUORVEX_QVJSONMEMBERREADER_H
