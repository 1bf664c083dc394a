// Small JSON helpers of the fake service: writing a document with RapidJSON's writer in one
// expression, reading members of a parsed object with a default, percent-decoding a path
// segment, and base64 for bodies that are not text. Pure functions, safe from any thread.
#ifndef QUORVEX_TESTS_FAKESERVICEJSON_H
#define QUORVEX_TESTS_FAKESERVICEJSON_H

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex {
namespace test {
namespace json {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The text `write` makes.
std::string text(const std::function<void(Writer&)>& write);
void strings(Writer& out, const std::vector<std::string>& values);
// A key and its string value.
void field(Writer& out, const char* key, const std::string& value);

// Members of an object, or the fallback when absent or of another type.
std::string string(const rapidjson::Value& object, const char* key,
                   const std::string& fallback = "");
bool boolean(const rapidjson::Value& object, const char* key, bool fallback = false);
long long integer(const rapidjson::Value& object, const char* key, long long fallback = 0);
unsigned long long unsignedInteger(const rapidjson::Value& object, const char* key,
                                   unsigned long long fallback = 0);
std::vector<std::string> strings(const rapidjson::Value& object, const char* key);

// "%2F" and the like decoded; "+" stays as it is (a path is no form).
std::string percentDecoded(const std::string& text);
bool isUtf8(const std::string& bytes);
std::string base64(const std::string& bytes);
// Decoding that skips line breaks; false for text that is no base64.
bool unbase64(const std::string& text, std::string& bytes);

}  // namespace json
}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKESERVICEJSON_H
