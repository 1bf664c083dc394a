// What the client hands out as the push manager: the logged-in user's push-notification
// settings, read from and changed on the service's user resource, and the device tokens of
// push notifiers. Every operation blocks its caller for one REST exchange (up to two
// attempts) and reports through the caller's QVError; see QVPushManager for the codes and
// the threads.
#ifndef QUORVEX_QVPUSHMANAGERINTERFACE_H
#define QUORVEX_QVPUSHMANAGERINTERFACE_H

#include <memory>
#include <string>
#include <vector>

#include "QVError.h"
#include "QVPushConfigs.h"

namespace quorvex {

class QVPushManagerInterface {
 public:
  virtual ~QVPushManagerInterface() = default;

  // The settings of the last read, shared (not copied); null before the first read and
  // after a failed one. Sends nothing.
  virtual std::shared_ptr<QVPushConfigs> getPushConfigs() = 0;
  // Reads the settings from the service and caches them (null after a failure).
  virtual std::shared_ptr<QVPushConfigs> getUserConfigsFromServer(QVError& error) = 0;
  // Sends the record's update parameters; a null record sends nothing.
  virtual void updateUserConfigsWithoutIgnoredGroupIds(std::shared_ptr<QVPushConfigs> configs,
                                                       QVError& error) = 0;
  virtual void bindUserDeviceToken(const std::string& deviceToken,
                                   const std::string& notifierName, QVError& error) = 0;
  virtual void unBindUserDeviceToken(const std::string& notifierName, QVError& error) = 0;
  // An empty list sends nothing.
  virtual void ignoreUsersPush(const std::vector<std::string>& users, bool ignore,
                               QVError& error) = 0;
  virtual void ignoreGroupPush(const std::string& groupId, bool ignore, QVError& error) = 0;
  // An empty list sends nothing; a repeated id is sent once.
  virtual void ignoreGroupsPush(std::vector<std::string> groupIds, bool ignore,
                                QVError& error) = 0;
  virtual void updatePushNickName(const std::string& nickname, QVError& error) = 0;
  virtual void updatePushDisplayStyle(QVPushConfigs::QVPushDisplayStyle style,
                                      QVError& error) = 0;
  virtual void updatePushNoDisturbing(QVPushConfigs::QVPushDisplayStyle style,
                                      QVPushConfigs::QVPushNoDisturbStatus status,
                                      int startHour, int endHour, QVError& error) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVPUSHMANAGERINTERFACE_H
