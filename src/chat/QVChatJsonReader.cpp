#include "QVChatJsonReader.h"

#include <rapidjson/document.h>

#include <climits>
#include <cstdlib>

#include "QVJsonMemberReader.h"

namespace quorvex {

namespace {

using Json = QVJsonMemberReader;

const char* const kGroupAck = "group_ack";
const char* const kNoticeEnd = "]}";

// Decimal text read the way atoi reads it (leading blanks, a sign, digits up to the first
// other character, 0 without digits), held to the range of an int.
int countOf(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

QVChatJsonReader::CountEntry QVChatJsonReader::readGroupAckCount(const std::string& text,
                                                                 const std::string& msgId,
                                                                 int& count) {
  rapidjson::Document counts;
  if (!Json::parse(text, counts)) return CountEntry::NotJson;
  return Json::readInt32(counts, msgId, count) ? CountEntry::Count : CountEntry::NoCount;
}

bool QVChatJsonReader::readGroupAckNotice(const std::string& text, Counts& counts) {
  const std::string::size_type key = text.find(kGroupAck);
  const std::string::size_type close = text.find(kNoticeEnd);
  if (key == std::string::npos || close == std::string::npos || key < 2) return false;
  // The object around the member: from its opening brace and quote to the end of the array.
  // A "]}" before the member leaves nothing to read.
  const std::string::size_type begin = key - 2;
  const std::string::size_type end = close + 2;
  if (end <= begin) return false;
  rapidjson::Document notice;
  if (!Json::parse(text.substr(begin, end - begin), notice)) return false;
  const rapidjson::Value* acks = Json::member(notice, kGroupAck);
  if (!acks || !acks->IsArray()) return false;
  for (const auto& element : acks->GetArray()) {
    if (!element.IsObject()) continue;
    for (const auto& member : element.GetObject()) {
      if (!member.value.IsString()) continue;
      counts.emplace_back(member.name.GetString(), countOf(member.value.GetString()));
    }
  }
  return true;
}

bool QVChatJsonReader::readUploadAnswer(const std::string& answer, std::string& remotePath,
                                        std::string& secret) {
  rapidjson::Document document;
  if (!Json::parse(answer, document)) return false;
  std::string uri;
  if (!Json::readString(document, "uri", uri)) return false;
  const rapidjson::Value* entities = Json::member(document, "entities");
  if (!entities || !entities->IsArray() || entities->Empty()) return false;
  std::string uuid;
  std::string shareSecret;
  if (!Json::readString((*entities)[0], "uuid", uuid) ||
      !Json::readString((*entities)[0], "share-secret", shareSecret)) {
    return false;
  }
  remotePath = uri + "/" + uuid;
  secret = shareSecret;
  return true;
}

}  // namespace quorvex
