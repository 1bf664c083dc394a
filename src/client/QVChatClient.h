// The public chat-client object: a thin handle over one QVChatClientImpl, which creates and
// owns every manager of the client (start-up and teardown, login and logout, devices and
// multi-device events). QVClient owns one; every operation forwards to the implementation
// of the same name unless noted.
//
//   std::unique_ptr<QVChatClient> chat = QVChatClient::create(configs);
//   chat->login("alice", "secret");
//   chat->getChatManager()->sendMessage(message);
//
// Ownership: the handle owns its implementation, created with the handle and destroyed with
// it. Managers, the database and the configuration manager are handed out for use, not for
// keeping past the handle. Listeners are borrowed.
//
// Threads: as QVChatClientImpl. The logins may run on a host pool thread; everything else
// comes from the script's event-loop thread, the pings from the heartbeat's timer thread.
#ifndef QUORVEX_QVCHATCLIENT_H
#define QUORVEX_QVCHATCLIENT_H

#include <memory>
#include <string>
#include <vector>

#include "QVChatConfigs.h"
#include "QVClientSettings.h"
#include "QVConnectionListener.h"
#include "QVDeviceInfo.h"
#include "QVError.h"
#include "QVLogCallbackInterface.h"
#include "QVLoginInfo.h"
#include "QVMultiDevicesListener.h"
#include "QVNetworkListener.h"

namespace quorvex {

class QVChatClientImpl;
class QVChatManager;
class QVChatroomManager;
class QVConfigManager;
class QVContactManager;
class QVDatabase;
class QVGroupManager;
class QVPushManager;
class QVUserInfoManager;

class QVChatClient : public QVNetworkListener {
 public:
  // A started client: the handle made and its whole start-up run.
  static std::unique_ptr<QVChatClient> create(std::shared_ptr<QVChatConfigs> configs);
  static std::unique_ptr<QVChatClient> create(std::shared_ptr<QVChatConfigs> configs,
                                              QVClientSettings settings);

  QVChatClient();
  explicit QVChatClient(QVClientSettings settings);
  ~QVChatClient() override;
  QVChatClient(const QVChatClient&) = delete;
  QVChatClient& operator=(const QVChatClient&) = delete;

  void init(std::shared_ptr<QVChatConfigs> configs);

  // --- Accounts, login and logout ---
  std::shared_ptr<QVError> createAccount(const std::string& user, const std::string& password);
  // A password login.
  std::shared_ptr<QVError> login(const std::string& user, const std::string& password);
  std::shared_ptr<QVError> loginWithToken(const std::string& user, const std::string& token);
  std::shared_ptr<QVError> autoLogin(const std::string& user, const std::string& passwordOrToken,
                                     bool isToken);
  void setPresence(const std::string& status);
  void logout();
  QVLoginInfo& getLoginInfo();
  std::shared_ptr<QVError> changeAppkey(const std::string& appKey);
  std::shared_ptr<QVError> getUserToken(std::string& token, bool force);
  std::shared_ptr<QVError> getUserTokenFromServer(const std::string& user,
                                                  const std::string& password,
                                                  std::string& token);
  // 1 and "" without an implementation.
  std::string getLogFilesPath(QVError& error);
  // 303 without an implementation.
  std::shared_ptr<QVError> check(std::string user, std::string password,
                                 QVChatConfigs::CheckType type);

  // --- Listeners; null pointers are ignored where noted ---
  void addConnectionListener(QVConnectionListener* listener);
  void removeConnectionListener(QVConnectionListener* listener);
  void addMultiDevicesListener(QVMultiDevicesListener* listener);     // null: nothing
  void removeMultiDevicesListener(QVMultiDevicesListener* listener);  // null: nothing
  void clearAllMultiDevicesListeners();
  // Receivers of every line of the main log.
  void addLogCallback(QVLogCallbackInterface* callback);
  void removeLogCallback(QVLogCallbackInterface* callback);

  // --- The services and managers, not owned by the caller ---
  std::shared_ptr<QVChatConfigs> getChatConfigs();
  QVChatManager* getChatManager();
  QVGroupManager* getGroupManager();
  QVChatroomManager* getChatroomManager();
  QVContactManager* getContactManager();
  QVPushManager* getPushManager();
  QVUserInfoManager* getUserInfoManager();
  std::shared_ptr<QVDatabase> getDatabase();
  std::shared_ptr<QVConfigManager> getConfigManager();

  // --- The connection ---
  void onNetworkChanged(QVNetworkListener::QVNetworkType type, bool forceReconnect) override;
  bool isConnected();
  bool isLoggedIn();
  bool isLogout();
  void reconnect();
  void disconnect();
  void forceDisconnect();
  void sendPing();
  bool sendPing(bool waitForPong, long timeoutMs);

  // --- Devices; without an implementation an empty list, and nothing done ---
  std::vector<std::shared_ptr<QVDeviceInfo>> getLoggedInDevicesFromServer(
      const std::string& user, const std::string& password, QVError& error);
  void kickDevice(const std::string& user, const std::string& password,
                  const std::string& resource, QVError& error);
  void kickAllDevices(const std::string& user, const std::string& password, QVError& error);

 private:
  std::unique_ptr<QVChatClientImpl> mImpl;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATCLIENT_H
