/*
 * Turns an event number into its wire name by one lookup at construction.
 */
#include "QVReportEvent.h"

namespace quorvex {

QVReportEvent::QVReportEvent(int type) : mEventType(type) {
  const auto& table = nameTable();
  // A number without an entry, such as 20, leaves the name empty.
  const auto entry = table.find(type);
  if (entry != table.end()) mEventName = entry->second;
}

QVReportEvent::~QVReportEvent() = default;

// Both enumerations share this key space, so their numbers must not overlap: the map would
// silently keep just the first entry of a repeated key.
const std::map<int, std::string>& QVReportEvent::nameTable() {
  // "ACCEPTT" is what the monitoring server knows the operation by.
  static const std::map<int, std::string> table = {
      {REST, "rest"},
      {MSYNC_MESSAGE, "msync-message"},
      {MSYNC_ROSTER, "msync-roster"},
      {MSYNC_LOGIN, "msync-login"},
      {MSYNC_CONN_IM, "msync-conn-im"},
      {INTEGRATION_SDK_ERROR, "integration-sdk-error"},
      {ROSTER_ADD, "ADD"},
      {ROSTER_REMOVE, "REMOVE"},
      {ROSTER_ACCEPT, "ACCEPTT"},
      {ROSTER_DECLINE, "DECLINE"},
      {ROSTER_BAN, "BAN"},
      {ROSTER_ALLOW, "ALLOW"},
  };
  return table;
}

}  // namespace quorvex
