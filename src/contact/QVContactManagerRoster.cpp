// The contact operations: one frame for all of them, and the checks of each.
#include <utility>

#include "QVConfigManager.h"
#include "QVContactManager.h"
#include "QVDataReport.h"
#include "QVLog.h"
#include "QVStringUtil.h"
#include "QVTimeTag.h"

// The chat manager's interface is only named by the header; the removal of a deleted
// contact's conversation calls it.
#include "QVChatManagerInterface.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

// What the usage report says of an operation that did not succeed.
std::string reportDescription(const QVError& error) {
  if (error.mErrorCode == QVError::NO_ERROR) return "";
  if (error.mErrorCode == QVError::SERVER_RESPONSE_TIMEOUT) return "Wait server response timeout";
  return error.mDescription;
}

}  // namespace

bool QVContactManager::checkUserAndLogin(const std::string& userName, QVError& error) {
  if (userName.empty()) {
    error.setErrorCode(QVError::USERNAME_ILLEGAL, "");
    return false;
  }
  return handleError(error);
}

void QVContactManager::performRosterOperation(const RosterRequest& request, QVError& error) {
  std::vector<protocol::JID> targets;
  const std::string appKey = mConfigManager->appKey();
  for (const std::string& user : request.userNames) targets.emplace_back(user, appKey, "", "");
  QVTimeTag timeTag;
  timeTag.start();
  const int number = mRequests->open(request.operation, request.userNames);
  if (number == QVRosterRequests::kClosed) return;
  // A logout since the check ended the waits before this one opened: it would wait its
  // whole time for an answer that cannot come.
  if (!checkLoggedIn(error)) {
    mRequests->abandon(number);
    return;
  }
  protocol::ChatClient* client = mChatClient.get();
  // The tracked send carries the request's number, so that its answer ends this request.
  if (client == nullptr || !client->rosterOp(targets, request.operation, request.reason, this,
                                             number, request.biDirection, true)) {
    mRequests->abandon(number);
    mainLog()->getErrorLogStream() << request.name << "(): the operation could not be sent";
    error.setErrorCode(QVError::SERVER_NOT_REACHABLE, "");
  } else {
    error.setErrorCode(mRequests->wait(number, mWaitTimeout), "");
  }
  timeTag.stop();
  QVDataReport::get_instance()->reportWithMsyncRosterEvent(
      request.reportType, static_cast<int>(timeTag.timeSpent()),
      static_cast<short>(error.mErrorCode), reportDescription(error));
}

void QVContactManager::inviteContact(const std::string& userName, const std::string& reason,
                                     QVError& error) {
  mainLog()->getDebugLogStream() << "inviteContact(): " << userName;
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!checkUserAndLogin(userName, error)) return;
  if (userName == mConfigManager->userName()) {
    error.setErrorCode(QVError::USERNAME_ILLEGAL, "");
    return;
  }
  performRosterOperation(
      {"inviteContact", protocol::ADD, QVReportEvent::ROSTER_ADD, {userName}, reason, false},
      error);
}

void QVContactManager::deleteContact(const std::string& userName, QVError& error,
                                     bool keepConversation) {
  mainLog()->getDebugLogStream() << "deleteContact(): " << userName;
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!checkUserAndLogin(userName, error)) return;
  performRosterOperation(
      {"deleteContact", protocol::REMOVE, QVReportEvent::ROSTER_REMOVE, {userName}, "", false},
      error);
  if (error.mErrorCode != QVError::NO_ERROR || keepConversation || !mChatManager) return;
  // The conversation has the name as the service spells it, whatever the caller wrote.
  mChatManager->removeConversation(QVStringUtil::canonicalUserName(userName), true);
}

void QVContactManager::acceptInvitation(const std::string& userName, QVError& error) {
  mainLog()->getDebugLogStream() << "acceptInvitation(): " << userName;
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!checkUserAndLogin(userName, error)) return;
  performRosterOperation(
      {"acceptInvitation", protocol::ACCEPT, QVReportEvent::ROSTER_ACCEPT, {userName}, "", false},
      error);
}

void QVContactManager::declineInvitation(const std::string& userName, QVError& error) {
  mainLog()->getDebugLogStream() << "declineInvitation(): " << userName;
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!checkUserAndLogin(userName, error)) return;
  performRosterOperation({"declineInvitation", protocol::DECLINE, QVReportEvent::ROSTER_DECLINE,
                          {userName}, "", false},
                         error);
}

void QVContactManager::saveBlackList(const std::vector<std::string>& userNames,
                                     QVError& error) {
  mainLog()->getDebugLogStream() << "saveBlackList()";
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!handleError(error)) return;
  // A target without a name addresses nobody.
  std::vector<std::string> named;
  for (const std::string& name : userNames) {
    if (!name.empty()) named.push_back(name);
  }
  performRosterOperation(
      {"saveBlackList", protocol::BAN, QVReportEvent::ROSTER_BAN, std::move(named), "", false},
      error);
}

void QVContactManager::addToBlackList(std::string userName, bool bothDirections,
                                      QVError& error) {
  mainLog()->getDebugLogStream() << "addToBlackList(): " << userName;
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!checkUserAndLogin(userName, error)) return;
  performRosterOperation({"addToBlackList", protocol::BAN, QVReportEvent::ROSTER_BAN,
                          {userName}, "", bothDirections},
                         error);
}

void QVContactManager::removeFromBlackList(std::string userName, QVError& error) {
  mainLog()->getDebugLogStream() << "removeFromBlackList(): " << userName;
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!checkUserAndLogin(userName, error)) return;
  performRosterOperation(
      {"removeFromBlackList", protocol::ALLOW, QVReportEvent::ROSTER_ALLOW, {userName}, "", false},
      error);
}

void QVContactManager::autoAcceptInvitation(const std::string& userName) {
  if (userName.empty()) return;
  // The acceptance is confirmed by an event delivered on the callback thread, which is where
  // this is called from: the wait happens on the manager's own worker.
  mAcceptThread->executeTask([this, userName] {
    mainLog()->getDebugLogStream() << "autoAcceptInvitation(): " << userName;
    QVError error;
    performRosterOperation({"autoAcceptInvitation", protocol::ACCEPT, QVReportEvent::ROSTER_ACCEPT,
                            {userName}, "", false},
                           error);
  });
}

}  // namespace quorvex
