/*
 * Builds LIKE patterns in two steps: a value is first put into its JSON string form, then that
 * text is escaped for LIKE. The order matters, because the backslashes JSON adds must themselves
 * be escaped. Only the percent signs joined on outside literal act as wildcards.
 */
#include "QVLikePattern.h"

#include "QVJsonMemberWriter.h"

namespace quorvex {

namespace {

const char kEscape = '\\';

// The string as the writer of the stored form writes it, quotes included.
std::string quoted(const std::string& value) {
  rapidjson::StringBuffer buffer;
  QVJsonMemberWriter::Writer writer(buffer);
  writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string QVLikePattern::literal(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // For example, 50%_ becomes 50\%\_.
    if (c == kEscape || c == '%' || c == '_') escaped += kEscape;
    escaped += c;
  }
  return escaped;
}

std::string QVLikePattern::jsonText(const std::string& value) {
  const std::string text = quoted(value);
  // Quoted text has at least its two quotes, so an empty value gives an empty result here.
  return literal(text.substr(1, text.size() - 2));
}

std::string QVLikePattern::containsMember(const std::string& key, const std::string& value) {
  // Key from with value a_b gives %"from":"a\_b"%.
  return "%" + literal(quoted(key) + ":" + quoted(value)) + "%";
}

std::string QVLikePattern::containsKey(const std::string& key) {
  return "%" + literal(quoted(key) + ":") + "%";
}

std::string QVLikePattern::containsAfterMember(const std::string& key,
                                               const std::string& opening,
                                               const std::string& keyword,
                                               const std::string& closing) {
  // Each part is escaped on its own, which leaves the percent signs between them as wildcards.
  return "%" + literal(quoted(key) + ":" + opening) + "%" + jsonText(keyword) + "%" +
         literal(closing) + "%";
}

}  // namespace quorvex
