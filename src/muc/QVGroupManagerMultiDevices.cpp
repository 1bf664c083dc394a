// Group operations the login user made on another device. On the connection thread the
// handler brings the joined groups, the group's state and its row up to date (a join waits
// for the group's specification on the callback thread instead), and the event is reported
// to the multi-device callback from the callback thread. No group listener hears these
// operations, except for the list of joined groups after a join or a leave.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JID.h"
#include "QVChatManagerInterface.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVError.h"
#include "QVGroupManager.h"
#include "QVLog.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"

namespace quorvex {

namespace {

using Operation = protocol::MUCBody::Operation;
using Reported = QVMultiDevicesListener::MultiDevicesOperation;
using Names = std::vector<std::string>;

// A mute made on another device reaches us without its duration: it lasts until lifted.
constexpr unsigned long long kOtherDeviceMuteExpiry = 18446744073709551615ULL;

// What one operation changes in the state of a joined group; `loginUser` is the user whose
// other device made it.
using StateChange = void (*)(QVMucPrivate& state, const Names& users,
                             const std::string& loginUser);

struct OtherDeviceChange {
  int operation;
  Reported reported;
  StateChange change;  // null: the state stays as it is
  bool writesRow;
};

void kick(QVMucPrivate& state, const Names& users, const std::string&) {
  for (const std::string& user : users) {
    state.removeAdmin(user);
    state.removeMember(user);
    state.removeMute(user);
    state.removeBan(user);
  }
}

void ban(QVMucPrivate& state, const Names& users, const std::string&) {
  state.addBans(users, false);
  for (const std::string& user : users) {
    state.removeMember(user);
    state.removeAdmin(user);
  }
}

void allow(QVMucPrivate& state, const Names& users, const std::string&) {
  for (const std::string& user : users) state.removeBan(user);
}

void block(QVMucPrivate& state, const Names&, const std::string&) {
  state.setIsMessageBlocked(true);
}

void unblock(QVMucPrivate& state, const Names&, const std::string&) {
  state.setIsMessageBlocked(false);
}

void assignOwner(QVMucPrivate& state, const Names& users, const std::string& loginUser) {
  // Only one user can take the group over; anything else leaves the state as it is.
  if (users.size() != 1) return;
  const std::string& owner = users.front();
  state.setOwner(owner);
  state.removeMember(owner);
  state.removeAdmin(owner);
  state.addMember(loginUser, false);
  // The user gave the ownership away.
  if (owner != loginUser) state.setMemberType(QVMucMemberType::MEMBER);
}

void addAdmins(QVMucPrivate& state, const Names& users, const std::string&) {
  for (const std::string& user : users) {
    state.removeMember(user);
    state.addAdmin(user, false);
  }
}

void removeAdmins(QVMucPrivate& state, const Names& users, const std::string&) {
  state.addMembers(users, false);
  for (const std::string& user : users) state.removeAdmin(user);
}

void addMutes(QVMucPrivate& state, const Names& users, const std::string&) {
  for (const std::string& user : users) state.addMute({user, kOtherDeviceMuteExpiry});
}

void removeMutes(QVMucPrivate& state, const Names& users, const std::string&) {
  for (const std::string& user : users) state.removeMute(user);
}

void addWhiteList(QVMucPrivate& state, const Names& users, const std::string&) {
  for (const std::string& user : users) state.addWhiteListMember(user);
}

void removeWhiteList(QVMucPrivate& state, const Names& users, const std::string&) {
  for (const std::string& user : users) state.removeWhiteList(user);
}

void muteAll(QVMucPrivate& state, const Names&, const std::string&) {
  state.setIsAllMemberMuted(true);
}

void unmuteAll(QVMucPrivate& state, const Names&, const std::string&) {
  state.setIsAllMemberMuted(false);
}

void addApplicants(QVMucPrivate& state, const Names& users, const std::string&) {
  state.addMembers(users, false);
}

// Every operation but joining and leaving; what is not listed is reported as -1.
const OtherDeviceChange kOtherDeviceChanges[] = {
    {Operation::APPLY, Reported::GROUP_APPLY, nullptr, false},
    {Operation::APPLY_ACCEPT, Reported::GROUP_APPLY_ACCEPT, addApplicants, true},
    {Operation::APPLY_DECLINE, Reported::GROUP_APPLY_DECLINE, nullptr, false},
    {Operation::INVITE, Reported::GROUP_INVITE, nullptr, false},
    {Operation::INVITE_DECLINE, Reported::GROUP_INVITE_DECLINE, nullptr, false},
    {Operation::KICK, Reported::GROUP_KICK, kick, true},
    {Operation::BAN, Reported::GROUP_BAN, ban, true},
    {Operation::ALLOW, Reported::GROUP_ALLOW, allow, true},
    // Written, so that the flag survives a restart.
    {Operation::BLOCK, Reported::GROUP_BLOCK, block, true},
    {Operation::UNBLOCK, Reported::GROUP_UNBLOCK, unblock, true},
    {Operation::ASSIGN_OWNER, Reported::GROUP_ASSIGN_OWNER, assignOwner, true},
    {Operation::ADD_ADMIN, Reported::GROUP_ADD_ADMIN, addAdmins, true},
    {Operation::REMOVE_ADMIN, Reported::GROUP_REMOVE_ADMIN, removeAdmins, true},
    {Operation::ADD_MUTE, Reported::GROUP_ADD_MUTE, addMutes, true},
    {Operation::REMOVE_MUTE, Reported::GROUP_REMOVE_MUTE, removeMutes, true},
    {Operation::ADD_USER_WHITE_LIST, Reported::GROUP_ADD_USER_WHITE_LIST, addWhiteList, true},
    {Operation::REMOVE_USER_WHITE_LIST, Reported::GROUP_REMOVE_USER_WHITE_LIST, removeWhiteList,
     true},
    {Operation::BAN_GROUP, Reported::GROUP_MUTE_ALL, muteAll, true},
    {Operation::REMOVE_BAN_GROUP, Reported::GROUP_UNMUTE_ALL, unmuteAll, true},
};

const OtherDeviceChange* otherDeviceChange(int operation) {
  for (const OtherDeviceChange& entry : kOtherDeviceChanges) {
    if (entry.operation == operation) return &entry;
  }
  return nullptr;
}

// The value an operation without one of its own is reported with.
const Reported kNoOperation = static_cast<Reported>(-1);

Names userNames(const std::vector<protocol::JID*>& targets) {
  Names names;
  for (const protocol::JID* target : targets) {
    if (target) names.push_back(target->userName());
  }
  return names;
}

}  // namespace

void QVGroupManager::setMultiDevicesCallback(QVMultiDevicesCallbackInterface* callback) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mMultiDevicesCallback = callback;
}

void QVGroupManager::handleMultiDevicesGroupEvent(protocol::MUCBody::Operation operation,
                                                  const std::string& groupId,
                                                  const std::vector<protocol::JID*>& targets) {
  const Login login = currentLogin();
  const Names users = userNames(targets);
  const std::string loginUser = mConfigManager->userName();
  int handled = operation;
  // The user's own application was accepted on the other device: the user joined.
  if (handled == Operation::APPLY_ACCEPT && !users.empty() && users.front() == loginUser) {
    handled = Operation::JOIN;
  }
  QVLog::getInstance(0)->getLogStream()
      << "handleMultiDevicesGroupEvent: " << handled << "  groupId:" << groupId;

  switch (handled) {
    case Operation::CREATE:
      postOtherDeviceJoin(Reported::GROUP_CREATE, groupId, users, login);
      return;
    case Operation::JOIN:
      postOtherDeviceJoin(Reported::GROUP_JOIN, groupId, users, login);
      return;
    case Operation::INVITE_ACCEPT:
      postOtherDeviceJoin(Reported::GROUP_INVITE_ACCEPT, groupId, users, login);
      return;
    case Operation::DESTROY:
      leaveFromOtherDevice(groupId, login);
      postMultiDevicesReport(Reported::GROUP_DESTROY, groupId, users);
      return;
    case Operation::LEAVE:
      leaveFromOtherDevice(groupId, login);
      postMultiDevicesReport(Reported::GROUP_LEAVE, groupId, users);
      return;
    default:
      break;
  }
  const OtherDeviceChange* entry = otherDeviceChange(handled);
  if (!entry) {
    postMultiDevicesReport(kNoOperation, groupId, users);
    return;
  }
  if (entry->change) {
    if (std::shared_ptr<QVGroup> group = joinedGroupById(groupId)) {
      {
        std::lock_guard<std::recursive_mutex> lock(group->mPrivate->mMutex);
        entry->change(*group->mPrivate, users, loginUser);
      }
      if (entry->writesRow) mDatabase->updateGroup(group, login);
    }
  }
  postMultiDevicesReport(entry->reported, groupId, users);
}

void QVGroupManager::leaveFromOtherDevice(const std::string& groupId, Login login) {
  // Loads the joined groups first, so that the list the listeners hear is complete.
  const bool wasJoined = joinedGroupById(groupId) != nullptr;
  bool current = false;
  synchronize(mMyGroup, [&] {
    current = isCurrentLogin(login);
    if (current) mMyGroup.erase(groupId);
  });
  if (!current) return;
  mDatabase->removeGroup(groupId, false, login);
  if (mChatManager && deletesConversationOnExit()) {
    mChatManager->removeConversationOfLogin(groupId, true, login);
  }
  if (wasJoined) callbackMyGroupListUpdate();
}

void QVGroupManager::postOtherDeviceJoin(QVMultiDevicesListener::MultiDevicesOperation reported,
                                         const std::string& groupId, const Names& users,
                                         Login login) {
  if (groupId.empty()) {
    // A group without an id cannot be stored or found again, as on the server-event path.
    QVLog::getInstance(0)->getWarningLogStream()
        << "handleMultiDevicesGroupEvent: a join without a group id, dropped";
    return;
  }
  std::shared_ptr<QVGroup> group = groupWithId(groupId);
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  postTask([this, group, reported, groupId, users, login] {
    if (joinFromOtherDevice(group, login)) reportMultiDevicesEvent(reported, groupId, users);
  });
}

bool QVGroupManager::joinFromOtherDevice(const std::shared_ptr<QVGroup>& group, Login login) {
  // The user is a member whatever the request gives: the group is kept also after a failure.
  QVError error;
  mMucManager->fetchMucSpecification(group->mPrivate, error);
  if (!isCurrentLogin(login)) return false;
  if (joinedGroupById(group->groupId())) {
    mDatabase->insertGroup(group, login);
  } else {
    // Stores the row and tells the listeners the joined groups.
    insertMyGroup(group, login);
  }
  return true;
}

void QVGroupManager::postMultiDevicesReport(
    QVMultiDevicesListener::MultiDevicesOperation reported, const std::string& groupId,
    const Names& users) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (!mMultiDevicesCallback) return;
  postTask([this, reported, groupId, users] {
    reportMultiDevicesEvent(reported, groupId, users);
  });
}

void QVGroupManager::reportMultiDevicesEvent(
    QVMultiDevicesListener::MultiDevicesOperation reported, const std::string& groupId,
    const Names& users) {
  // Called under the lock, so that once the callback has been replaced or cleared the old
  // one hears nothing more.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (mMultiDevicesCallback) {
    mMultiDevicesCallback->onGroupMultiDevicesCallback(reported, groupId, users);
  }
}

}  // namespace quorvex
