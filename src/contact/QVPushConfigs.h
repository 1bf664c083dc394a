// The logged-in user's push-notification settings as the service keeps them on the user's
// REST resource: the display name of notifications, the display style, do-not-disturb with
// its hours, and the users and groups whose messages raise no notification.
//
// The push manager builds one from the text of the user resource (pushConfigsFromString),
// caches it and hands it out by shared pointer; a caller's record becomes the parameters of
// an update (toParametersWithoutIgnoredGroupIds). The ignored users and groups are read from
// the service but never written back through the record: they have requests of their own.
//
// A plain value: no lock, no virtual member. A record shared through the push manager's
// cache is seen by every holder, so whoever changes it with a setter must not do so while
// another thread reads it.
#ifndef QUORVEX_QVPUSHCONFIGS_H
#define QUORVEX_QVPUSHCONFIGS_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVAttributeValue.h"
#include "qvstl.h"

namespace quorvex {

class QVPushConfigs {
 public:
  // The service's own display styles, stored, read and sent unchanged; the client gives no
  // value a meaning. Any int is a value.
  enum QVPushDisplayStyle : int {};
  // Any int is storable; only these three mean something.
  enum QVPushNoDisturbStatus : int {
    NO_DISTURB_ALL_DAY = 0,  // the whole day (hours 0 to 24)
    NO_DISTURB_CUSTOM = 1,   // from the start hour to the end hour
    NO_DISTURB_OFF = 2,
  };

  // The members of the user resource and of the update parameters.
  static inline const std::string kNickname = "nickname";
  static inline const std::string kDisplayStyle = "notification_display_style";
  static inline const std::string kNoDisturbing = "notification_no_disturbing";
  static inline const std::string kNoDisturbingStart = "notification_no_disturbing_start";
  static inline const std::string kNoDisturbingEnd = "notification_no_disturbing_end";
  // Followed by a group id: the switch of that group.
  static inline const std::string kIgnoreGroupPrefix = "notification_ignore_";
  // How the service reports the ignored users back.
  static inline const std::string kIgnoredUsers = "notification_ignored_users";

  QVPushConfigs() = default;
  ~QVPushConfigs() = default;

  void setDisplayName(const std::string& displayName) { mDisplayName = displayName; }
  std::string getDisplayName() const { return mDisplayName; }
  void setDisplayStyle(QVPushDisplayStyle style) { mDisplayStyle = style; }
  QVPushDisplayStyle getDisplayStyle() const { return mDisplayStyle; }
  void setDisplayStatus(QVPushNoDisturbStatus status) { mDisplayStatus = status; }
  QVPushNoDisturbStatus getDisplayStatus() const { return mDisplayStatus; }
  void setNoDisturbingStartHour(int hour) { mNoDisturbingStartHour = hour; }
  int getNoDisturbingStartHour() const { return mNoDisturbingStartHour; }
  void setNoDisturbingEndHour(int hour) { mNoDisturbingEndHour = hour; }
  int getNoDisturbingEndHour() const { return mNoDisturbingEndHour; }
  void setIgnoreUIds(std::vector<std::string> userIds) { mIgnoreUIds = std::move(userIds); }
  std::vector<std::string> getIgnoreUIds() const { return mIgnoreUIds; }
  void setIgnoredGroupIds(std::vector<std::string> groupIds) {
    mIgnoredGroupIds = std::move(groupIds);
  }
  std::vector<std::string> getIgnoredGroupIds() const { return mIgnoredGroupIds; }

  // The parameters of an update, each only where it says something: "nickname" when the
  // name is not empty, "notification_display_style" when the style is not negative,
  // "notification_no_disturbing" (1 on, 0 off) when the status is not negative, and both
  // hours when do-not-disturb is on and they are two different hours from 0 to 24.
  QVMap<std::string, QVAttributeValue> toParametersWithoutIgnoredGroupIds() const;

  // A record from the text of the user resource: null for an empty text, one that does not
  // parse or whose root is no object; otherwise a record read from the first element of
  // "entities", with the initial values wherever the text has nothing usable (a member of
  // another JSON type counts as absent).
  static std::shared_ptr<QVPushConfigs> pushConfigsFromString(const std::string& json);

  // The do-not-disturb hours to send with a status: true when do-not-disturb is on and the
  // hours are two different hours of the day (0 to 24).
  static bool sendsHours(QVPushNoDisturbStatus status, int startHour, int endHour);

 private:
  std::string mDisplayName;
  QVPushDisplayStyle mDisplayStyle = QVPushDisplayStyle(0);
  QVPushNoDisturbStatus mDisplayStatus = NO_DISTURB_OFF;
  int mNoDisturbingStartHour = -1;  // -1: not set
  int mNoDisturbingEndHour = -1;    // -1: not set
  std::vector<std::string> mIgnoreUIds;
  std::vector<std::string> mIgnoredGroupIds;
};

}  // namespace quorvex

#endif  // QUORVEX_QVPUSHCONFIGS_H
