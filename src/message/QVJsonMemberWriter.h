// Writing the members of a message's JSON form: the typed member writes shared by
// QVMessageEncoder, QVMessagePrivate and every body codec.
//
// Each call writes one member (its key, then its value) into the object the writer has open.
// Strings are written with their length, so a NUL byte inside one is kept (as \u0000).
// Doubles go through finiteDouble: the writer refuses NaN and infinity and would leave a key
// without a value, a document that never reads back.
//
// Static, no state; a writer belongs to one thread.
#ifndef QUORVEX_QVJSONMEMBERWRITER_H
#define QUORVEX_QVJSONMEMBERWRITER_H

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvex {

class QVJsonMemberWriter {
 public:
  // The writer of every document of the system (QVAttributeValue::write takes the same).
  using Writer = rapidjson::Writer<rapidjson::StringBuffer>;
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  static void key(Writer& writer, const std::string& key);
  static void string(Writer& writer, const std::string& key, const std::string& value);
  static void int32(Writer& writer, const std::string& key, int value);
  static void int64(Writer& writer, const std::string& key, long long value);
  // The value as a double when it is finite, else the fallback.
  static void finiteDouble(Writer& writer, const std::string& key, double value, double fallback);
  // An object of two doubles; a non-finite width or height is written as 0.
  static void size(Writer& writer, const std::string& key, const std::string& widthKey,
                   const std::string& heightKey, double width, double height);
  // An array of single-member objects {first: second}, in list order; nothing at all for an
  // empty list.
  static void pairs(Writer& writer, const std::string& key, const Pairs& pairs);
};

}  // namespace quorvex

#endif  // QUORVEX_QVJSONMEMBERWRITER_H
