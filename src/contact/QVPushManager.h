// The push manager: reads and changes the logged-in user's push-notification settings, which
// the service keeps on the user's REST resource ("/users/<user>"), and binds and unbinds the
// device tokens of push notifiers. It keeps one piece of state, the settings of the last
// read, shared with callers by pointer.
//
//   QVError error;
//   auto settings = pushManager->getUserConfigsFromServer(error);  // GET, then cached
//   pushManager->updatePushNickName("Ann", error);                  // PUT, then GET again
//
// Every operation but getPushConfigs is one exchange: the login check (201 when nobody is
// logged in, nothing sent), then at most two attempts on the configuration manager's REST
// hosts - one more after a 401 with a freshly fetched token, after a transfer that asks to
// be tried again, or on the next REST host after a refused host. The codes carry their
// table texts: 0, 201, 202 (credentials refused twice), 204 (no such user), 300 (the server
// is not reachable) and 209 (any other failure, a read that is no usable settings text, and
// no REST server to send to). An update that succeeds reads the settings again and reports
// that read's code. A failed read empties the cache; a failed update leaves it. Operations
// with nothing to send (an empty list, a null record) send nothing and leave the error as
// it was.
//
// Ownership: the client creates one, owns it for its life, calls onInit at every login and
// onDestroy at every logout. The manager shares the configuration and session managers.
//
// Threads: any thread may call any operation. Each blocks its caller for its exchange (up to
// two transfers of 60 s, plus a token fetch or a server-list download). The cache is read
// and replaced under mMutex, which is never held across a request: two callers may exchange
// at once, and the later read wins the cache.
#ifndef QUORVEX_QVPUSHMANAGER_H
#define QUORVEX_QVPUSHMANAGER_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "QVError.h"
#include "QVPushConfigs.h"
#include "QVPushManagerInterface.h"
#include "qvstl.h"

namespace quorvex {

class QVConfigManager;
class QVSessionManager;

class QVPushManager : public QVPushManagerInterface {
 public:
  // Members of the update bodies beside those of the record.
  static inline const std::string kDeviceId = "device_id";
  static inline const std::string kDeviceToken = "device_token";
  static inline const std::string kNotifierName = "notifier_name";
  static inline const std::string kIgnoreUsers = "notification_ignore_users";

  QVPushManager(std::shared_ptr<QVConfigManager> configManager,
                std::shared_ptr<QVSessionManager> sessionManager);
  // Empties the cache (onDestroy).
  ~QVPushManager() override;
  QVPushManager(const QVPushManager&) = delete;
  QVPushManager& operator=(const QVPushManager&) = delete;

  std::shared_ptr<QVPushConfigs> getPushConfigs() override;
  std::shared_ptr<QVPushConfigs> getUserConfigsFromServer(QVError& error) override;
  void updateUserConfigsWithoutIgnoredGroupIds(std::shared_ptr<QVPushConfigs> configs,
                                               QVError& error) override;
  // "device_token" and "notifier_name".
  void bindUserDeviceToken(const std::string& deviceToken, const std::string& notifierName,
                           QVError& error) override;
  // "device_token" empty and "notifier_name".
  void unBindUserDeviceToken(const std::string& notifierName, QVError& error) override;
  // The text of ignoreUserPushParamPackage.
  void ignoreUsersPush(const std::vector<std::string>& users, bool ignore,
                       QVError& error) override;
  // "notification_ignore_<id>" with `ignore` (also for an empty id).
  void ignoreGroupPush(const std::string& groupId, bool ignore, QVError& error) override;
  void ignoreGroupsPush(std::vector<std::string> groupIds, bool ignore,
                        QVError& error) override;
  // "nickname", also an empty one.
  void updatePushNickName(const std::string& nickname, QVError& error) override;
  void updatePushDisplayStyle(QVPushConfigs::QVPushDisplayStyle style, QVError& error) override;
  // The style, do-not-disturb on (1) or off (0), and the hours when the record would send
  // them (QVPushConfigs::sendsHours).
  void updatePushNoDisturbing(QVPushConfigs::QVPushDisplayStyle style,
                              QVPushConfigs::QVPushNoDisturbStatus status, int startHour,
                              int endHour, QVError& error) override;

  // Does nothing: the settings are read when a caller asks.
  virtual void onInit();
  // Empties the cache, so that no settings of one user survive into the next login.
  virtual void onDestroy();
  // The compact JSON text {"notification_ignore_users":{<name>:<ignore>,...},"device_id":
  // <uuid>}: one member per non-empty name, in list order (a repeated name again).
  virtual std::string ignoreUserPushParamPackage(const std::vector<std::string>& users,
                                                 bool ignore);

 private:
  // Sends the parameters (with "device_id" added) or the ready body text as one PUT, and
  // on success reads the settings again: the result of that read, null otherwise.
  std::shared_ptr<QVPushConfigs> _updateUserConfigsWithParams(
      const QVMap<std::string, QVAttributeValue>& params, QVError& error, std::string body);
  void _setPushOptions(std::shared_ptr<QVPushConfigs> configs);

  // The exchange of the read ("GET") and the updates ("PUT"): `error` starts as 0 and ends
  // as the exchange's code, `response` holds the last answer. False when nothing was
  // attempted: nobody is logged in (201), or an update has nothing to send (0).
  bool exchange(const std::string& method, const QVMap<std::string, QVAttributeValue>& params,
                const std::string& body, std::string& response, QVError& error);
  std::string deviceUuid() const;

  std::shared_ptr<QVConfigManager> mConfigManager;
  std::shared_ptr<QVSessionManager> mSessionManager;
  std::recursive_mutex mMutex;
  std::shared_ptr<QVPushConfigs> mPushConfigs;  // guarded by mMutex
};

}  // namespace quorvex

#endif  // QUORVEX_QVPUSHMANAGER_H
