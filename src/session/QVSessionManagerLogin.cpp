// Login, logout and the waits for the connection that other managers use.
#include <algorithm>
#include <utility>

#include "QVChatConfigs.h"
#include "QVCollector.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVDataReport.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"
#include "QVTimeTag.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

std::shared_ptr<QVError> errorOf(int code) { return std::make_shared<QVError>(code, ""); }

}  // namespace

// --- Validators ---

bool QVSessionManager::isAppKeyValid(const std::string& appKey) const {
  return appKey.find('#', 1) != std::string::npos;
}

bool QVSessionManager::isUserNameValid(const std::string& user) const { return !user.empty(); }

bool QVSessionManager::isPasswordValid(const std::string& password) const {
  return !password.empty();
}

bool QVSessionManager::isTokenValid(const std::string& token) const { return !token.empty(); }

std::shared_ptr<QVError> QVSessionManager::validate(const std::string& user,
                                                    const std::string& secret,
                                                    LoginType type) const {
  if (!isAppKeyValid(mConfigManager->appKey())) return errorOf(QVError::APPKEY_INVALID);
  if (!isUserNameValid(user) || !QVStringUtil::regexUsername(user)) {
    return errorOf(QVError::USERNAME_ILLEGAL);
  }
  if (type == TOKEN && !isTokenValid(secret)) return errorOf(QVError::TOKEN_ILLEGAL);
  if (type == PASSWORD && !isPasswordValid(secret)) return errorOf(QVError::PASSWORD_ILLEGAL);
  return errorOf(QVError::NO_ERROR);
}

// --- Login ---

std::shared_ptr<QVError> QVSessionManager::login(const std::string& user,
                                                 const std::string& passwordOrToken,
                                                 LoginType type) {
  return login(user, passwordOrToken, type, false);
}

std::shared_ptr<QVError> QVSessionManager::autoLogin(const std::string& user,
                                                     const std::string& passwordOrToken,
                                                     bool isToken) {
  mainLog()->getErrorLogStream() << "autoLogin";
  return login(user, passwordOrToken, isToken ? TOKEN : PASSWORD, true);
}

std::shared_ptr<QVError> QVSessionManager::login(const std::string& user,
                                                 const std::string& passwordOrToken,
                                                 LoginType type, bool isAutoLogin) {
  mainLog()->getErrorLogStream() << "QVSessionManager::login(): is autoLogin? " << isAutoLogin
                                 << ", id: " << user;
  QVLog::getInstance(1)->getMsgLogStream()
      << "QVSessionManager::login(): is autoLogin? " << isAutoLogin << ", id: " << user;
  std::shared_ptr<QVError> result = validate(user, passwordOrToken, type);
  if (result->mErrorCode != QVError::NO_ERROR) return result;

  std::unique_lock<std::recursive_mutex> lock(mLoginMutex);
  // A refused login leaves the session in force exactly as it was.
  if (loginState() != 0) return refuseSecondLogin(user);
  mReconnectCount = -1;
  mDnsRefetchCount = 0;
  mRedirected = false;

  mLoginUser.set(user);
  mConfigManager->setUserName(user);
  if (type == TOKEN) {
    mConfigManager->setLoginToken(passwordOrToken);
  } else {
    mConfigManager->setPassword(passwordOrToken);
  }
  QVDataReport::get_instance()->setSysProperty(
      {user, mConfigManager->sdkVersion(), mConfigManager->OSVersion(), ""});
  mainLog()->getErrorLogStream() << "os version: " << mConfigManager->OSVersion();

  ClientSetup setup;
  setup.manualLogin = !isAutoLogin;
  int code = QVError::NO_ERROR;
  if (!isAutoLogin) {
    setLoginState(1);
    code = fetchServerWork(user, passwordOrToken, type, setup.publicKey, setup.encryptType);
  }
  if (code == QVError::NO_ERROR) code = prepareClient(user, passwordOrToken, type, setup);
  if (code != QVError::NO_ERROR) {
    failLogin();
    return errorOf(code);
  }

  mainLog()->getDebugLogStream() << "setServer: " << setup.host;
  onConnectionThread([this, setup] {
    protocol::ChatClient& client = *mChatClient;
    // Nothing of an earlier login rides along with this one.
    client.clearCredentials();
    client.setEncryptPublicKey(setup.publicKey);
    client.setEncryptType(static_cast<protocol::EncryptType>(setup.encryptType));
    if (setup.useToken) {
      client.setJid(setup.jid, setup.credential);
    } else {
      client.setPassword(setup.jid, setup.credential);
    }
    client.setServer(setup.host, setup.port);
    client.provision()->setIsManualLogin(setup.manualLogin);
  });

  QVTimeTag tag;
  tag.start();
  mainLog()->getDebugLogStream() << "Calling connect...";
  // Logged in before the connect exists, so that the connect task finds the login.
  if (isAutoLogin) setLoginState(2);
  // Registered before the connect is queued: a refusal on the loopback interface comes back
  // before this thread would otherwise begin to wait.
  mLoginTracker->prepare(user);
  doConnect(isAutoLogin);
  result = waitForLogin(isAutoLogin, type);
  tag.stop();
  QVCollector::collectIMLoginTime(tag);
  mLoginTimeSpent = tag.timeSpent();
  mainLog()->getDebugLogStream() << "login return: " << result->mErrorCode;
  finishLogin(result, setup);
  // Without the login lock: a task queued on the callback thread before the notice may
  // itself log in or out.
  lock.unlock();
  if (result->mErrorCode == QVError::NO_ERROR) awaitConnectionNotice();
  return result;
}

int QVSessionManager::fetchServerWork(const std::string& user, const std::string& password,
                                      LoginType type, std::string& publicKey,
                                      int& encryptType) {
  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  if (!dns) return QVError::SERVER_CONFIGS_UNAVAILABLE;
  dns->getServingConfig().reset();
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  if (configs && configs->privateConfigs()->enableDns()) {
    int code = dns->getDnsListFromServer()->mErrorCode;
    if (code == QVError::NO_ERROR &&
        dns->getServingConfig().servingType() == QVDNSManager::QVServingConfig::DISABLED) {
      code = QVError::SERVING_DISABLED;
    }
    if (code != QVError::NO_ERROR) {
      mainLog()->getErrorLogStream() << "getDnsListFromServer failed";
      return code;
    }
  }
  if (type == PASSWORD && !dns->isDnsHijacked()) {
    const int code = mConfigManager->fetchToken(user, password);
    if (code != QVError::NO_ERROR) return code;
    const int status = mConfigManager->fetchEncryptionInfo(publicKey, encryptType);
    if (status != QVError::NO_ERROR) {
      mainLog()->getErrorLogStream() << "fetch encryption info from server failed status: "
                                     << status;
    }
  }
  return QVError::NO_ERROR;
}

int QVSessionManager::prepareClient(const std::string& user, const std::string& secret,
                                    LoginType type, ClientSetup& setup) {
  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  if (!dns) return QVError::SERVER_CONFIGS_UNAVAILABLE;
  QVDNSManager::Host host;
  const int hostCode = dns->getCurrentHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode;
  if (hostCode != QVError::NO_ERROR) return hostCode;
  setup.host = host.getAddress();
  setup.port = host.getPort();

  if (setup.publicKey.empty()) mConfigManager->encryptionInfo(setup.publicKey, setup.encryptType);
  setup.jid = protocol::JID(user, mConfigManager->appKey(), mConfigManager->chatDomain(),
                            mConfigManager->clientResource());
  if (type == TOKEN) {
    setup.useToken = true;
    setup.credential = kTokenPrefix + secret;
    return QVError::NO_ERROR;
  }
  if (!dns->isDnsHijacked()) {
    std::string token;
    const int code = mConfigManager->token(token, false)->mErrorCode;
    mainLog()->getErrorLogStream() << "token status:  " << code;
    if (code == QVError::NO_ERROR) {
      setup.useToken = true;
      setup.credential = kTokenPrefix + token;
      return QVError::NO_ERROR;
    }
    if (code == QVError::USERNAME_OR_PASSWORD_WRONG || code == QVError::USER_DOES_NOT_EXIST ||
        code == QVError::SERVING_DISABLED) {
      return code;
    }
    mainLog()->getDebugLogStream() << "fetch token failed: downgrade";
  }
  setup.credential = secret;
  return QVError::NO_ERROR;
}

std::shared_ptr<QVError> QVSessionManager::waitForLogin(bool isAutoLogin, LoginType type) {
  const std::string user = loginUser();
  int code = QVError::NO_ERROR;
  const QVSemaphoreTracker::Result outcome =
      mLoginTracker->wait(user, code, static_cast<long>(mSettings.loginWait.count()));
  if (isAutoLogin) return errorOf(QVError::NO_ERROR);
  switch (outcome) {
    case QVSemaphoreTracker::NOTIFIED:
      setLoginState(2);
      if (type == TOKEN) mConfigManager->loginSuccessSaveToken();
      return errorOf(QVError::NO_ERROR);
    case QVSemaphoreTracker::TIMEOUT:
      mainLog()->getErrorLogStream() << "login timeout";
      setLoginState(0);
      return errorOf(QVError::SERVER_RESPONSE_TIMEOUT);
    default:
      mainLog()->getErrorLogStream() << "login failed: " << code;
      setLoginState(0);
      // A cancel without a reason (the session is going away) is no success.
      return errorOf(code != QVError::NO_ERROR ? code : QVError::USER_NOT_LOGGED_IN);
  }
}

void QVSessionManager::finishLogin(const std::shared_ptr<QVError>& result,
                                   const ClientSetup& setup) {
  if (result->mErrorCode == QVError::NO_ERROR) {
    const std::string resource = mAssignedResource.get();
    mConfigManager->setDeviceResource(resource.empty() ? DEFAULT_CLIENT_RESOURCE : resource);
    const std::string key = mChatClient->getEncryptPublicKey();
    const int type = static_cast<int>(mChatClient->getEncryptType());
    // The handshake may have agreed on another key or type.
    if (key != setup.publicKey || type != setup.encryptType) {
      mConfigManager->setEncryptionInfo(key, type);
    }
  }
  const int code = result->mErrorCode;
  QVDataReport::get_instance()->reportWithMsyncUserEvent(
      static_cast<int>(mLoginTimeSpent.load()),
      static_cast<short>(code == QVError::NO_ERROR ? 200 : code), result->mDescription);
  if (code != QVError::NO_ERROR) failLogin();
}

void QVSessionManager::failLogin() {
  // A redirect of this login may have planned its next connect.
  cancelReconnectschedule();
  // A connect given up on (no answer in time) is closed now: its receive steps, which
  // would close it at the watchdog, end with the client's clearing of the failed login, and
  // a late answer they read cannot count for the next login.
  closeSessionConnection();
  mConfigManager->clearLoginInfo();
  mLoginUser.set(std::string());
  setLoginState(0);
}

void QVSessionManager::closeSessionConnection() {
  mChatClient->dropReceived(true);
  disconnect();
  onConnectionThread([this] {
    mChatClient->clearCredentials();
    mChatClient->dropReceived(false);
  });
}

std::shared_ptr<QVError> QVSessionManager::refuseSecondLogin(const std::string& user) {
  const bool same = user == loginUser();
  mainLog()->getErrorLogStream() << mConfigManager->userName()
                                 << (same ? " same user has already login"
                                          : " another user has already login");
  return errorOf(same ? QVError::SAME_USER_ALREADY_LOGGED_IN
                      : QVError::ANOTHER_USER_ALREADY_LOGGED_IN);
}

// --- Logout ---

void QVSessionManager::logout() {
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  if (loginState() == 0) {
    mainLog()->getErrorLogStream() << "logout, user not login";
    return;
  }
  mainLog()->getLogStream() << "begin logout ..";
  // The close of the connection waits behind the receive step under way, which may still
  // read: what it reads is this user's, and must not reach the managers, which serve the
  // next user from now on. The next login's connect finds no credential of this one.
  mChatClient->dropReceived(true);
  mLoginTracker->cancel(loginUser(), QVError::USER_NOT_LOGGED_IN);
  cancelReconnectschedule();
  closeSessionConnection();
  mConfigManager->clearLoginInfo();
  if (const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager()) {
    dns->clearDnsConfig();
  }
  mLoginUser.set(std::string());
  mReconnectCount = -1;
  mRedirected = false;
  notifyConnectResult(LOGGED_OUT);
  setLoginState(0);
  mainLog()->getLogStream() << "logout complete";
  QVDataReport::get_instance()->startExecuteTask(true);
  QVDataReport::get_instance()->resetEventQueue();
}

// --- Waiting for the connection ---

void QVSessionManager::notifyConnectResult(QVConnectResult result) {
  int code = -2;
  if (result == CONNECT_FAILED) code = -3;
  if (result == LOGGED_OUT) code = -1;
  mConnectResults->last = code;
  // A connect notice has just named its connection there.
  mConnectResults->connection = mNoticedConnection.load();
  ++mConnectResults->serial;
  mConnectSemaphore->cancel(code);
}

int QVSessionManager::connectOutcomeOf(int semaphoreResult) {
  if (semaphoreResult == -3) return OUTCOME_FAILED;
  if (semaphoreResult == -1) return OUTCOME_LOGGED_OUT;
  return OUTCOME_CONNECTED;
}

long long QVSessionManager::waitBoundMs(long long requestedMs) const {
  return requestedMs >= 1 ? requestedMs
                          : static_cast<long long>(mSettings.unlimitedConnectWait.count());
}

int QVSessionManager::waitConnectToServer(int seconds) {
  const long long requestedMs = static_cast<long long>(seconds) * 1000;
  return waitForResult(mConnectResults->serial, waitBoundMs(requestedMs), requestedMs < 1, 0);
}

int QVSessionManager::waitForResult(uint64_t serialAtStart, long long limitMs, bool lookAtStates,
                                    uint64_t abandoned) {
  // Own references: the destructor's cancel reaches this wait while the session goes, and
  // after a signal nothing of the session is touched.
  const std::shared_ptr<QVSemaphoreTracker::QVSemaphore> semaphore = mConnectSemaphore;
  const std::shared_ptr<ConnectResults> results = mConnectResults;
  ++results->waiters;
  struct Leave {
    ConnectResults& results;
    ~Leave() { --results.waiters; }
  } leave{*results};

  const long long sliceMs = mSettings.connectWaitSlice.count();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  uint64_t seen = serialAtStart;
  for (;;) {
    if (results->closed) return OUTCOME_LOGGED_OUT;
    const uint64_t serial = results->serial;
    if (serial != seen) {
      const int outcome = connectOutcomeOf(results->last);
      if (outcome != OUTCOME_CONNECTED || results->connection > abandoned) return outcome;
      // The late notice of the connection given up on, or of one before it: the wait goes on
      // for a newer one.
      seen = serial;
    }
    if (lookAtStates && isConnected() && mConnectionNumber != abandoned) return OUTCOME_CONNECTED;
    if (lookAtStates && isLogout()) return OUTCOME_LOGGED_OUT;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return OUTCOME_TIMED_OUT;
    const long long left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    int code = 0;
    const long slice = static_cast<long>(std::max(1LL, std::min(left, sliceMs)));
    // Woken by a result: it is read above, from the results, with the connection it is about.
    semaphore->wait(code, slice);
  }
}

int QVSessionManager::awaitConnection(int seconds, bool reconnectFirst, uint64_t abandoned) {
  // Taken before the reconnect: the result of the connect it shares may come at once.
  const uint64_t serialAtStart = mConnectResults->serial;
  if (reconnectFirst) shareReconnect(abandoned);
  const long long limitMs = waitBoundMs(static_cast<long long>(seconds) * 1000);
  const int outcome = waitForResult(serialAtStart, limitMs, true, abandoned);
  if (outcome == OUTCOME_CONNECTED) awaitConnectionNotice();
  return outcome;
}

bool QVSessionManager::checkConnect(QVError& error) {
  if (isConnected()) return true;
  // Shared: callers that find the connection down at once make one connect between them.
  // Taken before the reconnect, as awaitConnection does: the shared connect may fail at once.
  const uint64_t serialAtStart = mConnectResults->serial;
  shareReconnect(0);
  const int outcome = waitForResult(serialAtStart, waitBoundMs(0), true, 0);
  if (outcome == OUTCOME_LOGGED_OUT) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN);
    return false;
  }
  if (outcome != OUTCOME_CONNECTED) {
    error.setErrorCode(QVError::SERVER_NOT_REACHABLE);
    return false;
  }
  return true;
}

bool QVSessionManager::checkSessionStatusValid(QVError& error) {
  if (!isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN);
    return false;
  }
  if (networkType() == 0) {
    error.setErrorCode(QVError::SERVER_NOT_REACHABLE);
    return false;
  }
  return checkConnect(error);
}

void QVSessionManager::onConnectionThread(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mQueueLock);
  if (mClosing) return;
  mConnectionTaskQueue->addTask(std::move(task));
}

}  // namespace quorvex
