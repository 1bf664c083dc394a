// Group operations from the server, on the connection thread: which bodies concern this
// manager, the login user's own answers, and the dispatch of everybody else's operations to
// the posters (QVGroupManagerEventTasks.cpp), which only copy and queue.
#include <algorithm>
#include <string>
#include <vector>

#include "JID.h"
#include "MUCBody.h"
#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVGroupManager.h"
#include "QVLog.h"
#include "QVMucPrivate.h"

namespace quorvex {

namespace {

using Operation = protocol::MUCBody::Operation;

QVLog* mainLog() { return QVLog::getInstance(0); }

// Mutes the server reports carry no duration of their own; they last until this time.
constexpr long long kServerMuteExpiry = 4638873600000LL;

// Null targets are skipped and the order is kept; handleRoleOperation depends on the order when it
// takes the first name.
std::vector<std::string> targetNames(const protocol::MUCBody& body) {
  std::vector<std::string> names;
  for (const protocol::JID* target : body.tos()) {
    if (target) names.push_back(target->userName());
  }
  return names;
}

// The default stands for REMOVE_ADMIN because handleRoleOperation is called for three operations
// only. A fourth one needs a case here, or the log will call it REMOVE_ADMIN.
const char* roleOperationName(int operation) {
  switch (operation) {
    case Operation::ASSIGN_OWNER:
      return "ASSIGN_OWNER";
    case Operation::ADD_ADMIN:
      return "ADD_ADMIN";
    default:
      return "REMOVE_ADMIN";
  }
}

}  // namespace

void QVGroupManager::handleMUCOperation(const protocol::MUCBody& body) {
  // Chat room operations arrive in the same kind of body; without this line they would be carried
  // out on the user's groups.
  if (body.isChatroom()) return;
  const std::string groupId = body.mucJid().userName();
  const std::string sender = body.from().userName();
  // The same operation means different things on the two paths: the user's own LEAVE takes the
  // group from her joined ones, while another member's departure arrives as ABSENCE and changes
  // the member list.
  if (sender == mConfigManager->userName()) {
    handleOwnOperation(body, groupId, sender);
  } else {
    handleOthersOperation(body, groupId, sender);
  }
}

void QVGroupManager::handleOwnOperation(const protocol::MUCBody& body, const std::string& groupId,
                                        const std::string& sender) {
  const protocol::MUCBody::Status* status = body.status();
  // A body without a status counts as a success. With a code other than 0 nothing is done, so a
  // refused JOIN adopts no group.
  if (status && status->statusCode() != 0) return;
  switch (body.operation()) {
    case Operation::CREATE:
    case Operation::JOIN:
    case Operation::INVITE_ACCEPT:
      adoptOwnGroup(groupId, body.operation() == Operation::CREATE);
      break;
    case Operation::DESTROY:
    case Operation::LEAVE:
      // Done at once on this thread and without callbackLeaveGroup, so no onLeaveGroup notice is
      // queued for the user's own act.
      removeMyGroup(groupId);
      break;
    case Operation::DIRECT_JOINED:
      // The sender passed as the inviter is the login user herself here.
      if (!groupId.empty()) callbackDirectJoinedGroup(groupId, sender, body.reason());
      break;
    default:
      break;
  }
}

void QVGroupManager::adoptOwnGroup(const std::string& groupId, bool created) {
  // A group without an id cannot be stored or found again.
  if (groupId.empty() || joinedGroupById(groupId)) return;
  // This gives the one live object of the id, so a group somebody already holds is the very object
  // that becomes joined.
  std::shared_ptr<QVGroup> group = groupWithId(groupId);
  // Only the creator owns the group: a joined group keeps the owner it has, so that the
  // user is not taken for the owner (who may not leave).
  if (created) group->mPrivate->setOwner(mConfigManager->userName());
  // Inserted after the owner is set, so that whoever finds a created group among the joined ones
  // finds its owner too.
  insertMyGroup(group);
}

void QVGroupManager::handleOthersOperation(const protocol::MUCBody& body,
                                           const std::string& groupId,
                                           const std::string& sender) {
  const int operation = body.operation();
  // What this text holds depends on the operation: a message for APPLY and INVITE, the new text
  // for UPDATE_ANNOUNCEMENT, the file's JSON for UPLOAD_FILE and the file's id for DELETE_FILE. It
  // refers into the body, so the posters have to copy it.
  const std::string& reason = body.reason();
  const std::vector<std::string> targets = targetNames(body);
  switch (operation) {
    case Operation::DESTROY:
      callbackLeaveGroup(groupId, QVMuc::DESTROYED);
      break;
    case Operation::APPLY:
      if (!groupId.empty()) callbackApplyToJoinGroup(groupId, sender, reason);
      break;
    case Operation::APPLY_ACCEPT:
      // For a group already joined the acceptance is no news and is just logged. An empty id takes
      // the other branch and ends in the task's look-up.
      if (!groupId.empty() && joinedGroupById(groupId)) {
        logAlreadyJoined(groupId);
      } else {
        callbackAcceptionFromGroup(groupId);
      }
      break;
    case Operation::APPLY_DECLINE:
      callbackRejectionFromGroup(groupId, reason);
      break;
    case Operation::INVITE:
      if (groupId.empty()) break;
      // Exactly one of the two is posted, so the listeners are not asked about an invitation that
      // is being accepted for the user.
      if (isAutoAcceptGroupOn()) {
        callbackAutoAcceptInvite(groupId, sender, reason);
      } else {
        callbackInviteToJoinGroup(groupId, sender, reason);
      }
      break;
    case Operation::INVITE_ACCEPT:
      // The sender is the one who answered the invitation, so she is passed as the invitee.
      if (!groupId.empty()) callbackInviteAcception(groupId, sender);
      break;
    case Operation::INVITE_DECLINE:
      if (!groupId.empty()) callbackInviteDecline(groupId, sender, reason);
      break;
    case Operation::KICK:
      // The event matters here only when the login user is among those removed; a KICK that names
      // others is passed over.
      if (std::find(targets.begin(), targets.end(), mConfigManager->userName()) !=
          targets.end()) {
        callbackLeaveGroup(groupId, QVMuc::KICKED);
      }
      break;
    case Operation::PRESENCE:
      callbackMemberJoin(groupId, sender);
      break;
    case Operation::ABSENCE:
      callbackMemberLeave(groupId, sender);
      break;
    case Operation::DIRECT_JOINED:
      if (groupId.empty()) break;
      // Repeated reports of a group already joined stop here, so that listeners do not hear of the
      // same joining again.
      if (joinedGroupById(groupId)) {
        logAlreadyJoined(groupId);
      } else {
        callbackDirectJoinedGroup(groupId, sender, reason);
      }
      break;
    case Operation::ASSIGN_OWNER:
    case Operation::ADD_ADMIN:
    case Operation::REMOVE_ADMIN:
      handleRoleOperation(operation, groupId, sender, targets);
      break;
    case Operation::ADD_MUTE:
      callbackAddMutes(groupId, targets, kServerMuteExpiry);
      break;
    case Operation::REMOVE_MUTE:
      callbackRemoveMutes(groupId, targets);
      break;
    case Operation::UPDATE_ANNOUNCEMENT:
      callbackUpdateAnnouncement(groupId, reason);
      break;
    case Operation::DELETE_ANNOUNCEMENT:
      callbackUpdateAnnouncement(groupId, "");
      break;
    case Operation::UPLOAD_FILE:
      callbackAddShareFile(groupId, reason);
      break;
    case Operation::DELETE_FILE:
      callbackDeleteShareFile(groupId, reason);
      break;
    case Operation::ADD_USER_WHITE_LIST:
      callbackAddWhiteList(groupId, targets);
      break;
    case Operation::REMOVE_USER_WHITE_LIST:
      callbackRemoveWhiteList(groupId, targets);
      break;
    case Operation::BAN_GROUP:
      callbackAllMembersMuted(groupId);
      break;
    case Operation::REMOVE_BAN_GROUP:
      callbackAllMembersUnmuted(groupId);
      break;
    // Operations without a case are ignored, with no log line and no notice.
    default:
      break;
  }
}

void QVGroupManager::handleRoleOperation(int operation, const std::string& groupId,
                                         const std::string& sender,
                                         const std::vector<std::string>& targets) {
  // The user whose role changes is the body's first target: without one there is nobody
  // to change.
  if (targets.empty()) {
    mainLog()->getLogStream() << "handleMUCOperation: " << roleOperationName(operation)
                              << " without a target, dropped  groupId:" << groupId;
    return;
  }
  // Later targets are not looked at: ADD_ADMIN with targets b and c makes b an admin and leaves c
  // as she was.
  const std::string& user = targets.front();
  if (operation == Operation::ASSIGN_OWNER) {
    // The sender is taken for the previous owner, and the task will make her an ordinary member.
    callbackAssignOwner(groupId, user, sender);
  } else if (operation == Operation::ADD_ADMIN) {
    callbackAddAdmin(groupId, user);
  } else {
    callbackRemoveAdmin(groupId, user);
  }
}

bool QVGroupManager::isAutoAcceptGroupOn() const {
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  // Without configs the answer is yes, so an invitation that comes then is accepted automatically.
  return !configs || configs->getAutoAcceptGroup();
}

void QVGroupManager::logAlreadyJoined(const std::string& groupId) {
  mainLog()->getLogStream() << "group already in mMyGroup: "
                            << "  groupId:" << groupId;
}

}  // namespace quorvex
