// Runs the readers of the contact, block-list, push-settings and profile answers over one
// answer text, for the libFuzzer program (fuzz/contact) and for the randomised test that
// runs in every build (tests/contact). It uses nothing but the core.
//
// The text is read as each of those answers. What must hold:
// - the list readers give 0 or 303; on 0 the names are non-empty and each there once, and
//   the roster holds at least as many elements; on 303 nothing is read;
// - the push settings are null or a record whose ignored users (the service's list, repeats
//   kept) and groups are non-empty names and whose update parameters carry hours only of
//   the day;
// - the profile reader gives 0 with the text of a JSON object, or a code above 0 with the
//   caller's text untouched;
// - no reader makes more than one name per two bytes of answer.
// The sanitizers of the build catch the rest.
#ifndef QUORVEX_TESTS_CONTACT_CONTACTANSWERSFUZZDRIVER_H
#define QUORVEX_TESTS_CONTACT_CONTACTANSWERSFUZZDRIVER_H

#include <rapidjson/document.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "QVContactManager.h"
#include "QVError.h"
#include "QVPushConfigs.h"
#include "QVUserInfoManager.h"

namespace quorvex {
namespace fuzz {

// Non-empty, at most one per two bytes of the answer.
inline std::string checkNames(const std::vector<std::string>& names, const std::string& answer) {
  if (names.size() * 2 > answer.size()) return "more names than the answer can hold";
  if (std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); })) {
    return "an empty name";
  }
  return std::string();
}

// A list of names holds each once, as its table does.
inline std::string checkList(const std::vector<std::string>& names, const std::string& answer) {
  if (std::set<std::string>(names.begin(), names.end()).size() != names.size()) {
    return "a name twice";
  }
  return checkNames(names, answer);
}

inline std::string checkContacts(const std::string& answer, const std::string& storedVersion) {
  QVContactManager::ContactsAnswer read;
  const int code = QVContactManager::readContactsAnswer(answer, storedVersion, read);
  if (code == QVError::SERVER_UNKNOWN_ERROR) {
    const bool untouched = read.names.empty() && read.version.empty() && read.rosterSize == 0;
    return untouched ? std::string() : "read something of an answer it refused";
  }
  if (code != QVError::NO_ERROR) return "gave code " + std::to_string(code);
  if (read.rosterSize < static_cast<int>(read.names.size())) return "more names than elements";
  if (!read.version.empty() && read.version == storedVersion && !read.names.empty()) {
    return "read the roster of an unchanged version";
  }
  return checkList(read.names, answer);
}

inline std::string checkBlockList(const std::string& answer) {
  std::vector<std::string> names;
  const int code = QVContactManager::readBlockListAnswer(answer, names);
  if (code == QVError::SERVER_UNKNOWN_ERROR) {
    return names.empty() ? std::string() : "read names of an answer it refused";
  }
  if (code != QVError::NO_ERROR) return "gave code " + std::to_string(code);
  return checkList(names, answer);
}

inline std::string checkPushSettings(const std::string& answer) {
  const std::shared_ptr<QVPushConfigs> record = QVPushConfigs::pushConfigsFromString(answer);
  if (!record) return std::string();
  const std::string users = checkNames(record->getIgnoreUIds(), answer);
  if (!users.empty()) return "ignored users: " + users;
  const std::vector<std::string> groups = record->getIgnoredGroupIds();
  if (std::any_of(groups.begin(), groups.end(), [](const std::string& g) { return g.empty(); })) {
    return "an ignored group without id";
  }
  // What an update of the record read would send.
  const QVMap<std::string, QVAttributeValue> parameters =
      record->toParametersWithoutIgnoredGroupIds();
  for (const std::string& key :
       {QVPushConfigs::kNoDisturbingStart, QVPushConfigs::kNoDisturbingEnd}) {
    const auto hour = parameters.get().find(key);
    if (hour == parameters.get().end()) continue;
    const int value = hour->second.value<int>();
    if (value < 0 || value > 24) return "an update would send the hour " + std::to_string(value);
  }
  return std::string();
}

inline std::string checkProfile(const std::string& answer) {
  const std::string untouched = "\x01untouched";
  std::string data = untouched;
  const int code = QVUserInfoManager::readSuccessAnswer(answer, data);
  if (code < 0) return "gave the negative code " + std::to_string(code);
  if (code != QVError::NO_ERROR) {
    return data == untouched ? std::string() : "wrote the text of an answer it refused";
  }
  rapidjson::Document document;
  document.Parse(data.data(), data.size());
  if (document.HasParseError() || !document.IsObject()) return "gave a text that is no object";
  return std::string();
}

// The first broken rule in words; empty when every reader kept to them.
inline std::string readContactAnswer(const std::string& answer) {
  return firstBroken({
      {"readContactsAnswer (no stored version)", checkContacts(answer, "")},
      {"readContactsAnswer (stored version v1)", checkContacts(answer, "v1")},
      {"readBlockListAnswer", checkBlockList(answer)},
      {"pushConfigsFromString", checkPushSettings(answer)},
      {"readSuccessAnswer", checkProfile(answer)},
  });
}

}  // namespace fuzz
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONTACT_CONTACTANSWERSFUZZDRIVER_H
