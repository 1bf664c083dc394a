// Connecting, the receive loop, the keep-alive, and the disconnects and reconnects that
// login and logout use.
#include <utility>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVDNSManager.h"
#include "QVDataReport.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVTimer.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

}  // namespace

// --- Connecting ---

void QVSessionManager::doConnect(bool isAutoConnect) {
  onConnectionThread([this, isAutoConnect] { connectTask(isAutoConnect); });
}

void QVSessionManager::connectTask(bool isAutoConnect) {
  mainLog()->getDebugLogStream() << "doConnect()";
  mainLog()->getWarningLogStream() << "current connectState: " << connectState();
  cancelReconnectschedule();
  if (connectState() != 0) stopReceive();
  setConnectState(1);
  const long long start = nowMs();
  mConnectStartTime = start;
  const uint64_t generation = ++mReceiveGeneration;

  const bool connected = mChatClient->connect(
      false, isAutoConnect ? mSettings.connectTimeoutSeconds : mSettings.firstConnectTimeoutSeconds);
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  QVDataReport::get_instance()->reportWithMsynConnEvent(
      static_cast<int>(nowMs() - start), static_cast<short>(connected ? 200 : -1),
      connected ? "" : "conn_im_fail", configs ? configs->deviceUuid() : std::string());
  mainLog()->getDebugLogStream() << "Calling connect result: " << connected;
  if (!connected) return;
  if (loginState() == 0) {
    mChatClient->disconnect(protocol::ConnClosedByClient);
    setConnectState(0);
    return;
  }
  mainLog()->getDebugLogStream() << "start startReceive()";
  mIsReceiving = true;
  startReceive(generation);
}

// --- The receive loop ---

void QVSessionManager::startReceive(uint64_t generation) {
  if (!mIsReceiving || generation != mReceiveGeneration) return;
  mChatClient->recv(static_cast<int>(mSettings.receiveStep.count()));
  if (watchdogFired()) return;

  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  if (dns && dns->getServingConfig().servingType() == QVDNSManager::QVServingConfig::DELAYED) {
    const int idleSeconds = dns->getServingConfig().idleSeconds();
    if (mChatClient->hasFreeForSeconds(idleSeconds)) {
      delayConnect(idleSeconds, dns->getServingConfig().delaySeconds());
      return;
    }
  }
  queueReceiveStep(generation);
}

void QVSessionManager::queueReceiveStep(uint64_t generation) {
  if (!mIsReceiving || generation != mReceiveGeneration) return;
  onConnectionThread([this, generation] { startReceive(generation); });
}

// A connect whose login answer never came: the TCP connect succeeded, the server is silent.
bool QVSessionManager::watchdogFired() {
  if (connectState() != 1) return false;
  const long long limit = mSettings.connectWatchdog.count();
  if (nowMs() - mConnectStartTime <= limit) return false;
  mainLog()->getErrorLogStream() << "socket connect to server, but has no response more than "
                                 << limit / 1000 << "s";
  if (loginState() == 2) {
    scheduleReconnect(false, false);
    return true;
  }
  stopReceive();
  mLoginTracker->cancel(loginUser(), QVError::SERVER_NOT_REACHABLE);
  setConnectState(0);
  return true;
}

void QVSessionManager::stopReceive() {
  mainLog()->getDebugLogStream() << "stopReceive()";
  mIsReceiving = false;
  mChatClient->disconnect(protocol::ConnClosedByClient);
}

// --- Keep-alive ---

void QVSessionManager::sendPing() {
  if (isConnected()) mChatClient->sendPing();
}

bool QVSessionManager::sendPing(bool waitForPong, long timeoutMs) {
  if (!isConnected()) return false;
  // Registered before the ping leaves, so that a fast answer is not lost.
  const bool registered = waitForPong && mPingTracker->prepare(kPingKey);
  if (!mChatClient->sendPing()) {
    if (registered) mPingTracker->discard(kPingKey);
    mainLog()->getErrorLogStream() << "sendPing: the ping was not written";
    return false;
  }
  if (!waitForPong) return true;
  if (mPingTracker->wait(kPingKey, timeoutMs) == QVSemaphoreTracker::NOTIFIED) return true;
  mainLog()->getErrorLogStream() << "pong is not received after timeout : " << timeoutMs;
  return false;
}

// --- Disconnecting and reconnecting ---

void QVSessionManager::onDisconnect(protocol::ConnectionError reason) {
  mainLog()->getLogStream() << "QVSessionManager::onDisConnect(): " << static_cast<int>(reason);
  stopReceive();
  setConnectState(0);
  // Every reason counts as an unreachable server until the reasons are told apart.
  const int code = QVError::SERVER_NOT_REACHABLE;
  mLoginTracker->cancel(loginUser(), code);
}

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

void QVSessionManager::cancelReconnectschedule() {
  if (mReconnectTimer) mReconnectTimer->cancel();
}

void QVSessionManager::reconnect() {
  mainLog()->getWarningLogStream() << "QVSessionManager::reconnect()";
  std::lock_guard<std::recursive_mutex> lock(mLoginMutex);
  if (loginState() != 2) return;
  cancelReconnectschedule();
  if (connectState() != 0) doDisconnect(true);
  doConnect(true);
}

void QVSessionManager::scheduleReconnect(bool, bool) {}

void QVSessionManager::delayConnect(int, int) {}

void QVSessionManager::onRedirect(std::string const&, int) {}

}  // namespace quorvex
