// The chat client's implementation: creates every service and manager of the client from the
// client configuration, wires them to one another in a fixed order, owns them for the life
// of the client and takes them down in a fixed order (QVChatClientImpl.cpp); logs users in
// and out around the per-user database and tells every manager when a user session begins
// and ends (QVChatClientImplLogin.cpp); lists and signs out a user's devices and carries the
// operations the user made on other devices to the multi-device listeners
// (QVChatClientImplDevices.cpp).
//
//   QVChatClientImpl impl(settings);
//   impl.init(configs);                       // every manager exists from here on
//   auto error = impl.login("alice", "secret", QVSessionManager::PASSWORD);
//   impl.getChatManager()->sendMessage(message);
//   impl.logout();                            // queued writes reach the file, then it closes
//
// Ownership: the five managers are owned outright and deleted by the destructor (contact,
// chat room, group, chat, push), which first cancels the group and chat-room managers'
// REST requests and shared-file transfers (one cancellation given to both at start-up), so
// that no event, task or operation waiting on one holds the teardown for its time-out; the
// session manager, the database, the configuration manager, the cipher adapter and the user
// profile manager are shared, because the managers keep copies of them. Connection and
// multi-device listeners are borrowed: whoever registers one keeps it alive until it is
// removed.
//
// Threads:
// - init and the destructor run on the thread that creates and destroys the client (the
//   script's) and take no lock. The destructor must not run on the session's callback
//   thread, nor inside a multi-device listener.
// - login, autoLogin, logout, setPresence, changeAppkey and getSessionManager hold the
//   client lock (recursive) for their whole run, the login's network handshake included, so
//   a logout from another thread waits for a running login. Logins may come from a host
//   pool thread.
// - Everything else runs on the caller's thread without the client lock and relies on the
//   locks of the session, the configuration manager and the database. The device operations
//   block for their REST requests.
// - Multi-device events arrive from the contact and group managers on the session's
//   callback thread and are delivered by a task posted there: under the listener set's lock
//   the task walks a copy of the set taken when it began, so a listener may add or remove
//   listeners from inside its call (the change counts from the next event). Registration
//   takes the same lock and so waits while a delivery runs.
#ifndef QUORVEX_QVCHATCLIENTIMPL_H
#define QUORVEX_QVCHATCLIENTIMPL_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVCancellation.h"
#include "QVChatConfigs.h"
#include "QVClientSettings.h"
#include "QVConnectionListener.h"
#include "QVDeviceInfo.h"
#include "QVError.h"
#include "QVLifetimeGuard.h"
#include "QVLoginInfo.h"
#include "QVMultiDevicesCallbackInterface.h"
#include "QVMultiDevicesListener.h"
#include "QVNetworkListener.h"
#include "QVSessionManager.h"
#include "qvstl.h"

namespace quorvex {

class QVChatManager;
class QVChatroom;
class QVChatroomManager;
class QVConfigManager;
class QVContactManager;
class QVCryptoAdapter;
class QVDatabase;
class QVGroupManager;
class QVPushManager;
class QVUserInfoManager;

class QVChatClientImpl : public QVMultiDevicesCallbackInterface {
 public:
  QVChatClientImpl();
  explicit QVChatClientImpl(QVClientSettings settings);
  // The teardown: a session still logging in or logged in is logged out, its queued
  // conversation writes reach the file and "config.json" is saved; then the links between
  // the managers are undone and the managers deleted, in a fixed order.
  ~QVChatClientImpl() override;
  QVChatClientImpl(const QVChatClientImpl&) = delete;
  QVChatClientImpl& operator=(const QVChatClientImpl&) = delete;

  // The start-up: folders, both logs, database, configuration, session, usage reporter,
  // the chat, group, chat-room, contact and push managers, the cipher and the user profile
  // manager, each wired to the ones before. Run once.
  void init(std::shared_ptr<QVChatConfigs> configs);

  // --- Multi-device events, from the contact and group managers (QVChatClientImplDevices.cpp)
  // Each posts the delivery to every registered listener on the session's callback thread
  // and returns.
  void onContactMultiDevicesCallback(QVMultiDevicesListener::MultiDevicesOperation operation,
                                     const std::string& target, const std::string& ext) override;
  void onGroupMultiDevicesCallback(QVMultiDevicesListener::MultiDevicesOperation operation,
                                   const std::string& target,
                                   const std::vector<std::string>& users) override;

  // --- Login and logout (QVChatClientImplLogin.cpp) ---
  // The user name is lower-cased and trimmed. 0 once logged in; 200 (the same user) or 218
  // (another) while a session is in force, untouched; 3 when the user's database does not
  // open (nothing is sent), its description saying why the file was refused (damaged, a
  // failed migration: QVDatabase::openRefusal) or the code's own text when there was no
  // file to judge; otherwise the session's error, what the managers loaded meanwhile
  // cleared as by logout and the database closed again.
  virtual std::shared_ptr<QVError> login(const std::string& user,
                                         const std::string& passwordOrToken,
                                         QVSessionManager::LoginType type);
  // As login, for a login the application makes by itself (isToken: the second argument
  // is a token): refused whenever a session is in force, no login time kept.
  virtual std::shared_ptr<QVError> autoLogin(const std::string& user,
                                             const std::string& passwordOrToken, bool isToken);
  // Connected only: reports the last login's duration and the status text to the server.
  virtual void setPresence(const std::string& status);
  // Ends the session, tells every manager (the configuration is saved, the conversation
  // writes already queued reach the file) and closes the database; also when logged out.
  virtual void logout();
  virtual void addConnectionListener(QVConnectionListener* listener);
  virtual void removeConnectionListener(QVConnectionListener* listener);
  // Registers the account over REST; the name is passed on as given.
  virtual std::shared_ptr<QVError> createAccount(const std::string& user,
                                                 const std::string& password);
  virtual std::shared_ptr<QVChatConfigs> getChatConfigs();
  virtual void onNetworkChanged(QVNetworkListener::QVNetworkType type, bool forceReconnect);

  QVLoginInfo& getLoginInfo();
  // Logged out only (else 200, nothing changed): the new key, the folders and logs that
  // follow from it, and a server list to be downloaded at the next login. 0.
  std::shared_ptr<QVError> changeAppkey(const std::string& appKey);
  // The REST token while logged in (201 otherwise, `token` untouched).
  std::shared_ptr<QVError> getUserToken(std::string& token, bool force);
  // A token for any user and password, with or without a login.
  std::shared_ptr<QVError> getUserTokenFromServer(const std::string& user,
                                                  const std::string& password,
                                                  std::string& token);
  // Bundles every log file of the main log's folder as "log.gz" there, replacing an older
  // bundle, and returns its path; "" with 404 (the old bundle stays) or 400 (none made).
  std::string getLogFilesPath(QVError& error);
  std::shared_ptr<QVError> check(std::string user, std::string password,
                                 QVChatConfigs::CheckType type);
  bool isConnected();
  bool isLoggedIn();
  bool isLogout();
  void reconnect();
  void disconnect();
  void forceDisconnect();
  void sendPing();
  bool sendPing(bool waitForPong, long timeoutMs);

  // --- Devices and multi-device listeners (QVChatClientImplDevices.cpp) ---
  // A listener registered twice is held once; null is ignored.
  void addMultiDevicesListener(QVMultiDevicesListener* listener);
  void removeMultiDevicesListener(QVMultiDevicesListener* listener);
  void clearAllMultiDevicesListeners();
  // With or without a login; the user name as given. 101 for an empty name, 102 for an
  // empty password (nothing sent), else the configuration manager's outcome.
  std::vector<std::shared_ptr<QVDeviceInfo>> getLoggedInDevicesFromServer(
      const std::string& user, const std::string& password, QVError& error);
  void kickDevice(const std::string& user, const std::string& password,
                  const std::string& resource, QVError& error);
  void kickAllDevices(const std::string& user, const std::string& password, QVError& error);

  // --- Accessors: null or empty before init, fixed from init to destruction ---
  QVChatManager* getChatManager() const { return mChatManager.get(); }
  QVGroupManager* getGroupManager() const { return mGroupManager.get(); }
  QVChatroomManager* getChatroomManager() const { return mChatroomManager.get(); }
  QVContactManager* getContactManager() const { return mContactManager.get(); }
  QVPushManager* getPushManager() const { return mPushManager.get(); }
  QVUserInfoManager* getUserInfoManager() const { return mUserInfoManager.get(); }
  // Read under the client lock: waits for a running login or logout.
  std::shared_ptr<QVSessionManager> getSessionManager();
  std::shared_ptr<QVDatabase> getDatabase() const { return mDatabase; }
  std::shared_ptr<QVConfigManager> getConfigManager() const { return mConfigManager; }
  // Milliseconds the last successful password or token login took.
  long lastLoginDuration() const { return mLastLoginDuration; }
  const QVClientSettings& settings() const { return mSettings; }

 private:
  using Delivery = std::function<void(QVMultiDevicesListener*)>;

  // Start-up steps (QVChatClientImpl.cpp).
  void createManagers();
  // What the chat-room manager calls with the joined rooms whenever they change.
  void onChatroomListUpdated(const std::vector<std::shared_ptr<QVChatroom>>& rooms);
  // Teardown of a session still in force: the session logged out, the configuration saved
  // and the queued conversation writes let run.
  void endSessionBeforeDestroy();

  // Login steps (QVChatClientImplLogin.cpp).
  std::shared_ptr<QVError> refuseSecondLogin(const std::string& user, bool automatic);
  // Null once the user's database is open; else the error the login fails with.
  std::shared_ptr<QVError> openDatabase(const std::string& user);
  void initUserManagers();
  void destroyUserManagers();
  // What logout ends, also after a login that failed once the user's file was open (what
  // the managers loaded meanwhile is bound to that file): every manager's per-user caches,
  // the conversation writes already queued let reach the file, then the file closed.
  void leaveUserSession();

  // Posts the delivery of one event to the callback thread (QVChatClientImplDevices.cpp).
  void postMultiDevicesEvent(Delivery delivery);
  // On the callback thread: the delivery to each listener of a copy of the set.
  void deliverMultiDevicesEvent(const Delivery& delivery);
  // The checks every device operation makes first; false with 101 or 102.
  static bool checkDeviceCredentials(const std::string& user, const std::string& password,
                                     QVError& error);

  const QVClientSettings mSettings;

  std::unique_ptr<QVChatManager> mChatManager;
  std::unique_ptr<QVGroupManager> mGroupManager;
  std::unique_ptr<QVChatroomManager> mChatroomManager;
  std::unique_ptr<QVContactManager> mContactManager;
  std::unique_ptr<QVPushManager> mPushManager;
  std::shared_ptr<QVSessionManager> mSessionManager;
  std::shared_ptr<QVDatabase> mDatabase;
  std::shared_ptr<QVConfigManager> mConfigManager;
  std::shared_ptr<QVCryptoAdapter> mCryptoAdapter;
  // Held by login, automatic login, logout, presence, the application-key change and the
  // session accessor.
  std::recursive_mutex mClientMutex;
  // Logins (manual or automatic) from before they ask for the client lock until they
  // return: the application-key change refuses at once instead of waiting for one.
  std::atomic<int> mLoginsUnderWay{0};
  std::atomic<long> mLastLoginDuration{0};
  std::shared_ptr<QVUserInfoManager> mUserInfoManager;
  QVSet<QVMultiDevicesListener*> mMultiDevicesListeners;
  // Taken by every REST request and shared-file transfer of the group and chat-room
  // managers; cancelled first thing in the destructor.
  const std::shared_ptr<QVCancellation> mRequestCancellation =
      std::make_shared<QVCancellation>();
  // The deliveries posted to the session's callback thread run only while the client
  // takes events; the destructor closes it before the managers go.
  QVLifetimeGuard mEventGuard;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATCLIENTIMPL_H
