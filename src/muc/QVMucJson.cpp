/*
 * Turns answer text into typed values for the group and chat-room code. answerData parses the text
 * and hands back its payload; the caller then takes members from it. All look-ups by key go
 * through member, and the typed readers add a type check on top, so a missing key and a wrong type
 * end the same way.
 */
#include "QVMucJson.h"

#include "QVConstants.h"

namespace quorvex {

const rapidjson::Value* QVMucJson::answerData(rapidjson::Document& document,
                                              const std::string& answer) {
  // The iterative parser keeps its state on the heap, so a deeply nested answer cannot exhaust the
  // call stack.
  document.Parse<rapidjson::kParseIterativeFlag>(answer.data(), answer.size());
  if (document.HasParseError()) return nullptr;
  return member(document, KEY_DATA);
}

const rapidjson::Value* QVMucJson::member(const rapidjson::Value& object,
                                          const std::string& key) {
  if (!object.IsObject()) return nullptr;
  // StringRef points at the characters of key without copying them, which is enough because the
  // name is needed only during this search.
  const auto found =
      object.FindMember(rapidjson::Value(rapidjson::StringRef(key.data(), key.size())));
  return found == object.MemberEnd() ? nullptr : &found->value;
}

const rapidjson::Value* QVMucJson::array(const rapidjson::Value& object,
                                         const std::string& key) {
  const rapidjson::Value* value = member(object, key);
  return value && value->IsArray() ? value : nullptr;
}

const rapidjson::Value* QVMucJson::object(const rapidjson::Value& object,
                                          const std::string& key) {
  const rapidjson::Value* value = member(object, key);
  return value && value->IsObject() ? value : nullptr;
}

bool QVMucJson::takeString(const rapidjson::Value& object, const std::string& key,
                           std::string& out) {
  const rapidjson::Value* value = member(object, key);
  if (!value || !value->IsString()) return false;
  // Taken with its length, so a string holding a NUL character is not cut short there.
  out.assign(value->GetString(), value->GetStringLength());
  return true;
}

bool QVMucJson::takeBool(const rapidjson::Value& object, const std::string& key, bool& out) {
  const rapidjson::Value* value = member(object, key);
  if (!value || !value->IsBool()) return false;
  out = value->GetBool();
  return true;
}

bool QVMucJson::takeInt(const rapidjson::Value& object, const std::string& key, int& out) {
  const rapidjson::Value* value = member(object, key);
  // IsInt holds only for a number written as an integer within the int range.
  if (!value || !value->IsInt()) return false;
  out = value->GetInt();
  return true;
}

bool QVMucJson::takeUint64(const rapidjson::Value& object, const std::string& key,
                           uint64_t& out) {
  const rapidjson::Value* value = member(object, key);
  // A negative number such as -1 fails here and leaves out unchanged.
  if (!value || !value->IsUint64()) return false;
  out = value->GetUint64();
  return true;
}

void QVMucJson::appendStrings(const rapidjson::Value& array, std::vector<std::string>& out) {
  if (!array.IsArray()) return;
  for (const rapidjson::Value& element : array.GetArray()) {
    if (element.IsString()) out.emplace_back(element.GetString(), element.GetStringLength());
  }
}

}  // namespace quorvex
