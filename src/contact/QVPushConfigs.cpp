/*
 * Turns the JSON text of a user resource into a settings record, and a record back into the
 * parameters of an update. Reading goes from the parsed root to the first element of "entities",
 * where each setting is read on its own, so that one unusable member leaves the others intact.
 * Writing covers the name, the style and do-not-disturb. The rule for which hours are worth
 * sending lives in sendsHours, which the push manager applies as well.
 */
#include "QVPushConfigs.h"

#include <rapidjson/document.h>

#include "QVConstants.h"
#include "QVJsonMemberReader.h"

namespace quorvex {

namespace {

// Both bounds are inclusive: 24 is accepted beside 0, because 0 to 24 is how the whole day is
// written.
constexpr int kFirstHour = 0;
constexpr int kLastHour = 24;

bool isHourOfDay(int hour) { return hour >= kFirstHour && hour <= kLastHour; }

bool startsWith(const std::string& text, const std::string& prefix) {
  // compare() cuts the range at the end of the text, so a text shorter than the prefix is simply
  // unequal and nothing throws.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The user entity of a user resource: the first element of "entities" when it is an object
// with members.
const rapidjson::Value* userEntity(const rapidjson::Value& root) {
  const rapidjson::Value* entities = QVJsonMemberReader::member(root, KEY_ENTITIES);
  // The test for an empty array has to come before the access to element 0, which rapidjson does
  // not allow on an empty one.
  if (!entities || !entities->IsArray() || entities->Empty()) return nullptr;
  const rapidjson::Value& first = (*entities)[0];
  if (!first.IsObject() || first.MemberCount() == 0) return nullptr;
  return &first;
}

void readNoDisturbing(const rapidjson::Value& entity, QVPushConfigs& record) {
  const rapidjson::Value* on = QVJsonMemberReader::member(entity, QVPushConfigs::kNoDisturbing);
  if (!on || !on->IsBool()) return;
  // Off ends the reading here: hours that the text may still carry are dropped and stay -1 in the
  // record.
  if (!on->GetBool()) {
    record.setDisplayStatus(QVPushConfigs::NO_DISTURB_OFF);
    return;
  }
  int start = -1;
  int end = -1;
  QVJsonMemberReader::readInt32(entity, QVPushConfigs::kNoDisturbingStart, start);
  QVJsonMemberReader::readInt32(entity, QVPushConfigs::kNoDisturbingEnd, end);
  // For example 0 and 24 give NO_DISTURB_ALL_DAY, while 22 and 7, or 0 with a missing end, give
  // NO_DISTURB_CUSTOM.
  record.setNoDisturbingStartHour(start);
  record.setNoDisturbingEndHour(end);
  // Hours that are missing stay -1 and still mean "on at some hours".
  record.setDisplayStatus(start == kFirstHour && end == kLastHour
                              ? QVPushConfigs::NO_DISTURB_ALL_DAY
                              : QVPushConfigs::NO_DISTURB_CUSTOM);
}

// Every member "notification_ignore_<id>" that is true names an ignored group. Only a name
// that begins with the prefix counts: the id is what follows it.
std::vector<std::string> ignoredGroups(const rapidjson::Value& entity) {
  std::vector<std::string> groups;
  const std::string& prefix = QVPushConfigs::kIgnoreGroupPrefix;
  for (const auto& member : entity.GetObject()) {
    const std::string name(member.name.GetString(), member.name.GetStringLength());
    // The list member "notification_ignored_users" does not match, having a "d" where the prefix
    // has its last underscore. A switch that is false means the group is not ignored.
    if (!startsWith(name, prefix) || !member.value.IsTrue()) continue;
    std::string id = name.substr(prefix.size());
    if (!id.empty()) groups.push_back(std::move(id));
  }
  return groups;
}

std::vector<std::string> ignoredUsers(const rapidjson::Value& entity) {
  std::vector<std::string> users;
  const rapidjson::Value* list = QVJsonMemberReader::member(entity, QVPushConfigs::kIgnoredUsers);
  if (!list || !list->IsArray()) return users;
  for (const rapidjson::Value& element : list->GetArray()) {
    // Elements that are empty or no strings are skipped one by one; the rest keep their order and
    // their repeats.
    if (element.IsString() && element.GetStringLength() > 0) {
      users.emplace_back(element.GetString(), element.GetStringLength());
    }
  }
  return users;
}

}  // namespace

// The end may lie before the start: 22 and 7 pass, 8 and 8 do not, nor does an unset -1.
bool QVPushConfigs::sendsHours(QVPushNoDisturbStatus status, int startHour, int endHour) {
  return status != NO_DISTURB_OFF && isHourOfDay(startHour) && isHourOfDay(endHour) &&
         startHour != endHour;
}

QVMap<std::string, QVAttributeValue> QVPushConfigs::toParametersWithoutIgnoredGroupIds() const {
  QVMap<std::string, QVAttributeValue> parameters;
  if (!mDisplayName.empty()) parameters.insert({kNickname, QVAttributeValue(mDisplayName)});
  if (mDisplayStyle >= 0) {
    parameters.insert({kDisplayStyle, QVAttributeValue(static_cast<int>(mDisplayStyle))});
  }
  if (mDisplayStatus >= 0) {
    // The enum value itself is not what is sent: NO_DISTURB_ALL_DAY (0) and NO_DISTURB_CUSTOM (1)
    // both become 1, and NO_DISTURB_OFF (2) becomes 0.
    parameters.insert({kNoDisturbing, QVAttributeValue(mDisplayStatus != NO_DISTURB_OFF ? 1 : 0)});
  }
  if (sendsHours(mDisplayStatus, mNoDisturbingStartHour, mNoDisturbingEndHour)) {
    parameters.insert({kNoDisturbingStart, QVAttributeValue(mNoDisturbingStartHour)});
    parameters.insert({kNoDisturbingEnd, QVAttributeValue(mNoDisturbingEndHour)});
  }
  return parameters;
}

std::shared_ptr<QVPushConfigs> QVPushConfigs::pushConfigsFromString(const std::string& json) {
  if (json.empty()) return nullptr;
  rapidjson::Document document;
  if (!QVJsonMemberReader::parse(json, document) || !document.IsObject()) return nullptr;
  auto record = std::make_shared<QVPushConfigs>();
  const rapidjson::Value* entity = userEntity(document);
  // An object without a user entity is still a valid answer and gives the initial values; null is
  // kept for text that cannot be used, which the push manager reports as an error.
  if (!entity) return record;

  std::string displayName;
  if (QVJsonMemberReader::readString(*entity, kNickname, displayName)) {
    record->setDisplayName(displayName);
  }
  int style = 0;
  if (QVJsonMemberReader::readInt32(*entity, kDisplayStyle, style)) {
    record->setDisplayStyle(QVPushDisplayStyle(style));
  }
  readNoDisturbing(*entity, *record);
  std::vector<std::string> groups = ignoredGroups(*entity);
  if (!groups.empty()) record->setIgnoredGroupIds(std::move(groups));
  std::vector<std::string> users = ignoredUsers(*entity);
  if (!users.empty()) record->setIgnoreUIds(std::move(users));
  return record;
}

}  // namespace quorvex
