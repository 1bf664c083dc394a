/*
 * Answers questions about contacts and blocked users from lists in memory, filled from the
 * database on first use, and lists the user's other devices from the server. It registers itself
 * with the chat client for roster and multi-device input, and owns the listener list, the request
 * tracking and a worker thread. Each list has its own loaded flag, which tells an empty list from
 * one not yet read. Reads need a logged-in session; the device list needs a connection as well.
 * Teardown follows a strict order, as input and queued work may still reach the object.
 */
#include "QVContactManager.h"

#include <utility>

#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVDeviceInfo.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

constexpr const char* kAcceptThreadName = "ContactAcceptQueue";

QVLog* mainLog() { return QVLog::getInstance(0); }

// The copy is made under the list's lock, so the caller can walk it while other threads change the
// list.
std::vector<std::string> snapshot(const QVVector<std::string>& list) {
  std::vector<std::string> copy;
  synchronize(list, [&] { copy = list.get(); });
  return copy;
}

}  // namespace

QVContactManager::QVContactManager(std::unique_ptr<protocol::ChatClient>& chatClient,
                                   std::shared_ptr<QVConfigManager> configManager,
                                   std::shared_ptr<QVDatabase> database,
                                   QVChatManagerInterface* chatManager,
                                   std::shared_ptr<QVSessionManager> sessionManager,
                                   int waitTimeoutMs)
    : mWaitTimeout(waitTimeoutMs),
      mChatClient(chatClient),
      mConfigManager(std::move(configManager)),
      mDatabase(std::move(database)),
      mChatManager(chatManager),
      mSessionManager(std::move(sessionManager)) {
  // A unique_ptr cannot be copied, so the member refers to the caller's own pointer, which must
  // outlive this manager: the destructor still uses it.
  if (mChatClient) {
    mChatClient->registerRosterHandler(this);
    mChatClient->registerMultiDevicesHandler(this);
  }
  mListenerHandler = std::make_unique<ContactListenerHandler>();
  mSemaphoreTracker = std::make_unique<QVSemaphoreTracker>();
  // The requests are built on the tracker, so the tracker has to exist first.
  mRequests = std::make_unique<QVRosterRequests>(*mSemaphoreTracker);
  mAcceptThread = std::make_unique<QVTaskQueue::QVTaskQueueThread>(kAcceptThreadName);
}

QVContactManager::~QVContactManager() {
  // No new input: removal waits for a handler call that is under way.
  if (mChatClient) {
    mChatClient->removeRosterHandler(this);
    mChatClient->removeMultiDevicesHandler(this);
  }
  // A queued task that has not begun does nothing from here on; one that runs is waited for.
  {
    std::lock_guard<std::recursive_mutex> lock(mLiveness->mutex);
    mLiveness->alive = false;
  }
  mRequests->close();
  // The liveness lock has been released by now. Held here, it would block a running task that
  // wants it, while this thread waits for that task to end.
  mAcceptThread.reset();
  // Last, as the worker may have sent until it stopped: no answer reaches this manager now.
  if (mChatClient) mChatClient->removeSyncHandler(this);
}

// --- Lifecycle and listeners ---

void QVContactManager::onInit() {}

void QVContactManager::onDestroy() {
  // A wait still open is the user's who left: it ends now, not after its time.
  mRequests->endAll(QVError::USER_NOT_LOGGED_IN);
  mContacts.clear();
  mBlackList.clear();
  // Clearing the flags sends the next read to the database. Left set, they would make the emptied
  // lists pass for a user without contacts.
  mContactsLoaded = false;
  mBlackListLoaded = false;
}

void QVContactManager::setMultiDevicesCallback(QVMultiDevicesCallbackInterface* callback) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mMultiDevicesCallback = callback;
}

void QVContactManager::registerContactListener(QVContactListener* listener) {
  mListenerHandler->registerContactListener(listener);
}

void QVContactManager::removeContactListener(QVContactListener* listener) {
  mListenerHandler->removeContactListener(listener);
}

// True means the caller may go on. The login check comes first and also covers a null session
// manager, so the connection check never goes through a null pointer.
bool QVContactManager::handleError(QVError& error) {
  return checkLoggedIn(error) && mSessionManager->checkConnect(error);
}

// --- Local reads ---

bool QVContactManager::checkLoggedIn(QVError& error) const {
  // On success `error` is left as it was, so an older code in it survives.
  if (mSessionManager && mSessionManager->isLoggedIn()) return true;
  error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
  return false;
}

std::vector<std::string> QVContactManager::loadList(QVVector<std::string>& list,
                                                    std::atomic<bool>& loaded,
                                                    std::vector<std::string> rows) {
  // The list is filled before its flag is set, so on a first load a reader that sees the flag also
  // finds the rows. An empty result sets the flag too and is not looked up again.
  list = rows;
  loaded = true;
  return rows;
}

std::vector<std::string> QVContactManager::allContacts(QVError& error) {
  mainLog()->getDebugLogStream() << "allContacts()";
  if (!checkLoggedIn(error)) return {};
  return mContactsLoaded ? snapshot(mContacts) : getContactsFromDB(error);
}

// Reads the database even when the list is already loaded, and replaces what memory holds.
std::vector<std::string> QVContactManager::getContactsFromDB(QVError& error) {
  mainLog()->getDebugLogStream() << "getContactsFromDB()";
  if (!checkLoggedIn(error)) return {};
  return loadList(mContacts, mContactsLoaded, mDatabase->loadContacts());
}

std::vector<std::string> QVContactManager::blacklist(QVError& error) {
  mainLog()->getDebugLogStream() << "blacklist()";
  if (!checkLoggedIn(error)) return {};
  // This flag is independent of the contacts' one: loading either list says nothing about the
  // other.
  return mBlackListLoaded ? snapshot(mBlackList) : getBlackListFromDB(error);
}

std::vector<std::string> QVContactManager::getBlackListFromDB(QVError& error) {
  mainLog()->getDebugLogStream() << "getBlackListFromDB()";
  if (!checkLoggedIn(error)) return {};
  return loadList(mBlackList, mBlackListLoaded, mDatabase->getBlackList());
}

// --- Devices ---

std::vector<std::string> QVContactManager::getSelfIdsOnOtherPlatform(QVError& error) {
  std::vector<std::string> ids;
  if (!handleError(error)) return ids;
  const std::string user = mConfigManager->userName();
  // This asks the server and hands over the caller's `error`, so an empty result should be read
  // together with it.
  const auto devices =
      mConfigManager->getLoggedInDevicesFromServer(user, mConfigManager->password(), error);
  // The resource this client was given may differ from the listed one in case only.
  const std::string ownResource = QVStringUtil::lowercaseString(mConfigManager->clientResource());
  for (const auto& device : devices) {
    if (!device) continue;
    const std::string resource = QVStringUtil::lowercaseString(device->mResource);
    // An empty resource would give an id that ends in "/". For user "bob" on "IOS_1", the devices
    // "ios_1", "" and "Web_2" give just "bob/web_2": the ids carry the lowercase form, not the
    // server's spelling.
    if (resource.empty() || resource == ownResource) continue;
    ids.push_back(user + "/" + resource);
  }
  return ids;
}

}  // namespace quorvex
