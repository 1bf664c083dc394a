/*
 * Builds JSON text and reads parsed JSON leniently, with a few byte-level conversions beside it.
 * For output, text() owns the buffer and lends a Writer to a callback, which composes the document
 * with field() and strings(). For input, the readers look a key up through member() and give a
 * default when it is missing or of the wrong type, so callers need no error path. No state is kept
 * between calls.
 */
#include "FakeServiceJson.h"

#include "ReferenceCipher.h"

namespace quorvex {
namespace test {
namespace json {

// The callback has to write one complete JSON value, since the buffer is copied out as soon as it
// returns.
std::string text(const std::function<void(Writer&)>& write) {
  rapidjson::StringBuffer buffer;
  Writer out(buffer);
  write(out);
  return std::string(buffer.GetString(), buffer.GetSize());
}

void strings(Writer& out, const std::vector<std::string>& values) {
  out.StartArray();
  for (const std::string& value : values) {
    // Passing the length keeps a value with a zero byte whole.
    out.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  }
  out.EndArray();
}

void field(Writer& out, const char* key, const std::string& value) {
  out.Key(key);
  out.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

namespace {

// FindMember may only be called on an object, hence the type test first. The pointer refers into
// the document and is valid only while that stays unchanged.
const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(key);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string string(const rapidjson::Value& object, const char* key, const std::string& fallback) {
  const rapidjson::Value* value = member(object, key);
  if (!value || !value->IsString()) return fallback;
  return std::string(value->GetString(), value->GetStringLength());
}

// There is no conversion: 1 or "true" gives the fallback.
bool boolean(const rapidjson::Value& object, const char* key, bool fallback) {
  const rapidjson::Value* value = member(object, key);
  return value && value->IsBool() ? value->GetBool() : fallback;
}

long long integer(const rapidjson::Value& object, const char* key, long long fallback) {
  const rapidjson::Value* value = member(object, key);
  return value && value->IsInt64() ? value->GetInt64() : fallback;
}

unsigned long long unsignedInteger(const rapidjson::Value& object, const char* key,
                                   unsigned long long fallback) {
  const rapidjson::Value* value = member(object, key);
  if (value && value->IsUint64()) return value->GetUint64();
  // Ids above 2^53 come from script as decimal text.
  if (value && value->IsString()) {
    try {
      // "800000000000000001" is read exactly here, which a double could not hold. Text that starts
      // with no number, or a number too large, throws and gives the fallback.
      return std::stoull(value->GetString());
    } catch (const std::exception&) {
      return fallback;
    }
  }
  return fallback;
}

std::vector<std::string> strings(const rapidjson::Value& object, const char* key) {
  std::vector<std::string> values;
  const rapidjson::Value* array = member(object, key);
  if (!array || !array->IsArray()) return values;
  for (const rapidjson::Value& element : array->GetArray()) {
    // Elements that are no strings are skipped: ["a", 1, "b"] gives a and b.
    if (element.IsString()) values.emplace_back(element.GetString(), element.GetStringLength());
  }
  return values;
}

std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist: in "%2F" 0 + 2 < 3 holds, in "%2" it does not. An incomplete or
    // invalid escape is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexDigit(text[i + 1]);
      const int low = hexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For "%2F" this is 2 * 16 + 15 = 47, a slash. Adding 2 and the loop's own step pass all
        // three characters.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

// Works on bit patterns: E2 82 AC has a lead of length 3 (E2 >> 4 is E) and two bytes whose top
// bits are 10. Empty input counts as UTF-8.
bool isUtf8(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                                               : (lead >> 3) == 0x1E ? 4 : 0;
    // A continuation byte in lead position gets length 0. The size test stops a sequence cut off
    // at the end from being read past the string.
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2) return false;
    }
    i += length;
  }
  return true;
}

std::string base64(const std::string& bytes) { return ReferenceCipher::base64(bytes); }

// When decoding throws, `bytes` keeps its former content.
bool unbase64(const std::string& text, std::string& bytes) {
  try {
    bytes = ReferenceCipher::unbase64(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace json
}  // namespace test
}  // namespace quorvex
