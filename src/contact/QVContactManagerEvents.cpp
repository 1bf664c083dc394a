// What the server sends the contact manager: contact events, the answers to its operations,
// and the contact operations the user made on another device.
#include <algorithm>
#include <memory>
#include <utility>

#include "JID.h"
#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVContactManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "Status.h"
#include "SyncDL.h"

namespace quorvex {

namespace {

using MultiDevicesOperation = QVMultiDevicesListener::MultiDevicesOperation;

// The value passed for an operation that has none of its own.
constexpr MultiDevicesOperation kNoMultiDevicesOperation = static_cast<MultiDevicesOperation>(-1);

QVLog* mainLog() { return QVLog::getInstance(0); }

// Appends the name unless the list holds it already; true when it was appended. One step
// under the list's lock.
bool appendOnce(QVVector<std::string>& list, const std::string& name) {
  bool appended = false;
  synchronize(list, [&] {
    if (std::find(list.begin(), list.end(), name) != list.end()) return;
    list.push_back(name);
    appended = true;
  });
  return appended;
}

void removeEvery(QVVector<std::string>& list, const std::string& name) {
  synchronize(list, [&] { list.erase(std::remove(list.begin(), list.end(), name), list.end()); });
}

}  // namespace

// Each store writes the row first, then memory. True when memory did not hold the name.
bool QVContactManager::storeContact(const std::string& user) {
  mDatabase->saveContact(user);
  return appendOnce(mContacts, user);
}

void QVContactManager::forgetContact(const std::string& user) {
  mDatabase->deleteContact(user);
  removeEvery(mContacts, user);
}

void QVContactManager::storeBlocked(const std::string& user) {
  mDatabase->addToBlackList(user);
  appendOnce(mBlackList, user);
}

void QVContactManager::forgetBlocked(const std::string& user) {
  mDatabase->removeFromBlackList(user);
  removeEvery(mBlackList, user);
}

void QVContactManager::postToCallbackThread(std::function<void()> work) {
  const auto thread = mSessionManager ? mSessionManager->getCallbackThread() : nullptr;
  if (!thread) return;
  // An event that waited on the callback thread past its user's logout is nobody's: run for
  // the next user, it would change his contacts, in memory and in his file, and tell his
  // listeners (QVDatabase::session tells the file the event came with).
  std::function<void()> bound = QVDatabase::boundToSession(
      mDatabase, std::move(work),
      "QVContactManager::postToCallbackThread: an event of a file closed since is dropped");
  thread->executeTask([liveness = mLiveness, bound = std::move(bound)] {
    std::lock_guard<std::recursive_mutex> lock(liveness->mutex);
    if (liveness->alive) bound();
  });
}

void QVContactManager::handleRosterEvent(protocol::RosterOperation operation,
                                         const protocol::JID& from, std::string reason,
                                         std::string rosterVersion) {
  postToCallbackThread([this, operation, from = protocol::JID(from), reason = std::move(reason),
                        rosterVersion = std::move(rosterVersion)] {
    doHandleRosterEvent(operation, from, reason, rosterVersion);
  });
}

void QVContactManager::doHandleRosterEvent(protocol::RosterOperation operation,
                                           const protocol::JID& from, std::string reason,
                                           std::string rosterVersion) {
  const std::string user = from.userName();
  mainLog()->getLogStream() << "doHandleRosterEvent: " << static_cast<int>(operation)
                            << " from user: " << user << " ver: " << rosterVersion;
  // Each row stores first, then tells the listeners, and ends the operations it confirms
  // last: a caller whose operation returns finds both done.
  switch (operation) {
    case protocol::ADD: {
      const auto configs = mConfigManager->getChatConfigs();
      if (configs && configs->getAutoAcceptFriend()) {
        autoAcceptInvitation(user);
      } else {
        mListenerHandler->onContactInvited(user, reason);
      }
      break;
    }
    case protocol::REMOVE:
      forgetContact(user);
      mListenerHandler->onContactDeleted(user);
      mRequests->confirm(operation, user);
      break;
    case protocol::ACCEPT:
    case protocol::REMOTE_ACCEPT:
      // A contact already known is written again (changing nothing) and not announced.
      if (storeContact(user)) {
        mDatabase->saveRosterVersion(rosterVersion);
        if (operation == protocol::REMOTE_ACCEPT) mListenerHandler->onContactAgreed(user);
        mListenerHandler->onContactAdded(user);
      } else {
        mainLog()->getLogStream() << user << " has been added";
      }
      mRequests->confirm(operation, user);
      break;
    case protocol::BAN:
      storeBlocked(user);
      mRequests->confirm(operation, user);
      break;
    case protocol::ALLOW:
      forgetBlocked(user);
      mRequests->confirm(operation, user);
      break;
    case protocol::REMOTE_DECLINE:
      mListenerHandler->onContactRefused(user);
      break;
    default:
      // DECLINE is confirmed by the answer to its send; the list requests are not events.
      break;
  }
}

void QVContactManager::handleSync(const protocol::SyncDL& answer, int tag) {
  const protocol::Status* status = answer.status();
  const int code = status ? status->statusCode() : 0;
  if (code != 0) {
    mainLog()->getErrorLogStream() << "handleSync: contact operation " << tag
                                   << " refused by the server, status code: " << code;
  }
  mRequests->answer(tag, code);
}

void QVContactManager::handleMultiDevicesContactEvent(protocol::RosterOperation operation,
                                                      const std::string& target,
                                                      const std::string& rosterVersion) {
  mainLog()->getLogStream() << "handleMultiDevicesContactEvent: " << static_cast<int>(operation)
                            << "  username:" << target << "  ver:" << rosterVersion;
  MultiDevicesOperation value = kNoMultiDevicesOperation;
  switch (operation) {
    case protocol::REMOVE:
      value = QVMultiDevicesListener::CONTACT_REMOVE;
      forgetContact(target);
      break;
    case protocol::ACCEPT:
      value = QVMultiDevicesListener::CONTACT_ACCEPT;
      storeContact(target);
      break;
    case protocol::DECLINE:
      value = QVMultiDevicesListener::CONTACT_DECLINE;
      break;
    case protocol::BAN:
      value = QVMultiDevicesListener::CONTACT_BAN;
      storeBlocked(target);
      break;
    case protocol::ALLOW:
      value = QVMultiDevicesListener::CONTACT_ALLOW;
      forgetBlocked(target);
      break;
    default:
      break;
  }
  if (!rosterVersion.empty()) mDatabase->saveRosterVersion(rosterVersion);
  notifyMultiDevicesCallback(value, target, rosterVersion);
}

void QVContactManager::notifyMultiDevicesCallback(MultiDevicesOperation operation,
                                                  const std::string& target,
                                                  const std::string& rosterVersion) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (!mSessionManager || !mMultiDevicesCallback) return;
  postToCallbackThread([this, operation, target, rosterVersion] {
    std::lock_guard<std::recursive_mutex> callbackLock(mMutex);
    if (mMultiDevicesCallback) {
      mMultiDevicesCallback->onContactMultiDevicesCallback(operation, target, rosterVersion);
    }
  });
}

}  // namespace quorvex
