// The one object through which every manager reaches the configuration: the client
// configuration, the work-folder layout, the per-user database and the server-list manager;
// a typed key/value map persisted as "config.json" in the work folder; the login information
// and the device resource of the current login; the REST base addresses, the access token
// with its cache and the server's encryption information (QVConfigManagerRest.cpp); the
// devices a user is logged in on (QVConfigManagerDevices.cpp). To the message store it is the
// QVMessageSettings that say how messages are ordered.
//
// Road of one REST call of a manager:
//   const std::string base = configManager->restBaseUrl(true, false);
//   if (base.empty()) ... fail: no REST server may be used ...
//   QVVector<std::string> headers;
//   headers.push_back(configManager->authorizationHeader(false));  // "Authorization:Bearer <t>"
//   QVHttpRequest request(base + "/chatgroups", headers, params, 30);
//   ... on 401 the next attempt takes authorizationHeader(true), a freshly fetched token ...
//
// The client implementation creates it with the database and the path utility, calls init()
// with the client configuration and hands it on by shared pointer. init() reads "config.json"
// (copied from the resource folder when the work folder has none); saveConfigs() writes it,
// and onDestroy() (called at logout) does so too. The destructor does not save.
//
// Ownership: the manager shares the configuration, the path utility, the database and the
// server-list manager; the login information is embedded.
//
// Thread safety:
// - the map operations (setConfig, getConfig, removeConfig, clearConfigs) are each atomic;
//   saveConfigs() and DumpConfig() walk the map under its lock, so the server-list manager
//   may store "dns_time" from its own thread while the client saves. Saves are serialised,
//   so the file always ends up holding the latest of two overlapping saves;
// - the held pointers (configuration, path utility, server-list manager) may be replaced and
//   read from any thread;
// - the device resource has its own lock;
// - the login user's name has a lock of its own: userName() copies it and setUserName()
//   replaces it under that lock, so a request on another thread may read it while a login
//   or logout changes it (clearLoginInfo() takes the lock too). Writes through
//   loginInfo().loginUser() bypass the lock. The password has a lock of its own too
//   (password(), setPassword()), and a token login's token is stored with setLoginToken(),
//   so loginInfo()'s copies may be read from any thread while a login runs on another
//   (the script binding's asynchronous login). The cached token and its
//   save time are read and written under a token lock of their own, so managers may ask for
//   the token from several threads at once, a forced refresh included; token fetches made
//   for the cache run one at a time;
// - the REST operations block their caller for as long as the network takes (20 s per token
//   attempt, 30 s for the other requests, plus a server-list download): never call them on
//   the script's thread.
// - resourcePath() and workPath() hand out references into the configuration (they are
//   fixed there): valid while it is held, that is, until updateChatConfigs() replaces it.
//
// The login password and token live only in memory and, for the token, in the user's
// database, protected: they are never written to the log nor to "config.json".
#ifndef QUORVEX_QVCONFIGMANAGER_H
#define QUORVEX_QVCONFIGMANAGER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "QVAttributeValue.h"
#include "QVDeviceInfo.h"
#include "QVError.h"
#include "QVLoginInfo.h"
#include "QVManagerBase.h"
#include "QVMessageSettings.h"
#include "qvstl.h"

namespace quorvex {

class QVChatConfigs;
class QVDatabase;
class QVDNSManager;
class QVDNSHost;
class QVHttpRequest;
class QVPathUtil;

class QVConfigManager : public QVManagerBase, public QVMessageSettings {
 public:
  // User name, password and cached REST token of the current login.
  class LoginInfo : public QVLoginInfo {
   public:
    explicit LoginInfo(const QVConfigManager& owner) : mOwner(owner) {}
    std::string& loginUser() override { return mUser; }
    std::string& loginPassword() override { return mPassword; }
    std::string& loginToken() override { return mToken; }
    const std::string& loginUser() const { return mUser; }
    const std::string& loginPassword() const { return mPassword; }
    const std::string& loginToken() const { return mToken; }
    // Under the user, password and token locks of the owner.
    std::string loginUserCopy() const override;
    std::string loginPasswordCopy() const override;
    std::string loginTokenCopy() const override;

   private:
    const QVConfigManager& mOwner;
    std::string mUser;
    std::string mPassword;
    std::string mToken;
  };

  // The value types the map stores. `long` is the platform's int64_t and is kept as the same
  // 64-bit kind as `long long`.
  template <class T>
  static constexpr bool isConfigType =
      std::is_same<T, bool>::value || std::is_same<T, int>::value ||
      std::is_same<T, long>::value || std::is_same<T, long long>::value ||
      std::is_same<T, double>::value || std::is_same<T, std::string>::value;

  QVConfigManager(std::shared_ptr<QVDatabase> database, std::shared_ptr<QVPathUtil> pathUtil);
  virtual ~QVConfigManager();
  QVConfigManager(const QVConfigManager&) = delete;
  QVConfigManager& operator=(const QVConfigManager&) = delete;

  // --- Lifecycle ---

  // Takes the configuration, reads "config.json" into the map (members already in the map
  // stay unless the file has them too), then creates the server-list manager anew.
  void init(std::shared_ptr<QVChatConfigs> configs);
  void updateChatConfigs(std::shared_ptr<QVChatConfigs> configs);
  // Empty before init().
  std::shared_ptr<QVChatConfigs> getChatConfigs() const;
  // The configuration's choice; true (server time) before init().
  bool getSortMessageByServerTime() const override;
  // Rebuilds the folder layout from the configuration's work, log and download folders and
  // points both logs at the new log folder (called when the application changes its key).
  void updatePaths();
  std::shared_ptr<QVPathUtil> getPathUtil() const;
  std::shared_ptr<QVDNSManager> getDnsManager() const;
  // Saves the map.
  void onDestroy() override;

  // --- The typed map ---

  // Stores the value under the key; an existing entry takes the value and its kind.
  template <class T>
  void setConfig(const std::string& key, const T& value);
  // True, with `value` set to the entry converted to T (whatever kind it holds), when the
  // key is present; otherwise false and `value` unchanged.
  template <class T>
  bool getConfig(const std::string& key, T& value) const;
  void removeConfig(const std::string& key);
  void clearConfigs();
  // Writes the whole map to "config.json" in the work folder, in key order, as a JSON object
  // with four spaces of indent and no blank after the colons. The file is replaced in one
  // step: a crash while saving leaves the previous file whole. Nothing is written before
  // init() has given a configuration.
  void saveConfigs();
  // Writes the map to the main log as debug lines.
  void DumpConfig();

  // --- Login information and paths ---

  LoginInfo& loginInfo() { return mLoginInfo; }
  // Empties user name, password and token, and sets the token save time to 0 (the saved
  // token is then not looked for in the database again).
  void clearLoginInfo();
  // The login user's name (empty when nobody is logged in), copied under its lock.
  std::string userName() const;
  // Replaces the login user's name under its lock.
  void setUserName(const std::string& user);
  // The login password, copied under its lock, and its writer.
  std::string password() const;
  void setPassword(const std::string& password);
  // Replaces the cached token under the token lock, its save time unchanged (a token login
  // brings its own token).
  void setLoginToken(const std::string& token);
  // Milliseconds since the Unix epoch when the cached token was obtained; -1 until the saved
  // token has been looked for, 0 after clearLoginInfo().
  int64_t tokenSaveTime() const { return mTokenSaveTime; }

  // The configuration's folders and key; empty before init().
  const std::string& resourcePath() const;
  const std::string& workPath() const;
  std::string appKey() const;
  bool sandbox() const;

  // Configured values, or the default when the configuration leaves them empty.
  std::string sdkVersion() const;      // "3.2.0"
  std::string OSVersion() const;       // "unkown"
  std::string clientResource() const;  // "mobile"
  std::string chatDomain() const;      // DEFAULT_CHAT_DOMAIN
  std::string groupDomain() const;     // DEFAULT_GROUP_DOMAIN
  std::string rtcUrlDomain() const;    // no default

  // --- Device resource ---

  // Stores the resource lower-cased and copies it into the configuration's client resource.
  // The session manager calls it after each login with the resource the server assigned.
  void setDeviceResource(const std::string& resource);
  std::string deviceResource() const;

  // --- REST addresses ---
  // An address is empty when no server may be used: serving is disabled, no host can be had,
  // or the host has no address. Callers treat an empty address as a failure and send nothing.

  // The current REST server (with nextHost: first moves to the next one) as
  // "protocol://address[:port]", followed with withAppKey by "/org/app" (the application key
  // with its first "#" turned into "/"; a key without "#" is used as it stands).
  std::string restBaseUrl(bool withAppKey, bool nextHost);
  // The same for a REST server whose protocol is "https"; does not look at the serving type.
  std::string getHttpsRestBaseUrl(bool withAppKey, bool nextHost);
  // The current monitoring server, without a path; empty also when the host has no protocol.
  std::string monitorBaseUrl();
  // True for the statuses of a successful REST answer, 200 to 299.
  static bool isSuccessStatus(long status);

  // --- The access token ---

  // A cached token younger than this is used without asking the service (6.5 days).
  static constexpr long long kTokenValidityMs = 561600000;
  // Now in milliseconds since the Unix epoch; the token's age is measured with it.
  using Clock = std::function<long long()>;
  // Replaces the clock (an empty one restores the system clock).
  void setClock(Clock clock);

  // One token request for the user (at most two attempts, moving to the next REST server
  // after a time-out or a refused host); 0 with the token in `token`, or 101 (no user or
  // password), 202 (refused), 204 (no such user), 300, 301, 303, 305. Caches nothing.
  int fetchTokenForUser(const std::string& user, const std::string& password, std::string& token);
  // fetchTokenForUser, timed for the log; on success the token becomes the cached token with
  // now as its save time and is stored for `user` in the database.
  int fetchToken(const std::string& user, const std::string& password);
  // The token to use: unless `force`, the cached token (first looked for in the database
  // once after construction) while younger than kTokenValidityMs; otherwise one fetched for
  // the login user. On a failed fetch `token` is empty and the cache stays as it was.
  std::shared_ptr<QVError> token(std::string& token, bool force);
  // The same, the error dropped: a copy of the token, empty when none could be had.
  std::string token(bool force);
  // "Bearer " followed by token(force); empty (not "Bearer ") when there is no token.
  std::string restToken(bool force);
  // The header line of every authorised REST request: "Authorization:" + restToken(force),
  // no blank after the colon. Without a token the line has no value and is not sent.
  std::string authorizationHeader(bool force);
  // After a successful login: the cached token's save time becomes now, and the token is
  // stored for the login user in the database.
  void loginSuccessSaveToken();

  // --- The server's encryption information ---

  // One request of the security information: on 0 `publicKey` and `encryptType` (1 when the
  // application uses transfer encryption, 0 when not) take what the answer holds, each left
  // as it was when the answer lacks it; 303 for any failure, 305 when serving is disabled.
  int fetchEncryptionInfoForUser(std::string& publicKey, int& encryptType);
  // fetchEncryptionInfoForUser, and on success setEncryptionInfo of the result.
  int fetchEncryptionInfo(std::string& publicKey, int& encryptType);
  // The database profile's key and type; false without an open database or a stored key.
  bool setEncryptionInfo(const std::string& publicKey, const int& encryptType);
  bool encryptionInfo(std::string& publicKey, int& encryptType);

  // --- Logged-in devices ---
  // Each works with or without a login. With the login's own user name and password the
  // cached token is used (and refreshed once after a 401); with other credentials a token of
  // their own is fetched, which neither replaces the cached token nor reaches the database.
  // `error` ends as 0, 305 (serving disabled), the code of a failed token fetch, 210 (the
  // service refused: 400 to 499) or 303 (any other failure).

  // The devices the service lists for `user`; empty on failure.
  std::vector<std::shared_ptr<QVDeviceInfo>> getLoggedInDevicesFromServer(
      const std::string& user, const std::string& password, QVError& error);
  // Signs out the device with `resource`, or every device of `user` when it is empty.
  void kickDeviceWithResource(const std::string& user, const std::string& password,
                              const std::string& resource, QVError& error);
  // kickDeviceWithResource; an empty resource is refused with 205 and nothing is sent.
  void kickDevice(const std::string& user, const std::string& password,
                  const std::string& resource, QVError& error);
  void kickAllDevices(const std::string& user, const std::string& password, QVError& error);

  // --- The readers of the REST answers above (the body of a 2xx answer), without any I/O ---

  // A token answer: 0 with its non-empty string "access_token" in `token`; 303 otherwise
  // (`token` then unchanged).
  static int readTokenAnswer(const std::string& body, std::string& token);
  // A security answer: 303 for a body that is no JSON; otherwise 0, with `publicKey` taking
  // a string "public_key" and `encryptType` a boolean "app_security_enabled" (1 or 0) of its
  // "data" object, each left as it was when missing or of another type.
  static int readSecurityAnswer(const std::string& body, std::string& publicKey,
                                int& encryptType);
  // A device listing: 0 with one record per object of its "data" array (the other elements
  // skipped) appended to `devices`; 303 without such an array.
  static int readDevicesAnswer(const std::string& body,
                               std::vector<std::shared_ptr<QVDeviceInfo>>& devices);
  // A sign-out answer: 0 for a "data" object with members, unless its "result" is false;
  // 303 otherwise.
  static int readSignOutAnswer(const std::string& body);

 private:
  using ConfigMap = QVMap<std::string, std::shared_ptr<QVAttributeValue>>;

  std::string configFilePath() const;
  // The file's text: the work folder's file, else the resource folder's, copied to the work
  // folder. Empty when neither can be read.
  std::string readConfigText() const;
  // Stores every member of a JSON object text; false, storing nothing, for any other text.
  bool loadConfigText(const std::string& text);
  std::string configsToJson() const;

  // The REST helpers (QVConfigManagerRest.cpp, QVConfigManagerDevices.cpp).
  struct DeviceCall;
  std::shared_ptr<QVDatabase> database() const;
  long long now() const;
  // "protocol://address[:port]" and, with withAppKey, the app-key path; empty for a host
  // without an address.
  std::string baseUrlOfHost(const QVDNSHost& host, bool withAppKey) const;
  // The base address of token requests: the https-only option picks the secure REST server.
  std::string tokenBaseUrl(bool nextHost);
  int servingType() const;
  // Takes the saved token of the login user from the database, once after construction.
  void loadSavedTokenOnce();
  // True, with `token` set, when the cached token is not empty and young enough.
  bool validCachedToken(std::string& token);
  std::string cachedToken() const;
  // One device request with the token choice and the one retry after a 401; true with the
  // 2xx answer in `body`, false with `error` set.
  bool performDeviceCall(const std::string& user, const std::string& password,
                         const DeviceCall& call, QVError& error, std::string& body);
  // The error line of a REST answer outside 200 to 299; any of `secrets` that the body
  // echoes is masked.
  static void logRestFailure(const std::string& prefix, long status, const std::string& body,
                             const std::string& errorDesc,
                             const std::vector<std::string>& secrets);

  ConfigMap mConfigs;
  LoginInfo mLoginInfo;
  // Guards the user name of mLoginInfo for userName(), setUserName() and clearLoginInfo().
  mutable std::mutex mUserLock;
  // Guards the password of mLoginInfo.
  mutable std::mutex mPasswordLock;
  std::atomic<int64_t> mTokenSaveTime{-1};
  // Guards the cached token and the writes of its save time.
  mutable std::mutex mTokenLock;
  // Fetches made for the cache run one at a time, so that callers that find the cache stale
  // together make one request and share its token.
  std::mutex mTokenFetchLock;
  mutable std::mutex mClockLock;
  Clock mClock;

  // Guards the three pointers below (not what they point to).
  mutable std::mutex mPointerLock;
  std::shared_ptr<QVChatConfigs> mChatConfigs;
  std::shared_ptr<QVDatabase> mDatabase;
  std::shared_ptr<QVPathUtil> mPathUtil;
  std::shared_ptr<QVDNSManager> mDnsManager;

  mutable std::recursive_mutex mDeviceResourceLock;
  std::string mDeviceResource;

  // Serialises saves, so that a later snapshot of the map is never overwritten by an
  // earlier one.
  std::mutex mSaveLock;
};

template <class T>
void QVConfigManager::setConfig(const std::string& key, const T& value) {
  static_assert(isConfigType<T>, "the configuration map stores bool, int, 64-bit integers, "
                                 "double and std::string");
  synchronize(mConfigs, [&] {
    const auto entry = mConfigs.find(key);
    if (entry != mConfigs.end()) {
      entry->second->setValue(value);
    } else {
      mConfigs.insert({key, std::make_shared<QVAttributeValue>(value)});
    }
  });
}

template <class T>
bool QVConfigManager::getConfig(const std::string& key, T& value) const {
  static_assert(isConfigType<T>, "the configuration map stores bool, int, 64-bit integers, "
                                 "double and std::string");
  bool found = false;
  synchronize(mConfigs, [&] {
    const auto entry = mConfigs.find(key);
    if (entry == mConfigs.end()) return;
    value = entry->second->template value<T>();
    found = true;
  });
  return found;
}

}  // namespace quorvex

#endif  // QUORVEX_QVCONFIGMANAGER_H
