// Login, logout, account, application key, tokens, the log bundle, presence, the self-check
// and the connection queries of the chat client.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "QVChatClientImpl.h"
#include "QVChatManager.h"
#include "QVChatroomManager.h"
#include "QVCollector.h"
#include "QVConfigManager.h"
#include "QVContactManager.h"
#include "QVDNSManager.h"
#include "QVDatabase.h"
#include "QVGroupManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVPushManager.h"
#include "QVStringUtil.h"
#include "QVTimeTag.h"

namespace quorvex {

namespace {

constexpr const char* kLogBundleName = "log.gz";
// How long the application-key change waits between two tries of the client lock, each
// with a look at whether a login holds it.
constexpr std::chrono::milliseconds kLockLook{2};

QVLog* mainLog() { return QVLog::getInstance(0); }

std::shared_ptr<QVError> errorOf(int code) { return std::make_shared<QVError>(code, ""); }

// Counts a login from before it asks for the client lock until it returns.
class LoginUnderWay {
 public:
  explicit LoginUnderWay(std::atomic<int>& count) : mCount(count) { ++mCount; }
  ~LoginUnderWay() { --mCount; }
  LoginUnderWay(const LoginUnderWay&) = delete;
  LoginUnderWay& operator=(const LoginUnderWay&) = delete;

 private:
  std::atomic<int>& mCount;
};

}  // namespace

// --- Login and logout ---

std::shared_ptr<QVError> QVChatClientImpl::refuseSecondLogin(const std::string& user,
                                                             bool automatic) {
  if (mSessionManager->loginState() == 0) return nullptr;
  const std::string current = mConfigManager->userName();
  if (!automatic) {
    // A session without a stored user is one on its way out: the login goes on.
    if (current.empty()) return nullptr;
    mainLog()->getLogStream() << "user alerady login: " << current;
  }
  return errorOf(user == current ? QVError::SAME_USER_ALREADY_LOGGED_IN
                                 : QVError::ANOTHER_USER_ALREADY_LOGGED_IN);
}

std::shared_ptr<QVError> QVChatClientImpl::openDatabase(const std::string& user) {
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  const std::string deviceUuid = configs ? configs->deviceUuid() : std::string();
  if (mDatabase->open(user, deviceUuid, false)) return nullptr;
  mainLog()->getErrorLogStream() << "open database error";
  // The application can tell its user a damaged file from one that failed to migrate; an
  // empty description takes the code's own text.
  return std::make_shared<QVError>(QVError::DATABASE_OPERATION_FAILED,
                                   mDatabase->openRefusal());
}

void QVChatClientImpl::initUserManagers() {
  mChatManager->onInit();
  mGroupManager->onInit();
  mChatroomManager->onInit();
  mContactManager->onInit();
  mPushManager->onInit();
}

void QVChatClientImpl::leaveUserSession() {
  destroyUserManagers();
  mDatabase->close();
}

void QVChatClientImpl::destroyUserManagers() {
  mConfigManager->onDestroy();
  mSessionManager->onDestroy();
  mChatManager->onDestroy();
  mGroupManager->onDestroy();
  mChatroomManager->onDestroy();
  mContactManager->onDestroy();
  mPushManager->onDestroy();
}

std::shared_ptr<QVError> QVChatClientImpl::login(const std::string& user,
                                                 const std::string& passwordOrToken,
                                                 QVSessionManager::LoginType type) {
  const LoginUnderWay underWay(mLoginsUnderWay);
  std::lock_guard<std::recursive_mutex> lock(mClientMutex);
  const std::string name = QVStringUtil::canonicalUserName(user);
  if (std::shared_ptr<QVError> refusal = refuseSecondLogin(name, false)) return refusal;

  QVTimeTag stopwatch;
  stopwatch.start();
  mConfigManager->onInit();
  mSessionManager->onInit();
  if (std::shared_ptr<QVError> refusal = openDatabase(name)) return refusal;

  std::shared_ptr<QVError> result = mSessionManager->login(name, passwordOrToken, type);
  // A session that gives no answer has failed all the same.
  if (!result) result = errorOf(QVError::GENERAL_ERROR);
  if (result->mErrorCode != QVError::NO_ERROR) {
    leaveUserSession();
    return result;
  }
  initUserManagers();
  stopwatch.stop();
  QVCollector::collectLoginTime(stopwatch);
  mLastLoginDuration = static_cast<long>(stopwatch.timeSpent());
  return result;
}

std::shared_ptr<QVError> QVChatClientImpl::autoLogin(const std::string& user,
                                                     const std::string& passwordOrToken,
                                                     bool isToken) {
  const LoginUnderWay underWay(mLoginsUnderWay);
  std::lock_guard<std::recursive_mutex> lock(mClientMutex);
  const std::string name = QVStringUtil::canonicalUserName(user);
  if (std::shared_ptr<QVError> refusal = refuseSecondLogin(name, true)) return refusal;

  mConfigManager->onInit();
  mSessionManager->onInit();
  if (std::shared_ptr<QVError> refusal = openDatabase(name)) return refusal;

  std::shared_ptr<QVError> result = mSessionManager->autoLogin(name, passwordOrToken, isToken);
  if (!result) result = errorOf(QVError::GENERAL_ERROR);
  if (result->mErrorCode != QVError::NO_ERROR) {
    leaveUserSession();
    return result;
  }
  initUserManagers();
  return result;
}

void QVChatClientImpl::logout() {
  std::lock_guard<std::recursive_mutex> lock(mClientMutex);
  if (!mSessionManager) return;
  mSessionManager->logout();
  leaveUserSession();
}

std::shared_ptr<QVError> QVChatClientImpl::createAccount(const std::string& user,
                                                         const std::string& password) {
  return mSessionManager->createAccount(user, password);
}

QVLoginInfo& QVChatClientImpl::getLoginInfo() { return mConfigManager->loginInfo(); }

std::shared_ptr<QVError> QVChatClientImpl::changeAppkey(const std::string& appKey) {
  // Under the client lock: a login on a pool thread either finishes first (and the key is
  // refused) or starts with the whole new layout. A login holds the lock for all its
  // network work: the script's thread does not wait for that, the change is refused at
  // once, as it would be once the login is in force.
  std::unique_lock<std::recursive_mutex> lock(mClientMutex, std::defer_lock);
  while (!lock.try_lock()) {
    if (mLoginsUnderWay > 0) return errorOf(QVError::SAME_USER_ALREADY_LOGGED_IN);
    std::this_thread::sleep_for(kLockLook);
  }
  if (mSessionManager && mSessionManager->loginState() != 0) {
    return errorOf(QVError::SAME_USER_ALREADY_LOGGED_IN);
  }
  const std::shared_ptr<QVChatConfigs> configs = getChatConfigs();
  if (!mConfigManager || !mDatabase || !configs) return errorOf(QVError::GENERAL_ERROR);
  configs->setAppKey(appKey);
  mConfigManager->updatePaths();
  mDatabase->updatePath(mConfigManager->getPathUtil());
  if (const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager()) {
    dns->clearDnsConfig();
  }
  return errorOf(QVError::NO_ERROR);
}

// --- Tokens ---

std::shared_ptr<QVError> QVChatClientImpl::getUserToken(std::string& token, bool force) {
  if (!mSessionManager->isLoggedIn()) return errorOf(QVError::USER_NOT_LOGGED_IN);
  return mConfigManager->token(token, force);
}

std::shared_ptr<QVError> QVChatClientImpl::getUserTokenFromServer(const std::string& user,
                                                                  const std::string& password,
                                                                  std::string& token) {
  const std::string current = mConfigManager->userName();
  if (mSessionManager->loginState() != 0 && !current.empty() &&
      QVStringUtil::canonicalUserName(user) != current) {
    // Another user's token must not become the session's: the managers would send their
    // requests as that user.
    std::string fetched;
    const int code = mConfigManager->fetchTokenForUser(user, password, fetched);
    if (code == QVError::NO_ERROR) token = fetched;
    return errorOf(code);
  }
  const int code = mConfigManager->fetchToken(user, password);
  if (code == QVError::NO_ERROR) token = mConfigManager->token(false);
  return errorOf(code);
}

// --- Log bundle ---

std::string QVChatClientImpl::getLogFilesPath(QVError& error) {
  error.setErrorCode(QVError::NO_ERROR);
  const std::shared_ptr<QVPathUtil> paths = mConfigManager->getPathUtil();
  const std::string bundle = (paths ? paths->logPath() : mainLog()->logPath()) + "/" +
                             kLogBundleName;
  if (QVPathUtil::isFileExist(bundle) && !QVPathUtil::removeFile(bundle)) {
    error.setErrorCode(QVError::FILE_DELETE_FAILED);
    return "";
  }
  const std::string result = mainLog()->compress2GZfile(kLogBundleName);
  if (result.empty() || !QVPathUtil::isFileExist(result)) {
    error.setErrorCode(QVError::FILE_NOT_FOUND);
    return "";
  }
  return result;
}

// --- Presence, check and the connection ---

void QVChatClientImpl::setPresence(const std::string& status) {
  if (!isConnected()) return;
  std::lock_guard<std::recursive_mutex> lock(mClientMutex);
  mSessionManager->setPresence(mLastLoginDuration, status);
}

std::shared_ptr<QVError> QVChatClientImpl::check(std::string user, std::string password,
                                                 QVChatConfigs::CheckType type) {
  return mSessionManager->check(std::move(user), std::move(password), type);
}

bool QVChatClientImpl::isConnected() { return mSessionManager->isConnected(); }

bool QVChatClientImpl::isLoggedIn() { return mSessionManager->isLoggedIn(); }

bool QVChatClientImpl::isLogout() { return mSessionManager->isLogout(); }

void QVChatClientImpl::reconnect() { mSessionManager->reconnect(); }

void QVChatClientImpl::disconnect() { mSessionManager->disconnect(); }

void QVChatClientImpl::forceDisconnect() { mSessionManager->doDisconnect(false); }

void QVChatClientImpl::sendPing() { mSessionManager->sendPing(); }

bool QVChatClientImpl::sendPing(bool waitForPong, long timeoutMs) {
  return mSessionManager->sendPing(waitForPong, timeoutMs);
}

void QVChatClientImpl::onNetworkChanged(QVNetworkListener::QVNetworkType type,
                                        bool forceReconnect) {
  mSessionManager->onNetworkChanged(type, forceReconnect);
}

}  // namespace quorvex
