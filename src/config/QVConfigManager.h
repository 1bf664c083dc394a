// The one object through which every manager reaches the configuration: the client
// configuration, the work-folder layout, the per-user database and the server-list manager;
// a typed key/value map persisted as "config.json" in the work folder; the login information
// and the device resource of the current login.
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
// - the login information has none: the session manager writes it on the thread of the login
//   while no request runs, and readers take it afterwards. The token save time is atomic.
// - resourcePath(), workPath() and appKey() hand out references into the configuration:
//   valid while it is held, that is, until updateChatConfigs() replaces it.
//
// The login password and token live only in memory: they are never written to the log nor
// to "config.json".
#ifndef QUORVEX_QVCONFIGMANAGER_H
#define QUORVEX_QVCONFIGMANAGER_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "QVAttributeValue.h"
#include "QVLoginInfo.h"
#include "QVManagerBase.h"
#include "qvstl.h"

namespace quorvex {

class QVChatConfigs;
class QVDatabase;
class QVDNSManager;
class QVPathUtil;

class QVConfigManager : public QVManagerBase {
 public:
  // User name, password and cached REST token of the current login.
  class LoginInfo : public QVLoginInfo {
   public:
    std::string& loginUser() override { return mUser; }
    std::string& loginPassword() override { return mPassword; }
    std::string& loginToken() override { return mToken; }
    const std::string& loginUser() const { return mUser; }
    const std::string& loginPassword() const { return mPassword; }
    const std::string& loginToken() const { return mToken; }

   private:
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
  const std::string& userName() const { return mLoginInfo.loginUser(); }
  const std::string& password() const { return mLoginInfo.loginPassword(); }
  // Milliseconds since the Unix epoch when the cached token was obtained; -1 until the saved
  // token has been looked for, 0 after clearLoginInfo().
  int64_t tokenSaveTime() const { return mTokenSaveTime; }

  // The configuration's folders and key; empty before init().
  const std::string& resourcePath() const;
  const std::string& workPath() const;
  const std::string& appKey() const;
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

 private:
  using ConfigMap = QVMap<std::string, std::shared_ptr<QVAttributeValue>>;

  std::string configFilePath() const;
  // The file's text: the work folder's file, else the resource folder's, copied to the work
  // folder. Empty when neither can be read.
  std::string readConfigText() const;
  // Stores every member of a JSON object text; false, storing nothing, for any other text.
  bool loadConfigText(const std::string& text);
  std::string configsToJson() const;

  ConfigMap mConfigs;
  LoginInfo mLoginInfo;
  std::atomic<int64_t> mTokenSaveTime{-1};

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
