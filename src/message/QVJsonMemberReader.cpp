#include "QVJsonMemberReader.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace quorvex {

namespace {

using rapidjson::Document;
using rapidjson::SizeType;

// Hands every parse event to the document and ends the parse once arrays and objects nest
// deeper than the bound.
class DepthLimitedHandler {
 public:
  DepthLimitedHandler(Document& document, int maxDepth)
      : mDocument(document), mMaxDepth(maxDepth) {}

  bool Null() { return mDocument.Null(); }
  bool Bool(bool value) { return mDocument.Bool(value); }
  bool Int(int value) { return mDocument.Int(value); }
  bool Uint(unsigned value) { return mDocument.Uint(value); }
  bool Int64(int64_t value) { return mDocument.Int64(value); }
  bool Uint64(uint64_t value) { return mDocument.Uint64(value); }
  bool Double(double value) { return mDocument.Double(value); }
  // Numbers arrive as their text and are given the class the parser itself would give them
  // (see kParseFlags).
  bool RawNumber(const char* text, SizeType length, bool) { return number(text, text + length); }
  bool String(const char* text, SizeType length, bool copy) {
    return mDocument.String(text, length, copy);
  }
  bool Key(const char* text, SizeType length, bool copy) {
    return mDocument.Key(text, length, copy);
  }
  bool StartObject() { return enter() && mDocument.StartObject(); }
  bool EndObject(SizeType members) {
    --mDepth;
    return mDocument.EndObject(members);
  }
  bool StartArray() { return enter() && mDocument.StartArray(); }
  bool EndArray(SizeType elements) {
    --mDepth;
    return mDocument.EndArray(elements);
  }

 private:
  bool enter() { return ++mDepth <= mMaxDepth; }

  // A JSON number the parser has checked: an integer text as a 32-bit, else a 64-bit integer
  // (unsigned unless negative), any other as the nearest double.
  bool number(const char* text, const char* end) {
    const bool minus = text != end && *text == '-';
    uint64_t magnitude = 0;
    if (isInteger(text, end) && readWhole(text + (minus ? 1 : 0), end, magnitude)) {
      if (!minus && magnitude <= std::numeric_limits<uint32_t>::max()) {
        return mDocument.Uint(static_cast<unsigned>(magnitude));
      }
      if (!minus) return mDocument.Uint64(magnitude);
      if (magnitude <= kInt32Magnitude) {
        return mDocument.Int(static_cast<int>(-static_cast<int64_t>(magnitude)));
      }
      if (magnitude <= kInt64Magnitude) {
        return mDocument.Int64(-static_cast<int64_t>(magnitude - 1) - 1);
      }
    }
    double value = 0;
    const auto converted = std::from_chars(text, end, value);
    if (converted.ec == std::errc::result_out_of_range) {
      // The parser refuses numbers too large for a double: this one is too close to 0.
      value = minus ? -0.0 : 0.0;
    } else if (converted.ec != std::errc() || converted.ptr != end) {
      return false;
    }
    return mDocument.Double(value);
  }

  static bool isInteger(const char* text, const char* end) {
    return std::none_of(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
  }

  // The digits as one unsigned 64-bit number; false when they do not fit.
  static bool readWhole(const char* text, const char* end, uint64_t& value) {
    const auto read = std::from_chars(text, end, value);
    return read.ec == std::errc() && read.ptr == end;
  }

  static constexpr uint64_t kInt32Magnitude = 0x80000000ULL;
  static constexpr uint64_t kInt64Magnitude = 0x8000000000000000ULL;

  Document& mDocument;
  const int mMaxDepth;
  int mDepth = 0;
};

// Numbers are handed over as their text and converted by the handler, correctly rounded, so
// that every double the writer wrote reads back as the same double. (RapidJSON's own exact
// conversion, kParseFullPrecisionFlag, turns a zero with a large exponent such as 0e40 into
// an arbitrary number.) The parser recurses once per level, and the handler ends it at the
// bound, so its depth on the stack is bounded too.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag;

}  // namespace

bool QVJsonMemberReader::parse(const std::string& text, Document& document) {
  bool parsed = false;
  auto generator = [&](Document& target) {
    DepthLimitedHandler handler(target, kMaxDepth);
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text.c_str());
    parsed = !reader.Parse<kParseFlags>(stream, handler).IsError();
    return parsed;
  };
  document.Populate(generator);
  if (!parsed) document.SetNull();
  return parsed;
}

const QVJsonMemberReader::Value* QVJsonMemberReader::member(const Value& object,
                                                            const std::string& key) {
  if (!object.IsObject()) return nullptr;
  auto found = object.FindMember(rapidjson::StringRef(key.data(), key.size()));
  return found == object.MemberEnd() ? nullptr : &found->value;
}

bool QVJsonMemberReader::readString(const Value& object, const std::string& key, std::string& out) {
  const Value* value = member(object, key);
  if (!value || !value->IsString()) return false;
  out.assign(value->GetString(), value->GetStringLength());
  return true;
}

bool QVJsonMemberReader::readInt32(const Value& object, const std::string& key, int& out) {
  const Value* value = member(object, key);
  if (!value || !value->IsInt()) return false;
  out = value->GetInt();
  return true;
}

bool QVJsonMemberReader::readInt64(const Value& object, const std::string& key, long long& out) {
  const Value* value = member(object, key);
  if (!value || !value->IsInt64()) return false;
  out = value->GetInt64();
  return true;
}

bool QVJsonMemberReader::readDouble(const Value& object, const std::string& key, double& out) {
  const Value* value = member(object, key);
  if (!value || !value->IsDouble()) return false;
  out = value->GetDouble();
  return true;
}

bool QVJsonMemberReader::readSize(const Value& object, const std::string& key,
                                  const std::string& widthKey, const std::string& heightKey,
                                  double& width, double& height) {
  const Value* size = member(object, key);
  if (!size) return false;
  double readWidth = 0;
  double readHeight = 0;
  if (!readDouble(*size, widthKey, readWidth) || !readDouble(*size, heightKey, readHeight)) {
    return false;
  }
  width = readWidth;
  height = readHeight;
  return true;
}

bool QVJsonMemberReader::readPairs(const Value& object, const std::string& key, Pairs& out) {
  const Value* array = member(object, key);
  if (!array || !array->IsArray() || array->Empty()) return false;
  Pairs pairs;
  for (const auto& element : array->GetArray()) {
    if (!element.IsObject()) continue;
    for (const auto& entry : element.GetObject()) {
      if (!entry.value.IsString()) continue;
      pairs.emplace_back(std::string(entry.name.GetString(), entry.name.GetStringLength()),
                         std::string(entry.value.GetString(), entry.value.GetStringLength()));
    }
  }
  out = std::move(pairs);
  return true;
}

std::string QVJsonMemberReader::compactText(const Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace quorvex
