/*
 * Gives callers a client object that holds nothing but a pointer to the QVChatClientImpl doing the
 * work. A constructor only builds that implementation; init then creates the managers, and the
 * create functions run both steps in order. Calls after that pass straight through, and results
 * come back as the implementation gives them. The log callbacks are the exception: they go to the
 * main log, not through the implementation. Destroying the handle runs the implementation's whole
 * teardown.
 */
#include "QVChatClient.h"

#include <utility>

#include "QVChatClientImpl.h"
#include "QVLog.h"

namespace quorvex {

std::unique_ptr<QVChatClient> QVChatClient::create(std::shared_ptr<QVChatConfigs> configs) {
  return create(std::move(configs), QVClientSettings());
}

std::unique_ptr<QVChatClient> QVChatClient::create(std::shared_ptr<QVChatConfigs> configs,
                                                   QVClientSettings settings) {
  // If init throws, the local owner destroys the half-started client, so a caller gets either a
  // started handle or the exception. The configuration must not be null, since init reads its work
  // path at once.
  auto client = std::make_unique<QVChatClient>(std::move(settings));
  client->init(std::move(configs));
  return client;
}

QVChatClient::QVChatClient() : QVChatClient(QVClientSettings()) {}

// Makes the implementation but no managers: until init has run, the manager getters and
// getChatConfigs return null.
QVChatClient::QVChatClient(QVClientSettings settings)
    : mImpl(std::make_unique<QVChatClientImpl>(std::move(settings))) {}

// Defaulted here and not in the header, because unique_ptr needs the complete QVChatClientImpl to
// delete it and the header only declares that class.
QVChatClient::~QVChatClient() = default;

void QVChatClient::init(std::shared_ptr<QVChatConfigs> configs) { mImpl->init(std::move(configs)); }

// --- Accounts, login and logout ---

std::shared_ptr<QVError> QVChatClient::createAccount(const std::string& user,
                                                     const std::string& password) {
  return mImpl->createAccount(user, password);
}

std::shared_ptr<QVError> QVChatClient::login(const std::string& user,
                                             const std::string& password) {
  // Password and token logins share one implementation call; the last argument alone says how the
  // second string is to be read.
  return mImpl->login(user, password, QVSessionManager::PASSWORD);
}

std::shared_ptr<QVError> QVChatClient::loginWithToken(const std::string& user,
                                                      const std::string& token) {
  return mImpl->login(user, token, QVSessionManager::TOKEN);
}

std::shared_ptr<QVError> QVChatClient::autoLogin(const std::string& user,
                                                 const std::string& passwordOrToken,
                                                 bool isToken) {
  return mImpl->autoLogin(user, passwordOrToken, isToken);
}

void QVChatClient::setPresence(const std::string& status) { mImpl->setPresence(status); }

void QVChatClient::logout() { mImpl->logout(); }

QVLoginInfo& QVChatClient::getLoginInfo() { return mImpl->getLoginInfo(); }

std::shared_ptr<QVError> QVChatClient::changeAppkey(const std::string& appKey) {
  return mImpl->changeAppkey(appKey);
}

std::shared_ptr<QVError> QVChatClient::getUserToken(std::string& token, bool force) {
  return mImpl->getUserToken(token, force);
}

std::shared_ptr<QVError> QVChatClient::getUserTokenFromServer(const std::string& user,
                                                              const std::string& password,
                                                              std::string& token) {
  return mImpl->getUserTokenFromServer(user, password, token);
}

std::string QVChatClient::getLogFilesPath(QVError& error) {
  if (!mImpl) {
    error.setErrorCode(QVError::GENERAL_ERROR);
    return "";
  }
  return mImpl->getLogFilesPath(error);
}

std::shared_ptr<QVError> QVChatClient::check(std::string user, std::string password,
                                             QVChatConfigs::CheckType type) {
  if (!mImpl) return std::make_shared<QVError>(QVError::SERVER_UNKNOWN_ERROR, "");
  // Both strings were taken by value, so they can be moved on without a second copy.
  return mImpl->check(std::move(user), std::move(password), type);
}

// --- Listeners ---

void QVChatClient::addConnectionListener(QVConnectionListener* listener) {
  // Call this after init: the implementation hands the listener to its session manager, and while
  // there is none the registration is dropped without an error.
  mImpl->addConnectionListener(listener);
}

void QVChatClient::removeConnectionListener(QVConnectionListener* listener) {
  mImpl->removeConnectionListener(listener);
}

void QVChatClient::addMultiDevicesListener(QVMultiDevicesListener* listener) {
  if (listener) mImpl->addMultiDevicesListener(listener);
}

void QVChatClient::removeMultiDevicesListener(QVMultiDevicesListener* listener) {
  if (listener) mImpl->removeMultiDevicesListener(listener);
}

void QVChatClient::clearAllMultiDevicesListeners() { mImpl->clearAllMultiDevicesListeners(); }

void QVChatClient::addLogCallback(QVLogCallbackInterface* callback) {
  // This is the log the implementation itself writes to, reachable before init, so a callback
  // added early also receives the start-up lines. Neither destructor of the client removes it, so
  // whoever adds a callback must remove it before deleting it.
  QVLog::getInstance(0)->addLogCallback(callback);
}

void QVChatClient::removeLogCallback(QVLogCallbackInterface* callback) {
  QVLog::getInstance(0)->removeLogCallback(callback);
}

// --- Services and managers ---

std::shared_ptr<QVChatConfigs> QVChatClient::getChatConfigs() { return mImpl->getChatConfigs(); }

QVChatManager* QVChatClient::getChatManager() { return mImpl->getChatManager(); }

QVGroupManager* QVChatClient::getGroupManager() { return mImpl->getGroupManager(); }

QVChatroomManager* QVChatClient::getChatroomManager() { return mImpl->getChatroomManager(); }

QVContactManager* QVChatClient::getContactManager() { return mImpl->getContactManager(); }

QVPushManager* QVChatClient::getPushManager() { return mImpl->getPushManager(); }

QVUserInfoManager* QVChatClient::getUserInfoManager() { return mImpl->getUserInfoManager(); }

// A kept copy outlives the handle but not its usefulness: the teardown detaches the configuration
// manager from the database, and closes it if a session was still in force.
std::shared_ptr<QVDatabase> QVChatClient::getDatabase() { return mImpl->getDatabase(); }

std::shared_ptr<QVConfigManager> QVChatClient::getConfigManager() {
  return mImpl->getConfigManager();
}

// --- The connection ---

void QVChatClient::onNetworkChanged(QVNetworkListener::QVNetworkType type, bool forceReconnect) {
  // Overrides the QVNetworkListener method, so the handle itself can be given to whatever reports
  // network changes; the implementation does not derive from that interface.
  mImpl->onNetworkChanged(type, forceReconnect);
}

bool QVChatClient::isConnected() { return mImpl->isConnected(); }

bool QVChatClient::isLoggedIn() { return mImpl->isLoggedIn(); }

bool QVChatClient::isLogout() { return mImpl->isLogout(); }

void QVChatClient::reconnect() { mImpl->reconnect(); }

void QVChatClient::disconnect() { mImpl->disconnect(); }

void QVChatClient::forceDisconnect() { mImpl->forceDisconnect(); }

void QVChatClient::sendPing() { mImpl->sendPing(); }

bool QVChatClient::sendPing(bool waitForPong, long timeoutMs) {
  return mImpl->sendPing(waitForPong, timeoutMs);
}

// --- Devices ---

std::vector<std::shared_ptr<QVDeviceInfo>> QVChatClient::getLoggedInDevicesFromServer(
    const std::string& user, const std::string& password, QVError& error) {
  // Here error keeps the value it came in with, so an empty list alone does not tell what
  // happened.
  if (!mImpl) return {};
  return mImpl->getLoggedInDevicesFromServer(user, password, error);
}

void QVChatClient::kickDevice(const std::string& user, const std::string& password,
                              const std::string& resource, QVError& error) {
  // Nothing is returned, so error is the only place to read the outcome.
  if (mImpl) mImpl->kickDevice(user, password, resource, error);
}

void QVChatClient::kickAllDevices(const std::string& user, const std::string& password,
                                  QVError& error) {
  if (mImpl) mImpl->kickAllDevices(user, password, error);
}

}  // namespace quorvex
