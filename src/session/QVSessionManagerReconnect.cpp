// What a lost connection means for the session (the reason's error code, the listeners, the
// end of the session or a planned reconnect), the reconnect schedule on its one timer, and
// the explicit disconnect, reconnect, redirect, delayed-connect and disable-serving
// operations.
#include <algorithm>
#include <climits>
#include <utility>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVDNSManager.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

// What a disconnect reason means: the line written, the code that listeners and a waiting
// login get, and whether the next reconnect asks the server list for another message
// server. A reason not listed: "disconnecte reason: " and its value, 300, the same server.
struct DisconnectMapping {
  protocol::ConnectionError reason;
  const char* line;
  QVError::QVErrorCode code;
  bool newServer;
};

constexpr DisconnectMapping kDisconnectMappings[] = {
    {protocol::ConnNetworkIssue, "network issue, just reconnect after random time",
     QVError::SERVER_UNKNOWN_ERROR, false},
    {protocol::ConnReserved2, "ConnStreamClosed, reconnect using different server",
     QVError::SERVER_UNKNOWN_ERROR, true},
    {protocol::ConnStreamClosed, "ConnStreamClosed, reconnect using different server",
     QVError::SERVER_UNKNOWN_ERROR, true},
    {protocol::ConnRefused, "dns error, reconnect using different server",
     QVError::SERVER_NOT_REACHABLE, true},
    {protocol::ConnHostNotFound, "dns error, reconnect using different server",
     QVError::SERVER_NOT_REACHABLE, true},
    {protocol::ConnTimeout, "dns error, reconnect using different server",
     QVError::SERVER_NOT_REACHABLE, true},
    {protocol::ConnReserved8, "ConnAuthenticationFailed", QVError::USERNAME_OR_PASSWORD_WRONG,
     false},
    {protocol::ConnAuthenticationFailed, "ConnAuthenticationFailed",
     QVError::USERNAME_OR_PASSWORD_WRONG, false},
    {protocol::ConnUserRemoved, "ConnUserRemoved", QVError::USER_REMOVED_FROM_SERVER, false},
    {protocol::ConnUserLoginAnotherDevice, "ConnUserLoginAnotherDevice",
     QVError::USER_LOGGED_INTO_ANOTHER_DEVICE, false},
    {protocol::ConnUserBindAnotherDevice, "ConnUserBindAnotherDevice",
     QVError::USER_LOGIN_ANOTHER_DEVICE, false},
    {protocol::ConnUserForbidden, "ConnUserForbidden", QVError::SERVING_DISABLED, false},
    {protocol::ConnUserLoginTooManyDevices, "ConnUserLoginTooManyDevices",
     QVError::USER_LOGIN_TOO_MANY_DEVICES, false},
    {protocol::ConnUserPasswordChanged, "ConnUserPasswordChanged",
     QVError::USER_PASSWORD_CHANGED, false},
    {protocol::ConnUserKickedByOtherDevice, "ConnUserKickedByOtherDevice",
     QVError::USER_KICKED_BY_OTHER_DEVICE, false},
    {protocol::ConnTransferEncryptionFailure, "ConnTransferEncryptionFailure",
     QVError::SERVER_DECRYPTION_FAILED, false},
};

// Writes the reason's line and returns its meaning.
DisconnectMapping mapDisconnect(protocol::ConnectionError reason) {
  for (const DisconnectMapping& mapping : kDisconnectMappings) {
    if (mapping.reason != reason) continue;
    mainLog()->getErrorLogStream() << mapping.line;
    return mapping;
  }
  mainLog()->getErrorLogStream() << "disconnecte reason: " << static_cast<int>(reason);
  return {reason, nullptr, QVError::SERVER_NOT_REACHABLE, false};
}

// The codes after which the session may not go on.
bool endsSession(int code) {
  switch (code) {
    case QVError::USER_LOGGED_INTO_ANOTHER_DEVICE:
    case QVError::USER_REMOVED_FROM_SERVER:
    case QVError::USER_LOGIN_ANOTHER_DEVICE:
    case QVError::USER_LOGIN_TOO_MANY_DEVICES:
    case QVError::USER_PASSWORD_CHANGED:
    case QVError::USER_KICKED_BY_OTHER_DEVICE:
    case QVError::SERVING_DISABLED:
      return true;
    default:
      return false;
  }
}

bool refusesUser(int code) {
  return code == QVError::USERNAME_OR_PASSWORD_WRONG || code == QVError::USER_DOES_NOT_EXIST;
}

// A private deployment stops retrying once this many delays past the first were computed.
constexpr int kPrivateRetryLimit = 20;
constexpr int kPrivateFirstDelayMs = 1000;
// Server-list downloads that connect failures may cause per login.
constexpr int kMaxDnsRefetches = 2;

// A redirect's entry that a connect can use.
bool isUsableServer(const std::string& host, int port) {
  return !host.empty() && port >= 1 && port <= 65535;
}

}  // namespace

// --- The disconnect ---

void QVSessionManager::onDisconnect(protocol::ConnectionError reason) {
  mainLog()->getLogStream() << "QVSessionManager::onDisConnect(): " << static_cast<int>(reason);
  ++mDisconnectsHeard;
  mRedirected = false;
  stopReceive();
  setConnectState(0);
  const DisconnectMapping mapping = mapDisconnect(reason);
  const int code = mapping.code;
  mLoginTracker->cancel(loginUser(), code);
  if (loginState() != 2) return;

  if (code != QVError::USERNAME_OR_PASSWORD_WRONG) notifyStateChange(mapping.code);
  if (endsSession(code)) {
    logout();
    return;
  }
  const bool retried = code == QVError::SERVER_UNKNOWN_ERROR || code == QVError::SERVER_NOT_REACHABLE;
  if (retried && isPrivateDeployment() && mReconnectCount >= kPrivateRetryLimit) {
    mainLog()->getErrorLogStream() << " exceed max attempt numbers, stop retry";
    return;
  }
  if (isServerListEnabled() &&
      (reason == protocol::ConnHostNotFound || reason == protocol::ConnTimeout)) {
    mainLog()->getErrorLogStream() << "ConnTimeout or host not found, fetch dns again";
    refetchServerList();
  }
  scheduleReconnect(mapping.newServer, code == QVError::USERNAME_OR_PASSWORD_WRONG);
}

void QVSessionManager::refetchServerList() {
  int count = mDnsRefetchCount;
  while (count < kMaxDnsRefetches &&
         !mDnsRefetchCount.compare_exchange_weak(count, count + 1)) {
  }
  if (count >= kMaxDnsRefetches) return;
  if (const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager()) {
    dns->getDnsListFromServer();
  }
}

void QVSessionManager::endSession(int code) {
  notifyStateChange(static_cast<QVError::QVErrorCode>(code));
  logout();
}

// --- The schedule ---

void QVSessionManager::scheduleReconnect(bool updateServer, bool updateToken) {
  planReconnect(updateServer, updateToken, mPlan);
}

void QVSessionManager::planReconnect(bool updateServer, bool updateToken, uint64_t plan) {
  mainLog()->getDebugLogStream() << "QVSessionManager::scheduleReconnect() updateServer: "
                                 << updateServer << " updateToken: " << updateToken;
  if (mNetworkType == 0) {
    mainLog()->getLogStream() << "QVSessionManager::scheduleReconnect() no network, break";
    return;
  }
  if (loginState() == 0) {
    mainLog()->getLogStream() << "QVSessionManager::scheduleReconnect() already logout, break";
    return;
  }
  if (updateServer) {
    const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
    QVDNSManager::Host host;
    const int code = dns ? dns->getNextAvailableHost(QVDNSManager::MSYNC_IM, host, true)->mErrorCode
                         : static_cast<int>(QVError::SERVER_CONFIGS_UNAVAILABLE);
    // The host lookup may have downloaded for long: a logout or a new plan meanwhile wins.
    if (!isPlanCurrent(plan)) return;
    if (code == QVError::SERVING_DISABLED) {
      mainLog()->getErrorLogStream() << "QVSessionManager::scheduleReconnect: Serving is disabled";
      endSession(code);
      return;
    }
    if (code != QVError::NO_ERROR) {
      mainLog()->getErrorLogStream() << "getNextAvailableHost get empty host, try later";
      planStep([this, updateServer, updateToken](uint64_t next) {
                 planReconnect(updateServer, updateToken, next);
               },
               -1, plan);
      return;
    }
    const std::string address = host.getAddress();
    const int port = host.getPort();
    mainLog()->getDebugLogStream() << "setServer: " << address;
    onConnectionThread([this, address, port] { mChatClient->setServer(address, port); });
  } else if (updateToken) {
    const int code = refreshToken();
    if (!isPlanCurrent(plan)) return;
    if (refusesUser(code)) {
      mainLog()->getErrorLogStream() << "Fetch token failed, force logout: " << code;
      endSession(code);
      return;
    }
    if (code == QVError::NO_ERROR) {
      updateToken = false;
    } else {
      mainLog()->getErrorLogStream() << "Fetch token failed, will retry later: " << code;
    }
  }
  planStep([this, updateToken](uint64_t next) { reconnectStep(updateToken, next); }, -1, plan);
}

void QVSessionManager::doReconnect(bool updateToken) { reconnectStep(updateToken, mPlan); }

void QVSessionManager::reconnectStep(bool updateToken, uint64_t plan) {
  mainLog()->getDebugLogStream() << "QVSessionManager::doReconnect()";
  if (updateToken) {
    const int code = refreshToken();
    if (!isPlanCurrent(plan)) return;
    if (refusesUser(code)) {
      mainLog()->getErrorLogStream() << "Fetch token failed, force logout: " << code;
      endSession(code);
      return;
    }
    if (code != QVError::NO_ERROR) {
      mainLog()->getErrorLogStream() << "Fetch token failed, will retry later: " << code;
      planReconnect(false, true, plan);
      return;
    }
  }
  onConnectionThread([this, plan] { connectPlanned(plan); });
}

// The token just fetched goes to the chat client too: the credential it holds may be the one
// the server refused.
int QVSessionManager::refreshToken() {
  const std::string user = mConfigManager->userName();
  const std::string password = mConfigManager->password();
  // A token login keeps no password: the refused token cannot be replaced, and retrying
  // with it would go on for ever. That is a refusal of the login.
  if (password.empty()) {
    mainLog()->getErrorLogStream() << "Fetch token: no password to fetch a token with";
    return QVError::USERNAME_OR_PASSWORD_WRONG;
  }
  const int code = mConfigManager->fetchToken(user, password);
  if (code != QVError::NO_ERROR) return code;
  mainLog()->getDebugLogStream() << "Fetch token successed";
  const protocol::JID jid(user, mConfigManager->appKey(), mConfigManager->chatDomain(),
                          mConfigManager->clientResource());
  const std::string credential = kTokenPrefix + mConfigManager->token(false);
  onConnectionThread([this, jid, credential] { mChatClient->setJid(jid, credential); });
  return code;
}

void QVSessionManager::delayReconnect(const std::function<void(QVTimer::Result)>& callback,
                                      int delayMs) {
  planStep([callback](uint64_t) {
             if (callback) callback(QVTimer::TIMEOUT);
           },
           delayMs, mPlan);
}

bool QVSessionManager::planStep(PlannedStep step, int delayMs, uint64_t plan) {
  mainLog()->getDebugLogStream() << "QVSessionManager::delayReconnect()";
  std::lock_guard<std::mutex> lock(mScheduleLock);
  if (!isPlanCurrent(plan)) {
    mainLog()->getDebugLogStream() << "QVSessionManager::delayReconnect(): the schedule moved on";
    return false;
  }
  if (connectState() != 0) doDisconnect(true);
  const int delay = delayMs >= 1 ? delayMs : getDelayedTime();
  const int wait = mSettings.plannedWait ? std::max(1, mSettings.plannedWait(delay)) : delay;
  const uint64_t next = ++mPlan;
  // Runs on the timer's thread and takes no lock: a cancel under the schedule lock that
  // waits for it always finishes.
  QVTimer::Callback fire = [this, next, step](QVTimer::Result result) {
    if (result == QVTimer::CANCELLED) return;
    mainLog()->getDebugLogStream() << "QVSessionManager::delayReconnect(): the planned step is due";
    onConnectionThread([this, next, step] {
      if (isPlanCurrent(next)) step(next);
    });
  };
  if (mReconnectTimer == nullptr) {
    mReconnectTimer = new QVTimer(wait, std::move(fire), false);
  } else {
    mReconnectTimer->start(wait, std::move(fire), false);
  }
  return true;
}

void QVSessionManager::cancelReconnectschedule() {
  std::lock_guard<std::mutex> lock(mScheduleLock);
  ++mPlan;
  if (mReconnectTimer) mReconnectTimer->cancel();
}

int QVSessionManager::getDelayedTime() {
  const int count = ++mReconnectCount;
  if (count == 0 && isPrivateDeployment()) {
    mainLog()->getDebugLogStream() << "getDelayedTime(): "
                                   << "reconnect right now for private deploy for the first time";
    return kPrivateFirstDelayMs;
  }
  // 5 to 9 s for the first four, 20 to 39 s for the next five, then 60 to 119 s.
  int base = 60;
  if (count < 4) {
    base = 5;
  } else if (count < 9) {
    base = 20;
  }
  const int drawn = mSettings.random ? mSettings.random(base) : QVUtil::getRandom(base);
  const int delay = (drawn + base) * 1000;
  mainLog()->getDebugLogStream() << "getDelayedTime(): " << delay / 1000;
  return delay;
}

// --- Deployment and serving ---

bool QVSessionManager::isServerListEnabled() const {
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  return configs && configs->privateConfigs()->enableDns();
}

bool QVSessionManager::isPrivateDeployment() const {
  if (!isServerListEnabled()) return true;
  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  return dns && dns->isCustomDns();
}

bool QVSessionManager::isShortConnectIdle() {
  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  if (!dns) return false;
  const QVDNSManager::QVServingConfig& serving = dns->getServingConfig();
  return serving.servingType() == QVDNSManager::QVServingConfig::DELAYED &&
         mChatClient->hasFreeForSeconds(serving.idleSeconds());
}

// --- Explicit operations ---

void QVSessionManager::disconnect() {
  mainLog()->getWarningLogStream() << "QVSessionManager::disconnect()";
  if (connectState() != 0) doDisconnect(true);
}

void QVSessionManager::doDisconnect(bool async) {
  auto task = [this] {
    stopReceive();
    setConnectState(0);
  };
  if (async) {
    onConnectionThread(task);
  } else {
    task();
  }
}

void QVSessionManager::reconnect() {
  mainLog()->getWarningLogStream() << "QVSessionManager::reconnect()";
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  if (loginState() != 2) return;
  cancelReconnectschedule();
  if (connectState() != 0) doDisconnect(true);
  doConnect(true);
}

void QVSessionManager::reconnect(const QVDNSManager::Host& host) {
  mainLog()->getWarningLogStream() << "QVSessionManager::reconnect(const QVDNSManager::QVHost&)";
  const std::string address = host.getAddress();
  // A connect without a server fails without telling anybody.
  if (address.empty()) {
    mainLog()->getWarningLogStream() << "QVSessionManager::reconnect: no server, ignored";
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  if (loginState() != 2) return;
  const int port = host.getPort();
  mainLog()->getDebugLogStream() << "setServer: " << address;
  onConnectionThread([this, address, port] { mChatClient->setServer(address, port); });
  reconnect();
}

// Runs on the connection thread, also while a manual login holds the login lock for its
// whole wait: the move to the new server is queued there without that lock, and the new
// connect's answer ends the login's wait.
void QVSessionManager::onRedirect(std::string const& host, int port) {
  mainLog()->getLogStream() << "QVSessionManager::onRedirect to host: " << host
                            << " port: " << port;
  if (!isUsableServer(host, port)) {
    mainLog()->getWarningLogStream() << "QVSessionManager::onRedirect: no usable server, ignored";
    return;
  }
  if (loginState() == 0) return;
  cancelReconnectschedule();
  onConnectionThread([this, host, port] { mChatClient->setServer(host, port); });
  // Servers that send each other the session would otherwise have it reconnect without
  // pause for as long as they do.
  if (mRedirected.exchange(true)) {
    planRedirectedConnect();
    return;
  }
  doDisconnect(true);
  doConnect(true);
}

void QVSessionManager::planRedirectedConnect() {
  mainLog()->getLogStream() << "QVSessionManager::onRedirect: redirected again, reconnect later";
  planStep([this](uint64_t plan) { connectPlanned(plan, true); }, -1, mPlan);
}

bool QVSessionManager::needsReconnect(uint64_t abandoned) const {
  if (loginState() != 2) return false;
  if (mQueuedConnects > 0 || connectState() == 1) {
    mainLog()->getDebugLogStream() << "a connect is under way: waiting for it";
    return false;
  }
  return connectState() != 2 || mConnectionNumber == abandoned;
}

// The caller took the results' number before: a connect found under way here that ends
// before its wait begins is still seen by that wait.
void QVSessionManager::shareReconnect(uint64_t abandoned) {
  // Looked at before the lock: a login holds it for its whole wait (an automatic one while
  // its connect is under way), and a request that would share that connect anyway must not
  // wait for the lock first.
  if (!needsReconnect(abandoned)) return;
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  if (needsReconnect(abandoned)) reconnect();
}

void QVSessionManager::disableServing() {
  mainLog()->getWarningLogStream() << "QVSessionManager::disableServing";
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  if (loginState() != 2) return;
  cancelReconnectschedule();
  notifyStateChange(QVError::SERVING_DISABLED);
  onConnectionThread([this] { logout(); });
}

void QVSessionManager::delayConnect(int idleSeconds, int delaySeconds) {
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  delayConnectLocked(idleSeconds, delaySeconds);
}

bool QVSessionManager::delayConnectLocked(int idleSeconds, int delaySeconds) {
  mainLog()->getWarningLogStream() << "QVSessionManager::delayConnect";
  if (loginState() != 2 || !mChatClient->hasFreeForSeconds(idleSeconds)) return false;
  mainLog()->getWarningLogStream() << "::delayConnect:: idle for: " << idleSeconds;
  cancelReconnectschedule();
  // The delay comes from the server list: kept within what the timer takes.
  const long long delayMs =
      std::min<long long>(INT_MAX, std::max<long long>(0, delaySeconds) * 1000LL);
  return planStep([this](uint64_t plan) { connectPlanned(plan); }, static_cast<int>(delayMs),
                  mPlan);
}

void QVSessionManager::storeNetworkType(int type) {
  // Under the schedule lock: a planned connect decides against the type it reads there.
  std::lock_guard<std::mutex> lock(mScheduleLock);
  mNetworkType = type;
}

}  // namespace quorvex
