// QVGroupManager: becoming a member of a group and ending it: creating a group, joining or
// applying to a public one, answering an invitation, leaving and destroying. A group the user
// joins enters the joined groups and the database through insertMyGroup, one the user leaves
// goes through removeMyGroup; both tell the listeners.
#include "QVGroupManager.h"
#include "QVMucPrivate.h"
#include "QVMucSetting.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"

namespace quorvex {

std::shared_ptr<QVGroup> QVGroupManager::createGroup(const std::string& subject,
                                                     const std::string& description,
                                                     const std::string& welcomeMessage,
                                                     const QVMucSetting& setting,
                                                     const std::vector<std::string>& members,
                                                     QVError& error) {
  const Login login = currentLogin();
  if (!mSessionManager->checkSessionStatusValid(error)) return nullptr;
  std::string groupId;
  mMucManager->mucCreate(subject, description, setting, removeLoginUserAndDuplicate(members),
                         welcomeMessage, groupId, error);
  if (error.mErrorCode != QVError::NO_ERROR) return nullptr;
  // The creator is the owner: the specification makes the group a joined one.
  return fetchGroupSpecification(groupId, error, false, login);
}

std::shared_ptr<QVGroup> QVGroupManager::publicGroupToEnter(const std::string& groupId,
                                                            QVError& error) {
  std::shared_ptr<QVGroup> found = getValidNotJoinedGroupById(groupId, error);
  if (error.mErrorCode != QVError::NO_ERROR) return found;
  std::shared_ptr<QVGroup> group = groupWithId(groupId);
  mMucManager->fetchMucSpecification(group->mPrivate, error);
  if (error.mErrorCode != QVError::NO_ERROR) return nullptr;
  if (!group->groupSetting()) {
    // Nothing to decide on: never a success without a group.
    error.setErrorCode(QVError::SERVER_UNKNOWN_ERROR);
    return nullptr;
  }
  return group;
}

bool QVGroupManager::isFull(const QVGroup& group) {
  return group.groupSetting()->maxUserCount() <= group.groupMembersCount();
}

std::shared_ptr<QVGroup> QVGroupManager::enterOpenGroup(std::shared_ptr<QVGroup> group,
                                                        QVError& error, Login login) {
  mMucManager->mucApply(group->mPrivate, loginUser(), "", error);
  if (error.mErrorCode != QVError::NO_ERROR) return nullptr;
  insertMyGroup(group, login);
  return group;
}

std::shared_ptr<QVGroup> QVGroupManager::joinPublicGroup(const std::string& groupId,
                                                         QVError& error) {
  const Login login = currentLogin();
  std::shared_ptr<QVGroup> group = publicGroupToEnter(groupId, error);
  if (error.mErrorCode != QVError::NO_ERROR) return group;
  if (isFull(*group)) {
    error.setErrorCode(QVError::GROUP_CAPACITY_REACHED);
    return nullptr;
  }
  if (group->groupSetting()->style() != QVMucSetting::PUBLIC_OPEN_JOIN) {
    error.setErrorCode(QVError::GROUP_NO_PERMISSION);
    return nullptr;
  }
  return enterOpenGroup(group, error, login);
}

std::shared_ptr<QVGroup> QVGroupManager::applyJoinPublicGroup(const std::string& groupId,
                                                              const std::string& nickname,
                                                              const std::string& message,
                                                              QVError& error) {
  const Login login = currentLogin();
  std::shared_ptr<QVGroup> group = publicGroupToEnter(groupId, error);
  if (error.mErrorCode != QVError::NO_ERROR) return group;
  // Unlike a join, the style is asked before the capacity.
  const QVMucSetting::QVMucStyle style = group->groupSetting()->style();
  if (style != QVMucSetting::PUBLIC_JOIN_APPROVAL && style != QVMucSetting::PUBLIC_OPEN_JOIN) {
    error.setErrorCode(QVError::GROUP_NO_PERMISSION);
    return nullptr;
  }
  if (isFull(*group)) {
    error.setErrorCode(QVError::GROUP_CAPACITY_REACHED);
    return nullptr;
  }
  if (style == QVMucSetting::PUBLIC_OPEN_JOIN) return enterOpenGroup(group, error, login);
  // The group becomes a joined one when the service reports the approval.
  mMucManager->mucApply(group->mPrivate, nickname.empty() ? loginUser() : nickname, message,
                        error);
  return error.mErrorCode == QVError::NO_ERROR ? group : nullptr;
}

void QVGroupManager::leaveGroup(const std::string& groupId, QVError& error) {
  const Login login = currentLogin();
  std::shared_ptr<QVGroup> group = getValidJoinedGroupById(groupId, error, login);
  if (!group || error.mErrorCode != QVError::NO_ERROR) return;
  if (QVStringUtil::lowercaseString(group->groupOwner()) == loginUser()) {
    // The owner cannot leave; a transfer or destroyGroup is the way out.
    error.setErrorCode(QVError::GROUP_NO_PERMISSION);
    return;
  }
  mMucManager->mucQuit(group->mPrivate, error);
  if (error.mErrorCode == QVError::NO_ERROR) removeMyGroup(groupId, login);
}

void QVGroupManager::destroyGroup(const std::string& groupId, QVError& error) {
  const Login login = currentLogin();
  std::shared_ptr<QVGroup> group = getValidJoinedGroupById(groupId, error, login);
  if (!group || error.mErrorCode != QVError::NO_ERROR) return;
  // Only the service knows who may destroy: its refusal is the request's code.
  mMucManager->mucDestroy(group->mPrivate, error);
  if (error.mErrorCode == QVError::NO_ERROR) removeMyGroup(groupId, login);
}

std::shared_ptr<QVGroup> QVGroupManager::acceptInvitationFromGroup(const std::string& groupId,
                                                                   const std::string& /*inviter*/,
                                                                   QVError& error) {
  const Login login = currentLogin();
  std::shared_ptr<QVGroup> found = getValidNotJoinedGroupById(groupId, error);
  if (error.mErrorCode != QVError::NO_ERROR) return found;
  std::shared_ptr<QVGroup> group = groupWithId(groupId);
  mMucManager->mucInviteDisposeOperation(group->mPrivate, true, error, "");
  if (error.mErrorCode != QVError::NO_ERROR) return nullptr;
  // A member from the acceptance on, whatever the specification's fetch answers.
  mMucManager->fetchMucSpecification(group->mPrivate, error);
  insertMyGroup(group, login);
  return group;
}

void QVGroupManager::declineInvitationFromGroup(const std::string& groupId,
                                                const std::string& /*inviter*/,
                                                const std::string& reason, QVError& error) {
  getValidNotJoinedGroupById(groupId, error);
  if (error.mErrorCode != QVError::NO_ERROR) return;
  mMucManager->mucInviteDisposeOperation(groupWithId(groupId)->mPrivate, false, error, reason);
}

}  // namespace quorvex
