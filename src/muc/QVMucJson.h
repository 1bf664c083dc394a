// How group and chat-room answers are read: one parse of the answer text, the payload in the
// member "data" of the top-level object, and members taken by their JSON type only. A member
// of another type counts as absent (null is no string; "true" and 1 are no booleans; 500.5,
// "500" and integers outside the target's range are no integers), so readers never guess.
//
// Stateless; every function is safe from any thread. The values returned point into the
// caller's document and live as long as it does.
#ifndef QUORVEX_QVMUCJSON_H
#define QUORVEX_QVMUCJSON_H

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

class QVMucJson {
 public:
  // Parses `answer` into `document`; the member "data" of its top-level object, or null when
  // the text does not parse, is no object or has no "data".
  static const rapidjson::Value* answerData(rapidjson::Document& document,
                                            const std::string& answer);

  // The member `key` of `object`; null when `object` is no JSON object or lacks the key.
  static const rapidjson::Value* member(const rapidjson::Value& object, const std::string& key);
  // The member when it is an array (object); null otherwise.
  static const rapidjson::Value* array(const rapidjson::Value& object, const std::string& key);
  static const rapidjson::Value* object(const rapidjson::Value& object, const std::string& key);

  // Each sets `out` and returns true when the member is there with the type; otherwise
  // `out` keeps its value and the result is false.
  static bool takeString(const rapidjson::Value& object, const std::string& key,
                         std::string& out);
  static bool takeBool(const rapidjson::Value& object, const std::string& key, bool& out);
  // A JSON integer that fits a signed 32-bit int.
  static bool takeInt(const rapidjson::Value& object, const std::string& key, int& out);
  // A JSON integer that fits an unsigned 64-bit int.
  static bool takeUint64(const rapidjson::Value& object, const std::string& key, uint64_t& out);

  // Appends the string elements of `array` to `out`, in order; other elements are skipped.
  static void appendStrings(const rapidjson::Value& array, std::vector<std::string>& out);
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCJSON_H
