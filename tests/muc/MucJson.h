// Reading what the group and chat-room tests sent and scripting what the service answers:
// request bodies parsed as JSON (so that types count: a boolean is no "false" string),
// members of a parsed object, and a specification answer every reader accepts.
#ifndef QUORVEX_TESTS_MUCJSON_H
#define QUORVEX_TESTS_MUCJSON_H

#include <rapidjson/document.h>

#include <string>

#include "FakeHttpExchange.h"

namespace quorvex {
namespace test {

// The body of a recorded request parsed as JSON; a null value when it has none, and a value
// that is no object when it does not parse as one.
inline rapidjson::Document jsonBody(const FakeHttpRecord& sent) {
  rapidjson::Document body;
  if (!sent.body.empty()) body.Parse(sent.body.c_str());
  return body;
}

// The member `key` of a JSON object; a null value when there is none.
inline const rapidjson::Value& field(const rapidjson::Value& object, const char* key) {
  static const rapidjson::Value none;
  if (!object.IsObject()) return none;
  const auto found = object.FindMember(key);
  return found == object.MemberEnd() ? none : found->value;
}

// A specification answer for `id` that every reader accepts; `more` adds members to the
// record (",\"permission\":\"member\"").
inline std::string specification(const std::string& id, const std::string& more = "") {
  return "{\"data\":[{\"id\":\"" + id + "\",\"name\":\"n\",\"roles\":[]" + more + "}]}";
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_MUCJSON_H
