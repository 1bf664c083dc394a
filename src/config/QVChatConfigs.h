// The client configuration an application builds before it creates a client: folders,
// application key, device description and the behaviour switches. One shared pointer to it is
// held by the client, the configuration manager (QVConfigManager::getChatConfigs()) and every
// manager that reads an option; each option is read at the moment it matters, so a change
// takes effect at its next use. The device ID, OS, SDK version, device UUID, device name and
// app ID are copied into the login message once, when the session manager is made.
//
// Ownership: the configuration owns its QVChatPrivateConfigs; privateConfigs() hands out a
// plain pointer that is valid for the configuration's life. The net callback is shared.
//
// Thread safety: every member may be called from any thread. The switches and numbers are
// atomic. The texts that can change each have a lock and are read as copies, so script may
// change one while a manager's thread reads it; the resource and work folders are fixed at
// construction and read in place.
#ifndef QUORVEX_QVCHATCONFIGS_H
#define QUORVEX_QVCHATCONFIGS_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "QVChatPrivateConfigs.h"
#include "QVLockedString.h"
#include "QVLog.h"
#include "QVNetCallback.h"

namespace quorvex {

class QVChatConfigs {
 public:
  // The numbers of the login message's operating-system type.
  enum OSType : int32_t {
    OS_IOS = 0,
    OS_ANDROID = 1,
    OS_LINUX = 2,
    OS_OSX = 3,
    OS_WIN = 4,
    OS_OTHER = 16,
  };

  // 0 writes every line, 1 drops debug lines, 2 drops debug and warning lines.
  using QVLogLevel = QVLog::QVLogLevel;

  // The step of the client's connectivity check (QVChatClient::check).
  enum CheckType : int32_t {
    ACCOUNT_VALIDATION = 0,        // app key, user name and password are well formed
    GET_DNS_LIST_FROM_SERVER = 1,  // one server-list download
    GET_TOKEN_FROM_SERVER = 2,     // one token and one encryption-information request
    DO_LOGIN = 3,                  // one login
  };

  QVChatConfigs(const std::string& resourcePath, const std::string& workPath,
                const std::string& appKey, unsigned int deviceId);
  virtual ~QVChatConfigs();
  QVChatConfigs(const QVChatConfigs&) = delete;
  QVChatConfigs& operator=(const QVChatConfigs&) = delete;

  // --- Folders ---

  // Files shipped with the application; "config.json" is copied from here when the work
  // folder has none.
  const std::string& getResourcePath() const { return mResourcePath; }
  // Where the system keeps its data.
  const std::string& getWorkPath() const { return mWorkPath; }
  // Empty: "<work>/quorvexLog".
  void setLogPath(const std::string& path) { mLogPath.set(path); }
  std::string getLogPath() const { return mLogPath.get(); }
  // Empty: "<work>/appdata".
  void setDownloadPath(const std::string& path) { mDownloadPath.set(path); }
  std::string getDownloadPath() const { return mDownloadPath.get(); }

  // --- Application and device ---

  // "<organisation>#<application>"; a login refuses a key without "#".
  void setAppKey(const std::string& appKey) { mAppKey.set(appKey); }
  std::string getAppKey() const { return mAppKey.get(); }
  unsigned int getDeviceID() const { return mDeviceId; }
  void setOs(OSType os) { mOs = os; }
  OSType getOs() const { return mOs; }
  // Empty: QVConfigManager::OSVersion() gives "unkown".
  void setOsVersion(const std::string& version) { mOsVersion.set(version); }
  std::string getOsVersion() const { return mOsVersion.get(); }
  // Empty: QVConfigManager::sdkVersion() gives "3.2.0".
  void setSdkVersion(const std::string& version) { mSdkVersion.set(version); }
  std::string getSdkVersion() const { return mSdkVersion.get(); }
  // Resource part of the logged-in identity; after a login, the one the server assigned,
  // lower-cased. Empty: QVConfigManager::clientResource() gives "mobile".
  void setClientResource(const std::string& resource) { mClientResource.set(resource); }
  std::string clientResource() const { return mClientResource.get(); }
  // Sent in the login message when not empty.
  void setDeviceUuid(const std::string& uuid) { mDeviceUuid.set(uuid); }
  std::string deviceUuid() const { return mDeviceUuid.get(); }
  // Sent in the login message when not empty.
  void setDeviceName(const std::string& name) { mDeviceName.set(name); }
  std::string getDeviceName() const { return mDeviceName.get(); }
  // Sent in the login message when not empty.
  void setAppId(const std::string& appId) { mAppId.set(appId); }
  std::string getAppId() const { return mAppId.get(); }

  QVChatPrivateConfigs* privateConfigs() const { return mPrivateConfigs.get(); }

  // --- Behaviour switches ---

  // Both logs also write to standard output.
  void setEnableConsoleLog(bool on) { mEnableConsoleLog = on; }
  bool getEnableConsoleLog() const { return mEnableConsoleLog; }
  // The server-list manager's validity check does nothing.
  void setIsSandboxMode(bool on) { mIsSandboxMode = on; }
  bool getIsSandboxMode() const { return mIsSandboxMode; }
  // Contact invitations are accepted without asking the application.
  void setAutoAcceptFriend(bool on) { mAutoAcceptFriend = on; }
  bool getAutoAcceptFriend() const { return mAutoAcceptFriend; }
  // Group invitations are accepted without asking the application.
  void setAutoAcceptGroup(bool on) { mAutoAcceptGroup = on; }
  bool getAutoAcceptGroup() const { return mAutoAcceptGroup; }
  // Kept for the application; nothing in the system reads it.
  void setRequireReadAck(bool on) { mRequireReadAck = on; }
  bool getRequireReadAck() const { return mRequireReadAck; }
  // Received messages are answered with delivery acknowledgements.
  void setRequireDeliveryAck(bool on) { mRequireDeliveryAck = on; }
  bool getRequireDeliveryAck() const { return mRequireDeliveryAck; }
  // Kept for the application; nothing in the system reads it.
  void setAutoConversationLoaded(bool on) { mAutoConversationLoaded = on; }
  bool getAutoConversationLoaded() const { return mAutoConversationLoaded; }
  // A group's conversation and messages go when the user leaves or loses the group.
  void setDeleteMessageAsExitGroup(bool on) { mDeleteMessageAsExitGroup = on; }
  bool getDeleteMessageAsExitGroup() const { return mDeleteMessageAsExitGroup; }
  // False: an owner's leave of its chat room is refused (703) and nothing is sent.
  void setIsChatroomOwnerLeaveAllowed(bool on) { mIsChatroomOwnerLeaveAllowed = on; }
  bool getIsChatroomOwnerLeaveAllowed() const { return mIsChatroomOwnerLeaveAllowed; }
  // False: secure server-list entries are skipped, and the file server may send attachment
  // downloads on to plain http.
  void setUsingHttps(bool on) { mUsingHttps = on; }
  bool getUsingHttps() const { return mUsingHttps; }
  // Kept for the application; values of 0 or less are ignored.
  void setNumOfMessageLoaded(int count);
  int getNumOfMessageLoaded() const { return mNumOfMessageLoaded; }
  // A chat room's conversation goes when the user leaves it.
  void setDeleteMessageAsExitChatRoom(bool on) { mDeleteMessageAsExitChatRoom = on; }
  bool getDeleteMessageAsExitChatRoom() const { return mDeleteMessageAsExitChatRoom; }
  // False: messages are ordered by local time.
  void setSortMessageByServerTime(bool on) { mSortMessageByServerTime = on; }
  bool getSortMessageByServerTime() const { return mSortMessageByServerTime; }
  // True: plain server-list entries are skipped, and the token and real-time configuration
  // requests use the secure addresses.
  void setUsingHttpsOnly(bool on) { mUsingHttpsOnly = on; }
  bool getUsingHttpsOnly() const { return mUsingHttpsOnly; }
  // False: attachments are neither uploaded nor downloaded; messages go as they are.
  void setTransferAttachments(bool on) { mTransferAttachments = on; }
  bool getTransferAttachments() const { return mTransferAttachments; }
  // Received image, video and voice messages are downloaded automatically.
  void setAutoDownloadThumbnail(bool on) { mAutoDownloadThumbnail = on; }
  bool getAutoDownloadThumbnail() const { return mAutoDownloadThumbnail; }

  // --- Other options ---

  // Empty unless an embedding program supplies one.
  std::shared_ptr<QVNetCallback> getNetCallback() const { return mNetCallback; }
  // Stores the level and applies it to the main log (not the message log). getLogLevel()
  // returns the stored level, which debug commands that change the log directly leave alone.
  void setLogLevel(QVLogLevel level);
  QVLogLevel getLogLevel() const { return mLogLevel; }
  // Custom address of the server-list document; replaces the built-in ones when not empty.
  void setDnsURL(const std::string& url) { mDnsURL.set(url); }
  std::string getDnsURL() const { return mDnsURL.get(); }
  // Custom address of the real-time-communication configuration.
  void setRtcConfigUrl(const std::string& url) { mRtcConfigUrl.set(url); }
  std::string getRtcConfigUrl() const { return mRtcConfigUrl.get(); }

 private:
  std::string mResourcePath;
  std::string mWorkPath;
  QVLockedString mLogPath;              // empty
  QVLockedString mDownloadPath;         // empty
  QVLockedString mAppKey;
  const unsigned int mDeviceId;
  std::atomic<OSType> mOs{OS_LINUX};
  QVLockedString mOsVersion;            // empty
  QVLockedString mSdkVersion;           // empty
  QVLockedString mClientResource;       // empty
  QVLockedString mDeviceUuid;           // empty
  QVLockedString mDeviceName;           // empty
  std::unique_ptr<QVChatPrivateConfigs> mPrivateConfigs;
  std::atomic<bool> mEnableConsoleLog{false};
  std::atomic<bool> mIsSandboxMode{false};
  std::atomic<bool> mAutoAcceptFriend{false};
  std::atomic<bool> mAutoAcceptGroup{true};
  std::atomic<bool> mRequireReadAck{true};
  std::atomic<bool> mRequireDeliveryAck{false};
  std::atomic<bool> mAutoConversationLoaded{true};
  std::atomic<bool> mDeleteMessageAsExitGroup{true};
  std::atomic<bool> mIsChatroomOwnerLeaveAllowed{true};
  std::atomic<bool> mUsingHttps{true};
  std::atomic<int> mNumOfMessageLoaded{20};
  std::atomic<bool> mDeleteMessageAsExitChatRoom{true};
  std::atomic<bool> mSortMessageByServerTime{true};
  std::atomic<bool> mUsingHttpsOnly{false};
  std::atomic<bool> mTransferAttachments{true};
  std::atomic<bool> mAutoDownloadThumbnail{true};
  std::shared_ptr<QVNetCallback> mNetCallback;  // none
  std::atomic<QVLogLevel> mLogLevel{QVLog::LOG_DEBUG};
  QVLockedString mDnsURL;               // empty
  QVLockedString mRtcConfigUrl;         // empty
  QVLockedString mAppId;                // empty
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATCONFIGS_H
