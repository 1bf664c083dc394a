// Connecting, the receive loop and the keep-alive.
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
  ++mQueuedConnects;
  onConnectionThread([this, isAutoConnect] { connectTask(isAutoConnect); });
}

void QVSessionManager::connectTask(bool isAutoConnect) {
  mainLog()->getDebugLogStream() << "doConnect()";
  mainLog()->getWarningLogStream() << "current connectState: " << connectState();
  cancelReconnectschedule();
  if (connectState() != 0) stopReceive();
  // The state says "under way" before the count of queued connects lets go of this one.
  setConnectState(1);
  --mQueuedConnects;
  connectAttempt(isAutoConnect);
}

void QVSessionManager::connectPlanned(uint64_t plan, bool whileLoggingIn) {
  mainLog()->getDebugLogStream() << "doConnect()";
  mainLog()->getWarningLogStream() << "current connectState: " << connectState();
  {
    // Decided under the schedule lock: a logout or network loss that cancels the schedule
    // either comes first (and nothing connects) or finds the connect under way (state 1)
    // and closes it with the disconnect it queues next.
    std::lock_guard<std::mutex> lock(mScheduleLock);
    const int login = loginState();
    const bool loginAllows = login == 2 || (whileLoggingIn && login == 1);
    if (!isPlanCurrent(plan) || !loginAllows || mNetworkType == 0) {
      mainLog()->getDebugLogStream() << "planned connect dropped: the schedule moved on";
      return;
    }
    ++mPlan;
    if (mReconnectTimer) mReconnectTimer->cancel();
    if (connectState() != 0) stopReceive();
    setConnectState(1);
  }
  connectAttempt(true);
}

void QVSessionManager::connectAttempt(bool isAutoConnect) {
  const long long start = nowMs();
  mConnectStartTime = start;
  const uint64_t generation = ++mReceiveGeneration;
  const uint64_t disconnectsBefore = mDisconnectsHeard;

  const bool connected = mChatClient->connect(
      false, isAutoConnect ? mSettings.connectTimeoutSeconds : mSettings.firstConnectTimeoutSeconds);
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  QVDataReport::get_instance()->reportWithMsynConnEvent(
      static_cast<int>(nowMs() - start), static_cast<short>(connected ? 200 : -1),
      connected ? "" : "conn_im_fail", configs ? configs->deviceUuid() : std::string());
  mainLog()->getDebugLogStream() << "Calling connect result: " << connected;
  if (!connected) {
    // A connect that nobody was told of (no server to connect to) would leave the state 1
    // with nothing to end it: it fails as a refused one does.
    if (mDisconnectsHeard == disconnectsBefore) {
      mainLog()->getErrorLogStream() << "connect failed without a disconnect, handled as refused";
      onDisconnect(protocol::ConnRefused);
    }
    return;
  }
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
  ++mReceiveSteps;
  // Without a connection every further step would return at once, for ever. What closed
  // the connection decides what follows: its disconnect, or the redirect that stopped it.
  if (mChatClient->recv(static_cast<int>(mSettings.receiveStep.count())) ==
      protocol::ConnNoConnection) {
    mainLog()->getDebugLogStream() << "startReceive: no connection, the receive loop ends";
    return;
  }
  if (watchdogFired()) return;
  if (handOverIdleConnection()) return;
  queueReceiveStep(generation);
}

// Idle counts only once the login answer has come (state 2): before it the chat client has
// no interaction of this connection yet, and the watchdog bounds the wait.
bool QVSessionManager::handOverIdleConnection() {
  if (connectState() != 2 || loginState() != 2 || !isShortConnectIdle()) return false;
  const std::shared_ptr<QVDNSManager> dns = mConfigManager->getDnsManager();
  if (!dns) return false;
  // A login or logout holding the lock is left alone; the next step looks again.
  std::unique_lock<std::recursive_mutex> lock(mLoginMutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  const QVDNSManager::QVServingConfig& serving = dns->getServingConfig();
  return delayConnectLocked(serving.idleSeconds(), serving.delaySeconds());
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
  // The state goes first: the woken login reads it as soon as it returns.
  setConnectState(0);
  mLoginTracker->cancel(loginUser(), QVError::SERVER_NOT_REACHABLE);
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
  const long bound = static_cast<long>(waitBoundMs(timeoutMs));
  if (mPingTracker->wait(kPingKey, bound) == QVSemaphoreTracker::NOTIFIED) return true;
  mainLog()->getErrorLogStream() << "pong is not received after timeout : " << bound;
  return false;
}

}  // namespace quorvex
