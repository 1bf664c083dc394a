// QVGroupManager: the administration of a joined group: its members, bans, mutes and white
// list, its name, description and extension, its owner and administrators, message
// blocking, join applications and the announcement. Each operation looks the group up among
// the joined ones first, makes at most one request and writes the group's row only where a
// successful answer changed what the row holds.
#include <set>

#include "QVDatabase.h"
#include "QVGroupManager.h"
#include "QVMucPrivate.h"
#include "QVMucSetting.h"

namespace quorvex {

// --- What the operations share ---

std::shared_ptr<QVGroup> QVGroupManager::requestOnJoinedGroup(const std::string& groupId,
                                                              QVError& error, RowWrite rowWrite,
                                                              const GroupRequest& request) {
  // The login is taken before the lookup and the request, and the same value goes to both the
  // lookup and the row write. A row is thus written under the login the operation began with,
  // whatever happens to the session while the request runs.
  const Login login = currentLogin();
  std::shared_ptr<QVGroup> group = getValidJoinedGroupById(groupId, error, login);
  // When the lookup fails, the request is not run and its result is handed back with the error.
  // This is why the lambdas below can take a group by reference and need no null check of their
  // own.
  if (!group || error.mErrorCode != QVError::NO_ERROR) return group;
  // The request answers whether it sent anything, not whether it succeeded; success is read from
  // the error alone. It returns false when there was nothing to do or when it refused an argument.
  const bool sent = request(*group);
  // Take a rename: to the name the group already has, the request returns false and no row is
  // written; refused by the service, it returns true but the error is set, and again no row is
  // written; accepted, both tests pass and the row is updated.
  if (sent && rowWrite == RowWrite::kOnSuccess && error.mErrorCode == QVError::NO_ERROR) {
    mDatabase->updateGroup(group, login);
  }
  // The group comes back even when the request failed, so a caller has to look at the error and
  // not at the pointer.
  return group;
}

// Keeps the first occurrence of each name, in the caller's order. For the login user "ann", the
// list bob, ann, bob, cy becomes bob, cy. Names are compared exactly, so "Bob" and "bob" both
// stay. The result can be empty, which groupListOperation turns into no request.
std::vector<std::string> QVGroupManager::removeLoginUserAndDuplicate(
    const std::vector<std::string>& users) {
  const std::string me = loginUser();
  std::vector<std::string> clean;
  std::set<std::string> seen;
  for (const std::string& user : users) {
    // The insertion's second value is false for a name met before. A set alone would lose the
    // caller's order, hence the separate vector.
    if (user == me || !seen.insert(user).second) continue;
    clean.push_back(user);
  }
  return clean;
}

// Sends a new value only if it differs from the one the group holds. The lambda captures the
// parameters by reference, which holds only because requestOnJoinedGroup runs it before returning;
// a request kept for later would need copies.
std::shared_ptr<QVGroup> QVGroupManager::changeGroupAttribute(const std::string& groupId,
                                                              QVMucManager::MucAttributeType type,
                                                              const std::string& value,
                                                              QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kOnSuccess, [&](QVGroup& group) {
    std::string current;
    switch (type) {
      case QVMucManager::NAME:
        current = group.groupSubject();
        break;
      case QVMucManager::DESCRIPTION:
        current = group.groupDescription();
        break;
      // The braces are required: without them the jump to the default label would pass the
      // initialization of the local setting, which C++ rejects.
      case QVMucManager::EXTENSION: {
        const std::shared_ptr<QVMucSetting> setting = group.groupSetting();
        // A group may have no setting yet. The current value then stays empty, so setting an empty
        // extension sends nothing while any other text is sent.
        if (setting) current = setting->extension();
        break;
      }
      default:
        // An attribute without a case here has no current value to compare with, so it ends as an
        // error before any request.
        error.setErrorCode(QVError::ILLEGAL_ARGUMENT);
        return false;
    }
    // An unchanged value counts as a success: no request, no row write, and the error stays as it
    // was.
    if (value == current) return false;
    mMucManager->changeMucAttribute(group.mPrivate, type, value, error);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::groupListOperation(
    const std::string& groupId, QVMucManager::MucListOperationType type,
    const std::vector<std::string>& members, QVError& error, const std::string& reason) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kOnSuccess, [&](QVGroup& group) {
    // Callers may have filtered the list down to nothing, as when a user names only himself for
    // removal; that ends without a request or an error. The test runs after the lookup, so a group
    // that is not joined is still reported for an empty list.
    if (members.empty()) return false;
    mMucManager->mucProcessOccupants(group.mPrivate, members, type, error, reason);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::groupRoleOperation(const std::string& groupId,
                                                            QVMucManager::MucRoleOperationType type,
                                                            const std::string& user,
                                                            QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kOnSuccess, [&](QVGroup& group) {
    // Naming oneself sends nothing and sets no error, for a transfer as well as for adding or
    // removing an administrator.
    if (user == loginUser()) return false;
    mMucManager->mucRoleOperation(group.mPrivate, type, user, error);
    return true;
  });
}

// --- Members, bans, mutes and the white list ---

std::shared_ptr<QVGroup> QVGroupManager::addGroupMembers(const std::string& groupId,
                                                         const std::vector<std::string>& members,
                                                         const std::string& welcomeMessage,
                                                         QVError& error) {
  // The welcome message is the invitation's text.
  return groupListOperation(groupId, QVMucManager::ADD, removeLoginUserAndDuplicate(members),
                            error, welcomeMessage);
}

// The login user's own name is dropped from the list, so nobody leaves a group this way;
// leaveGroup does that and also removes the group from the joined ones.
std::shared_ptr<QVGroup> QVGroupManager::removeGroupMembers(
    const std::string& groupId, const std::vector<std::string>& members, QVError& error) {
  return groupListOperation(groupId, QVMucManager::REMOVE, removeLoginUserAndDuplicate(members),
                            error, "");
}

std::shared_ptr<QVGroup> QVGroupManager::blockGroupMembers(const std::string& groupId,
                                                           const std::vector<std::string>& members,
                                                           QVError& error,
                                                           const std::string& /*reason*/) {
  // The service's block request has no reason to carry.
  return groupListOperation(groupId, QVMucManager::BLOCK, removeLoginUserAndDuplicate(members),
                            error, "");
}

std::shared_ptr<QVGroup> QVGroupManager::unblockGroupMembers(
    const std::string& groupId, const std::vector<std::string>& members, QVError& error) {
  return groupListOperation(groupId, QVMucManager::UNBLOCK,
                            removeLoginUserAndDuplicate(members), error, "");
}

// Mutes, unmutes and the white list name exactly whom the caller named.

std::shared_ptr<QVGroup> QVGroupManager::muteGroupMembers(const std::string& groupId,
                                                          const std::vector<std::string>& members,
                                                          long long muteDuration,
                                                          QVError& error) {
  // The duration has no place in groupListOperation, so the request is made directly. The test for
  // an empty list is therefore not applied: an empty list is still sent.
  return requestOnJoinedGroup(groupId, error, RowWrite::kOnSuccess, [&](QVGroup& group) {
    mMucManager->muteOccupants(group.mPrivate, members, muteDuration, error);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::unmuteGroupMembers(
    const std::string& groupId, const std::vector<std::string>& members, QVError& error) {
  // Unlike a mute, an unmute with an empty list stops in groupListOperation and sends nothing.
  return groupListOperation(groupId, QVMucManager::UNMUTE, members, error, "");
}

std::shared_ptr<QVGroup> QVGroupManager::addWhiteListMembers(
    const std::string& groupId, const std::vector<std::string>& members, QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->addWhiteList(group.mPrivate, members, error);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::removeWhiteListMembers(
    const std::string& groupId, const std::vector<std::string>& members, QVError& error) {
  return groupListOperation(groupId, QVMucManager::REMOVE_WHITE_LIST, members, error, "");
}

std::shared_ptr<QVGroup> QVGroupManager::muteAllGroupMembers(const std::string& groupId,
                                                             QVError& error) {
  // The current state is not consulted: muting a group that is already muted sends the request
  // again.
  return requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->muteAllMembers(group.mPrivate, error);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::unmuteAllGroupMembers(const std::string& groupId,
                                                               QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->unmuteAllMembers(group.mPrivate, error);
    return true;
  });
}

// --- Name, description, extension ---

std::shared_ptr<QVGroup> QVGroupManager::changeGroupSubject(const std::string& groupId,
                                                            const std::string& subject,
                                                            QVError& error) {
  return changeGroupAttribute(groupId, QVMucManager::NAME, subject, error);
}

std::shared_ptr<QVGroup> QVGroupManager::changeGroupDescription(const std::string& groupId,
                                                                const std::string& description,
                                                                QVError& error) {
  return changeGroupAttribute(groupId, QVMucManager::DESCRIPTION, description, error);
}

std::shared_ptr<QVGroup> QVGroupManager::changeGroupExtension(const std::string& groupId,
                                                              const std::string& extension,
                                                              QVError& error) {
  // The extension is compared as one string, so the same content with an extra space counts as a
  // change and is sent.
  return changeGroupAttribute(groupId, QVMucManager::EXTENSION, extension, error);
}

// --- Owner and administrators ---

std::shared_ptr<QVGroup> QVGroupManager::transferGroupOwner(const std::string& groupId,
                                                            const std::string& newOwner,
                                                            QVError& error) {
  return groupRoleOperation(groupId, QVMucManager::TRANSFER_OWNER, newOwner, error);
}

std::shared_ptr<QVGroup> QVGroupManager::addGroupAdmin(const std::string& groupId,
                                                       const std::string& admin, QVError& error) {
  // Whether the login user may appoint administrators is not tested here; a refusal arrives as the
  // request's error, and the row then stays as it was.
  return groupRoleOperation(groupId, QVMucManager::ADD_ADMIN, admin, error);
}

std::shared_ptr<QVGroup> QVGroupManager::removeGroupAdmin(const std::string& groupId,
                                                          const std::string& admin,
                                                          QVError& error) {
  return groupRoleOperation(groupId, QVMucManager::REMOVE_ADMIN, admin, error);
}

// --- Message blocking, join applications, the announcement ---

std::shared_ptr<QVGroup> QVGroupManager::blockGroupMessage(const std::string& groupId,
                                                           QVError& error) {
  // The row holds the blocking flag, so a success has to be written, just as
  // handleMultiDevicesGroupEvent does for a block made on another device.
  return requestOnJoinedGroup(groupId, error, RowWrite::kOnSuccess, [&](QVGroup& group) {
    mMucManager->mucBlockMessageOperation(group.mPrivate, true, error);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::unblockGroupMessage(const std::string& groupId,
                                                             QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kOnSuccess, [&](QVGroup& group) {
    mMucManager->mucBlockMessageOperation(group.mPrivate, false, error);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::acceptJoinGroupApplication(const std::string& groupId,
                                                                    const std::string& applicant,
                                                                    QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kOnSuccess, [&](QVGroup& group) {
    // Checked inside the request, hence after the lookup: for a group that is not joined the
    // caller gets the lookup's error, even if the applicant is empty too.
    if (applicant.empty()) {
      error.setErrorCode(QVError::USERNAME_ILLEGAL);
      return false;
    }
    mMucManager->mucJoinApplicationOperation(group.mPrivate, applicant, true, error, "");
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::declineJoinGroupApplication(const std::string& groupId,
                                                                     const std::string& applicant,
                                                                     const std::string& reason,
                                                                     QVError& error) {
  // A declined applicant changes nothing the row holds, whereas an accepted one becomes a member;
  // only the acceptance writes the row.
  return requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    if (applicant.empty()) {
      error.setErrorCode(QVError::USERNAME_ILLEGAL);
      return false;
    }
    mMucManager->mucJoinApplicationOperation(group.mPrivate, applicant, false, error, reason);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::updateGroupAnnouncement(const std::string& groupId,
                                                                 const std::string& announcement,
                                                                 QVError& error) {
  // The text is not compared with the present announcement as changeGroupAttribute would do, so
  // the same or an empty text is sent as well.
  return requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->updateMucAnnouncement(group.mPrivate, announcement, error);
    return true;
  });
}

}  // namespace quorvex
