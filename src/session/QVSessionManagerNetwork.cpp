// Network changes that the host application reports, the presence report, the protocol
// log's level, and the service check.
#include <utility>

#include "QVConfigManager.h"
#include "QVDNSManager.h"
#include "QVDataReport.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"
#include "Statistics.h"
#include "StatisticsBody.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

std::shared_ptr<QVError> errorOf(int code) { return std::make_shared<QVError>(code, ""); }

// The protocol layer's lines from every area.
constexpr int kAllLogAreas = 0xffffff;

// What a login of the service check ends with.
enum CheckLoginResult : int {
  CHECK_LOGIN_SUCCEEDED = 0,
  CHECK_LOGIN_TIMED_OUT = 1,
  CHECK_LOGIN_CANCELLED = 2,
};

}  // namespace

// The switch works on the int value, so a type outside the enumerators is legal here and reports
// as "has_network". Only NONE gives the empty string.
std::string getNetworkType(QVNetworkListener::QVNetworkType type) {
  switch (static_cast<int>(type)) {
    case QVNetworkListener::NONE:
      return "";
    case QVNetworkListener::CABLE:
      return "cable";
    case QVNetworkListener::WIFI:
      return "wifi";
    case QVNetworkListener::MOBILE:
      return "mobile";
    default:
      return "has_network";
  }
}

// --- Network changes ---

void QVSessionManager::onNetworkChanged(QVNetworkListener::QVNetworkType type,
                                        bool forceReconnect) {
  // Works in a fixed order: what the change means is judged against the previous type, then the
  // new type is stored, then a loss is handled. Outside a completed login (state 2) the type is
  // only stored, because planReconnect() reads it later and gives up when it is 0.
  const int newType = static_cast<int>(type);
  mainLog()->getLogStream() << "onNetworkChanged(): " << newType;
  QVDataReport::get_instance()->setNetworkType(getNetworkType(type));
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  if (loginState() != 2) {
    storeNetworkType(newType);
    return;
  }
  // getDelayedTime() increments before it reads, so -1 makes the next delay count as number 0: one
  // second for a private deployment, 5 to 9 s otherwise. Earlier failures on the old network no
  // longer lengthen the wait.
  mReconnectCount = -1;
  // mNetworkType still holds the previous type here, so this must stay ahead of
  // storeNetworkType(). From 0 to wifi is a return. From wifi to mobile is one only if the
  // connection is not up (state 2).
  const bool comesBack = (mNetworkType == 0 || connectState() != 2) && newType > 0;
  if (comesBack) {
    if (isShortConnectIdle()) {
      mainLog()->getDebugLogStream() << "network comes back, short connect state, do nothing";
    } else {
      mainLog()->getDebugLogStream() << "network comes back, retry to connect";
      // reconnect() locks mLoginMutex again, which works because the mutex is recursive.
      reconnect();
    }
  }
  storeNetworkType(newType);
  if (newType == 0) {
    mainLog()->getDebugLogStream() << "notify network broken";
    // disconnect() only queues the teardown on the connection thread, so the connection state may
    // still be the old one when the listeners are told.
    disconnect();
    notifyStateChange(QVError::NETWORK_NOT_AVAILABLE);
    // An idle session on a delayed-connect deployment may have its next connect waiting on the
    // timer. Cancelling the schedule would drop that step.
    if (isShortConnectIdle()) {
      mainLog()->getDebugLogStream() << "network broken, short connect state, keep reconnect schedule";
    } else {
      mainLog()->getDebugLogStream() << "network broken, try to cancel the reconnect schedule...";
      cancelReconnectschedule();
    }
  }
  // With the connection up, a switch such as wifi to mobile is no return of the network, so it
  // reconnects only when the caller forces it.
  if (newType > 0 && forceReconnect) reconnect();
}

// --- Presence and the protocol log ---

void QVSessionManager::setPresence(long chatTime, const std::string& location) {
  // A report made while the connection is not up is dropped, not kept for later.
  if (connectState() != 2) return;
  auto* body = new protocol::StatisticsBody();
  body->setOperation(protocol::StatisticsBody::REPORT);
  body->setImTime(static_cast<long>(mLoginTimeSpent.load()));
  body->setChatTime(chatTime);
  body->setLocation(location);
  protocol::Statistics report(body);
  mChatClient->send(report, nullptr, -1, true);
}

void QVSessionManager::updateLogLevel() {
  mainLog()->getErrorLogStream() << "QVSessionManager::updateLogLevel";
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  // Without chat configs the level falls back to 0.
  const int level = configs ? static_cast<int>(configs->getLogLevel()) : 0;
  protocol::LogSink* sink = mChatClient->logInstance();
  // The handler is taken out before it is registered again, so that the new level replaces the old
  // registration instead of joining it.
  sink->removeLogHandler(this);
  sink->registerLogHandler(static_cast<protocol::LogLevel>(level), kAllLogAreas, this);
}

// --- The service check ---

std::shared_ptr<QVError> QVSessionManager::check(std::string user, std::string password,
                                                 QVChatConfigs::CheckType type) {
  // There is no default case: a value outside the enumerators falls out of the switch and ends as
  // ILLEGAL_ARGUMENT below.
  switch (type) {
    case QVChatConfigs::ACCOUNT_VALIDATION:
      return checkAccount(user, password);
    case QVChatConfigs::GET_DNS_LIST_FROM_SERVER: {
      const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
      std::shared_ptr<QVError> result =
          dns ? dns->getDnsListFromServer() : errorOf(QVError::SERVER_CONFIGS_UNAVAILABLE);
      mainLog()->getDebugLogStream() << (result->mErrorCode == QVError::NO_ERROR
                                             ? "QVServiceChecker, Get DNS list from http server success."
                                             : "QVServiceChecker, Get DNS list from http server failed.");
      return result;
    }
    case QVChatConfigs::GET_TOKEN_FROM_SERVER: {
      // The token's code alone becomes the result. The encryption info is fetched even if the
      // token was refused, and its failure is only logged.
      const int code = mConfigManager->fetchToken(user, password);
      mainLog()->getDebugLogStream() << (code == QVError::NO_ERROR
                                             ? "QVServiceChecker, Fetch token from server success."
                                             : "QVServiceChecker, Fetch token from server failed.");
      std::string publicKey;
      int encryptType = 0;
      const int status = mConfigManager->fetchEncryptionInfo(publicKey, encryptType);
      if (status == QVError::NO_ERROR) {
        mainLog()->getDebugLogStream() << "QVServiceChecker, fetch encryption info from server success.";
      } else {
        mainLog()->getDebugLogStream()
            << "QVServiceChecker, fetch encryption info from server failed status: " << status;
      }
      // The task holds its own copies of the key and the type, since it may run after this method
      // has returned.
      onConnectionThread([this, publicKey, encryptType] {
        mChatClient->setEncryptPublicKey(publicKey);
        mChatClient->setEncryptType(static_cast<protocol::EncryptType>(encryptType));
      });
      return errorOf(code);
    }
    case QVChatConfigs::DO_LOGIN:
      return checkLogin(user, password);
  }
  mainLog()->getErrorLogStream() << "QVSessionManager::check: unknown kind "
                                 << static_cast<int>(type);
  return errorOf(QVError::ILLEGAL_ARGUMENT);
}

// The first failing test decides: with both a bad user name and a bad password the result is
// USERNAME_ILLEGAL. A user name has to pass both of its tests.
std::shared_ptr<QVError> QVSessionManager::checkAccount(const std::string& user,
                                                        const std::string& password) {
  if (!isAppKeyValid(mConfigManager->appKey())) return errorOf(QVError::APPKEY_INVALID);
  if (!isUserNameValid(user) || !QVStringUtil::regexUsername(user)) {
    return errorOf(QVError::USERNAME_ILLEGAL);
  }
  if (!isPasswordValid(password)) return errorOf(QVError::PASSWORD_ILLEGAL);
  return errorOf(QVError::NO_ERROR);
}

// Sets the login up under the login lock, as a login does (and is refused as a second
// login is), then waits without it, so that logout ends the wait with 201. Without a
// server to connect to it is refused before anything changes: that connect would fail
// without telling anybody.
std::shared_ptr<QVError> QVSessionManager::checkLogin(const std::string& user,
                                                      const std::string& password) {
  {
    std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
    if (loginState() != 0) return refuseSecondLogin(user);
    QVDNSManager::Host host;
    // This start value stands if there is no server-list manager to ask.
    int hostCode = QVError::SERVER_CONFIGS_UNAVAILABLE;
    if (const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager()) {
      hostCode = dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode;
    }
    // The address decides, not the code. If the lookup reports NO_ERROR but leaves the address
    // empty, the caller gets SERVER_CONFIGS_UNAVAILABLE, so a refusal never looks like a success.
    if (host.getAddress().empty()) {
      mainLog()->getErrorLogStream() << "QVServiceChecker, no server to log in at: " << hostCode;
      return errorOf(hostCode != QVError::NO_ERROR ? hostCode
                                                   : QVError::SERVER_CONFIGS_UNAVAILABLE);
    }
    mLoginUser.set(user);
    mConfigManager->setUserName(user);
    mConfigManager->setPassword(password);
    const protocol::JID jid(user, mConfigManager->appKey(), mConfigManager->chatDomain(),
                            mConfigManager->clientResource());
    const std::string address = host.getAddress();
    const int port = host.getPort();
    // Queued ahead of doConnect(), so that the client is given this user's password and server
    // before it is asked to connect. The old credentials are cleared first.
    onConnectionThread([this, jid, password, address, port] {
      mChatClient->clearCredentials();
      mChatClient->setPassword(jid, password);
      mChatClient->setServer(address, port);
    });
    // State 1 also keeps a failed attempt from being retried: onDisconnect() cancels the tracker's
    // wait and then returns, because it plans reconnects only in state 2.
    setLoginState(1);
    // Registered before the connect is queued, so that a fast answer is not lost.
    mLoginTracker->prepare(user);
    doConnect(true);
  }

  int code = QVError::NO_ERROR;
  const QVSemaphoreTracker::Result outcome =
      mLoginTracker->wait(user, code, static_cast<long>(mSettings.loginWait.count()));
  // The lock was released for the wait, so the state may have changed. settleCheckLogin() takes
  // the lock again and judges the outcome against the state it finds.
  std::shared_ptr<QVError> result = settleCheckLogin(user, outcome);
  if (result->mErrorCode == CHECK_LOGIN_SUCCEEDED) awaitConnectionNotice();
  return result;
}

std::shared_ptr<QVError> QVSessionManager::settleCheckLogin(const std::string& user,
                                                            QVSemaphoreTracker::Result outcome) {
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  // A logout that came meanwhile has set the state already; it stays as logout left it.
  const bool stillThisCheck = loginState() == 1 && loginUser() == user;
  switch (outcome) {
    case QVSemaphoreTracker::NOTIFIED:
      // An answer that arrives after a logout counts as cancelled, and the session is not moved to
      // state 2.
      if (stillThisCheck) {
        mainLog()->getDebugLogStream() << "QVServiceChecker, login success";
        setLoginState(2);
        return errorOf(CHECK_LOGIN_SUCCEEDED);
      }
      mainLog()->getDebugLogStream() << "QVServiceChecker, login cancelled";
      return errorOf(CHECK_LOGIN_CANCELLED);
    case QVSemaphoreTracker::TIMEOUT:
      mainLog()->getDebugLogStream() << "QVServiceChecker, login timeout";
      // Back to 0, or checkLogin() would refuse the next attempt as a second login.
      if (stillThisCheck) setLoginState(0);
      return errorOf(CHECK_LOGIN_TIMED_OUT);
    // Every outcome other than an answer or a timeout ends here with code 2, so the caller does
    // not learn the particular reason from the result.
    default:
      mainLog()->getDebugLogStream() << "QVServiceChecker, login cancelled";
      if (stillThisCheck) setLoginState(0);
      return errorOf(CHECK_LOGIN_CANCELLED);
  }
}

}  // namespace quorvex
