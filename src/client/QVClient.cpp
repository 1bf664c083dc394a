/*
 * Forwards operations to a chat client and runs the heartbeat that pings the server while the
 * connection is up. Construction has two steps: create() builds the chat client, then registers
 * this object as its connection listener, and from then on connection events start and cancel the
 * timer. Each tick goes back through the chat client as a ping. Teardown runs the other way:
 * listener, timer, chat client, and last the logs if no other client is left.
 */
#include "QVClient.h"

#include <utility>

#include "QVChatClient.h"
#include "QVChatManager.h"
#include "QVChatroomManager.h"
#include "QVContactManager.h"
#include "QVGroupManager.h"
#include "QVLog.h"
#include "QVTimer.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

}  // namespace

std::atomic<int> QVClient::sLiveClients{0};

std::unique_ptr<QVClient> QVClient::create(std::shared_ptr<QVChatConfigs> configs) {
  return create(std::move(configs), QVClientSettings());
}

std::unique_ptr<QVClient> QVClient::create(std::shared_ptr<QVChatConfigs> configs,
                                           QVClientSettings settings) {
  // The interval is read here, before settings is moved from on the next line. If a later step
  // throws, the unique_ptr runs the destructor, which copes with a null chat client and takes the
  // count back down.
  std::unique_ptr<QVClient> client(new QVClient(settings.heartbeatInterval));
  client->mChatClient = QVChatClient::create(std::move(configs), std::move(settings));
  client->mChatClient->addConnectionListener(client.get());
  return client;
}

QVClient::QVClient(std::chrono::milliseconds heartbeatInterval)
    : mHeartbeatInterval(heartbeatInterval) {
  ++sLiveClients;
}

QVClient::~QVClient() {
  // Once the session has let go of this listener no onConnect runs or begins, so the timer
  // below is touched by this thread alone.
  if (mChatClient) mChatClient->removeConnectionListener(this);
  if (mHeartbeatTimer) {
    stopHeartBeat();
    // Waits for a tick under way, which still finds the chat client.
    mHeartbeatTimer.reset();
  }
  mChatClient.reset();
  // The decrement and the test are one atomic step, so when two clients go at once, 2 to 1 to 0,
  // exactly one of them sees zero. It comes last because stopHeartBeat() above still writes to the
  // log.
  if (--sLiveClients == 0) QVLog::destroy();
}

int QVClient::liveClientCount() { return sLiveClients; }

// --- Heartbeat ---

void QVClient::onConnect() { startHeartBeat(); }

void QVClient::onDisconnect(std::shared_ptr<QVError> /*error*/) { stopHeartBeat(); }

// A pong is only logged: neither its arrival nor its absence changes the heartbeat.
void QVClient::onPong() { mainLog()->getDebugLogStream() << "getPong from server"; }

void QVClient::startHeartBeat() {
  mainLog()->getDebugLogStream() << "QVClient::startHeartBeat()";
  // The tick holds a bare this, which is valid because the destructor destroys the timer before
  // the chat client. The callback can also be called with CANCELLED, and returning then keeps a
  // stopped heartbeat from sending one more ping.
  QVTimer::Callback tick = [this](QVTimer::Result result) {
    if (result == QVTimer::CANCELLED) return;
    mainLog()->getLogStream() << "send ping------->";
    mChatClient->sendPing();
  };
  // The timer takes its interval as an int, so the setting has to fit one; with 32 bits that is
  // about 24 days in milliseconds.
  const int intervalMs = static_cast<int>(mHeartbeatInterval.count());
  // The first connection creates the timer, and later ones restart the same object with a new
  // tick. Only one branch runs, so tick is moved once.
  if (!mHeartbeatTimer) {
    mHeartbeatTimer = std::make_unique<QVTimer>(intervalMs, std::move(tick), true);
  } else {
    mHeartbeatTimer->start(intervalMs, std::move(tick), true);
  }
}

void QVClient::stopHeartBeat() {
  mainLog()->getDebugLogStream() << "QVClient::stopHeartBeat()";
  // Cancelling keeps the timer object for the next onConnect. It is still null when a disconnect
  // arrives before any connection was made.
  if (mHeartbeatTimer) mHeartbeatTimer->cancel();
}

// --- Forwarding ---

void QVClient::onNetworkChanged(QVNetworkListener::QVNetworkType type, bool forceReconnect) {
  mChatClient->onNetworkChanged(type, forceReconnect);
}

std::shared_ptr<QVError> QVClient::createAccount(const std::string& user,
                                                 const std::string& password) {
  return mChatClient->createAccount(user, password);
}

std::shared_ptr<QVError> QVClient::login(const std::string& user, const std::string& password) {
  return mChatClient->login(user, password);
}

std::shared_ptr<QVError> QVClient::loginWithToken(const std::string& user,
                                                  const std::string& token) {
  return mChatClient->loginWithToken(user, token);
}

void QVClient::logout() { mChatClient->logout(); }

QVLoginInfo& QVClient::getLoginInfo() { return mChatClient->getLoginInfo(); }

std::shared_ptr<QVError> QVClient::changeAppkey(const std::string& appKey) {
  return mChatClient->changeAppkey(appKey);
}

void QVClient::addConnectionListener(QVConnectionListener* listener) {
  mChatClient->addConnectionListener(listener);
}

// The client itself has been in this same list since create(); removing it here would cut the
// heartbeat off from connection events.
void QVClient::removeConnectionListener(QVConnectionListener* listener) {
  mChatClient->removeConnectionListener(listener);
}

std::shared_ptr<QVChatConfigs> QVClient::getChatConfigs() { return mChatClient->getChatConfigs(); }

// The pointer is borrowed: it must not be deleted, nor used once this client is gone.
QVChatManagerInterface* QVClient::getChatManager() { return mChatClient->getChatManager(); }

QVGroupManagerInterface* QVClient::getGroupManager() { return mChatClient->getGroupManager(); }

QVChatroomManagerInterface* QVClient::getChatroomManager() {
  return mChatClient->getChatroomManager();
}

QVContactManagerInterface* QVClient::getContactManager() {
  return mChatClient->getContactManager();
}

void QVClient::addMultiDevicesListener(QVMultiDevicesListener* listener) {
  mChatClient->addMultiDevicesListener(listener);
}

void QVClient::removeMultiDevicesListener(QVMultiDevicesListener* listener) {
  mChatClient->removeMultiDevicesListener(listener);
}

void QVClient::clearAllMultiDevicesListeners() { mChatClient->clearAllMultiDevicesListeners(); }

std::vector<std::shared_ptr<QVDeviceInfo>> QVClient::getLoggedInDevicesFromServer(
    const std::string& user, const std::string& password, QVError& error) {
  return mChatClient->getLoggedInDevicesFromServer(user, password, error);
}

void QVClient::kickDevice(const std::string& user, const std::string& password,
                          const std::string& resource, QVError& error) {
  mChatClient->kickDevice(user, password, resource, error);
}

void QVClient::kickAllDevices(const std::string& user, const std::string& password,
                              QVError& error) {
  mChatClient->kickAllDevices(user, password, error);
}

void QVClient::reconnect() { mChatClient->reconnect(); }

// The timer is not touched here; the heartbeat stops when onDisconnect arrives.
void QVClient::disconnect() { mChatClient->disconnect(); }

}  // namespace quorvex
