// Construction and destruction of the session, its states, its listeners and the
// notifications of state changes. Login and logout are in QVSessionManagerLogin.cpp,
// connecting and the receive loop in QVSessionManagerConnect.cpp.
#include "QVSessionManager.h"

#include <future>
#include <utility>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVLog.h"
#include "QVNetCallback.h"
#include "QVTaskQueueThread.h"
#include "QVTimer.h"

namespace quorvex {

namespace {

// The session's own lines go to log instance 0; notifyStateChange also writes its onConnected and
// onDisconnect lines to instance 1.
QVLog* mainLog() { return QVLog::getInstance(0); }

// The protocol layer's lines from every area.
constexpr int kAllLogAreas = 0xffffff;

}  // namespace

QVSessionManager::QVSessionManager(std::shared_ptr<QVConfigManager> configManager)
    : QVSessionManager(std::move(configManager), Settings()) {}

// mSettings is const, so it has to be filled here; construct then reads both members and must run
// after them.
QVSessionManager::QVSessionManager(std::shared_ptr<QVConfigManager> configManager,
                                   Settings settings)
    : mSettings(std::move(settings)), mConfigManager(std::move(configManager)) {
  construct();
}

// Builds the threads, the chat client and the wait objects, and registers this object with the
// client last. Without a client configuration the provisioning is skipped and the protocol log is
// registered at level 0.
void QVSessionManager::construct() {
  mConnectionTaskQueue = QVTaskQueue::create(1, "ConnectionTaskQueue");
  mCallbackThread = std::make_shared<QVTaskQueue::QVTaskQueueThread>("CallbackTaskQueue");
  mChatClient = mSettings.connectionMaker
                    ? std::make_unique<protocol::ChatClient>(mSettings.connectionMaker)
                    : std::make_unique<protocol::ChatClient>();

  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  if (configs) {
    mChatClient->setDeviceID(configs->getDeviceID());
    protocol::Provision* provision = mChatClient->provision();
    provision->setOsType(static_cast<protocol::Provision::OsType>(configs->getOs()));
    provision->setVersion(mConfigManager->sdkVersion());
    // The optional texts are set only when present, so an empty one leaves the provision's own
    // value in place.
    const std::string uuid = configs->deviceUuid();
    if (!uuid.empty()) provision->setDeviceUuid(uuid);
    const std::string deviceName = configs->getDeviceName();
    if (!deviceName.empty()) provision->setDeviceName(deviceName);
    const std::string appId = configs->getAppId();
    if (!appId.empty()) provision->setAppId(appId);
  }

  mLoginTracker = std::make_shared<QVSemaphoreTracker>();
  mPingTracker = std::make_shared<QVSemaphoreTracker>();
  mConnectSemaphore = std::make_shared<QVSemaphoreTracker::QVSemaphore>();
  mConnectResults = std::make_shared<ConnectResults>();
  mIsReceiving = false;
  // Until the host application reports a network, the session assumes there is one.
  mNetworkType = QVNetworkListener::CABLE;

  const int level = configs ? static_cast<int>(configs->getLogLevel()) : 0;
  mChatClient->logInstance()->registerLogHandler(static_cast<protocol::LogLevel>(level),
                                                 kAllLogAreas, this);
  // From here on the client can call onConnect and onPong, which use the trackers and the callback
  // thread, so these have to exist already.
  mChatClient->registerConnectionListener(this);
}

QVSessionManager::~QVSessionManager() {
  // Waiters first: a connection task that waits for the connection would otherwise hold up
  // the queue's stop until its bound.
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    mClosing = true;
  }
  // Set before the result is given, so that a waiter woken by that result already finds it true.
  mConnectResults->closed = true;
  notifyConnectResult(LOGGED_OUT);
  mIsReceiving = false;
  // A receive step still queued under the old number ends instead of reading.
  ++mReceiveGeneration;
  mConnectionTaskQueue.reset();
  // The connection thread is gone by now, so no onConnect or onPong call from it can be under way
  // while the listener is taken out.
  mChatClient->removeConnectionListener(this);
  mChatClient->logInstance()->removeLogHandler(this);
  mLoginTracker->removeAll();
  mPingTracker->removeAll();
  mConnectSemaphore->cancel(-1);
  {
    // The timer's callback takes no lock of ours, so its thread ends while this is held.
    std::lock_guard<std::mutex> lock(mScheduleLock);
    // A planned step that carries the old number is no longer current. The timer pointer may still
    // be null here, which delete accepts.
    ++mPlan;
    delete mReconnectTimer;
    mReconnectTimer = nullptr;
  }
  // The callback thread goes before the listener set and the configuration it uses.
  mCallbackThread.reset();
}

// Readings mean something only against each other: an attempt begun at 70000 is 10000 ms old at
// 80000, which is the default connectWatchdog.
long long QVSessionManager::nowMs() const {
  if (mSettings.clock) return mSettings.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void QVSessionManager::onInit() {}

// Leaves the login state, both threads and the listeners as they are; those end with the
// destructor.
void QVSessionManager::onDestroy() {
  mIsReceiving = false;
  cancelReconnectschedule();
}

// --- Listeners and threads ---

void QVSessionManager::addConnectionListener(QVConnectionListener* listener) {
  mainLog()->getDebugLogStream() << "addConnectionListener";
  // Every notice calls each listener: a null one would bring the callback thread down.
  if (listener == nullptr) {
    mainLog()->getErrorLogStream() << "addConnectionListener: no listener, refused";
    return;
  }
  mConnectionListeners.insert(listener);
}

// A notice walks the set under the lock that the erase needs, so a listener must stay alive until
// this returns.
void QVSessionManager::removeConnectionListener(QVConnectionListener* listener) {
  mainLog()->getDebugLogStream() << "removeConnectionListener";
  mConnectionListeners.erase(listener);
}

std::shared_ptr<QVTaskQueue::QVTaskQueueThread> QVSessionManager::getCallbackThread() const {
  return mCallbackThread;
}

// A dropped task may be the marker of awaitConnectionNotice; its promise then breaks and that wait
// ends early.
void QVSessionManager::clearTasksBeforeDestroy() {
  mCallbackThread->clearTask();
  mConnectionTaskQueue->clearTask();
}

// Only posts: the waiters' result and the listener calls follow later on the callback thread,
// waiters first. Code and connection number are copied into the task.
void QVSessionManager::notifyStateChange(QVError::QVErrorCode code) {
  // Taken now: a connect notice that onConnect posts under the connection state's lock names
  // its own connection, however late the callback thread gets to it.
  const uint64_t connection = mConnectionNumber;
  mCallbackThread->executeTask([this, code, connection] {
    mainLog()->getErrorLogStream() << "notify state change to connection listener";
    synchronize(mConnectionListeners, [&] {
      // Read when the task runs, not when it was posted: if the user logs out in between, the
      // connect notice is dropped before waiters or listeners hear of it. A disconnect notice is
      // delivered whatever the login state.
      const int login = loginState();
      if (code == QVError::NO_ERROR) {
        if (login == 0) return;
        // Stored before anyone is told, so that noticedConnection() gives this notice's number
        // inside a listener's onConnect.
        mNoticedConnection = connection;
        notifyConnectResult(CONNECTED);
        const std::string resource = mAssignedResource.get();
        // Written before the listeners run, so an onConnect that reads the configuration finds the
        // resource of this connection.
        mConfigManager->setDeviceResource(resource.empty() ? DEFAULT_CLIENT_RESOURCE : resource);
        QVLog::getInstance(1)->getMsgLogStream() << "onConnected";
        // The calls run one after another with the set locked; a slow listener holds up the others
        // and every later notice.
        for (QVConnectionListener* listener : mConnectionListeners) listener->onConnect();
        return;
      }
      mNoticedConnection = connection;
      notifyConnectResult(CONNECT_FAILED);
      QVLog::getInstance(1)->getMsgLogStream() << "onDisconnect: error: " << code;
      for (QVConnectionListener* listener : mConnectionListeners) {
        // Each listener gets an error object of its own, so a change made by one is not seen by
        // the next.
        listener->onDisconnect(std::make_shared<QVError>(code, ""));
      }
    });
  });
}

// Posts an empty marker task and waits for it: the callback thread runs tasks in posting order, so
// once the marker has run, everything posted earlier has too.
void QVSessionManager::awaitConnectionNotice() {
  // Here the marker could not run before the current task ends, and the wait would last its full
  // bound, 60000 ms by default.
  if (mCallbackThread->isCurrentThread()) return;
  // Shared with the task, which may still run after this wait has timed out and returned.
  auto passed = std::make_shared<std::promise<void>>();
  std::future<void> done = passed->get_future();
  // A task dropped unrun (the session going away) breaks the promise: the wait ends too.
  mCallbackThread->executeTask([passed] { passed->set_value(); });
  // A time-out is only logged; the caller is not told that the notice may still be outstanding.
  if (done.wait_for(mSettings.unlimitedConnectWait) != std::future_status::ready) {
    mainLog()->getErrorLogStream() << "awaitConnectionNotice: the callback thread is still busy";
  }
}

// --- States ---

int QVSessionManager::connectState() const {
  std::lock_guard<std::recursive_mutex> lock(mConnectStateMutex);
  return mConnectState;
}

int QVSessionManager::loginState() const {
  std::lock_guard<std::recursive_mutex> lock(mLoginStateMutex);
  return mLoginState;
}

// onConnect already holds this mutex when it calls here, which is why it is recursive.
void QVSessionManager::setConnectState(int state) {
  std::lock_guard<std::recursive_mutex> lock(mConnectStateMutex);
  mConnectState = state;
}

void QVSessionManager::setLoginState(int state) {
  std::lock_guard<std::recursive_mutex> lock(mLoginStateMutex);
  mLoginState = state;
}

// An enabled network callback takes precedence over the stored type, which counts only when the
// configuration or the callback is absent, or the callback is disabled.
int QVSessionManager::networkType() const {
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  const std::shared_ptr<QVNetCallback> callback = configs ? configs->getNetCallback() : nullptr;
  if (callback && callback->isEnabled()) return callback->currentNetworkType();
  return mNetworkType;
}

// --- From the chat client ---

void QVSessionManager::onConnect() {
  mainLog()->getDebugLogStream() << "QVSessionManager::onConnect()";
  protocol::Provision* provision = mChatClient->provision();
  // The first connect of a manual login has succeeded; later connects of the session no longer
  // count as manual.
  provision->setIsManualLogin(false);
  // The user logged out while the connect was under way: the connection is closed without a
  // number, state 2, a notice or a wake-up of the login tracker.
  if (loginState() == 0) {
    disconnect();
    return;
  }
  // Copied now because the notice reads it later on another thread.
  mAssignedResource.set(provision->resource());
  mRedirected = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mConnectStateMutex);
    // Counted before the notice is posted, because notifyStateChange reads the number: the first
    // connection moves it from 0 to 1 and its notice names 1. Counted afterwards, the notice would
    // name 0.
    ++mConnectionNumber;
    setConnectState(2);
    notifyStateChange(QVError::NO_ERROR);
  }
  // Woken only now, a login posts its wait for the notice behind the notice itself.
  mLoginTracker->notify(loginUser());
}

void QVSessionManager::onPong() {
  // A thread waiting in sendPing is woken directly, without waiting for the callback thread to
  // reach the listeners.
  mPingTracker->notify(kPingKey);
  mCallbackThread->executeTask([this] {
    synchronize(mConnectionListeners, [&] {
      for (QVConnectionListener* listener : mConnectionListeners) listener->onPong();
    });
  });
}

void QVSessionManager::onTLSConnect(protocol::CertInfo const&) {}

// Sorts the protocol layer's lines into the main log's streams by level; level and area are
// written as plain numbers.
void QVSessionManager::handleLog(protocol::LogLevel level, protocol::LogArea area,
                                 std::string const& text) {
  switch (level) {
    case protocol::LogLevelDebug:
      mainLog()->getDebugLogStream() << "log: level: " << static_cast<int>(level)
                                     << ", area: " << static_cast<int>(area) << ", " << text;
      return;
    case protocol::LogLevelWarning:
      mainLog()->getLogStream() << "log: level: " << static_cast<int>(level)
                                << ", area: " << static_cast<int>(area) << ", " << text;
      return;
    case protocol::LogLevelError:
      mainLog()->getErrorLogStream() << "log: level: " << static_cast<int>(level)
                                     << ", area: " << static_cast<int>(area) << ", " << text;
      return;
  }
}

}  // namespace quorvex
