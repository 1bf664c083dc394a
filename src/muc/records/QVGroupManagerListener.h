// The receiver of group events: invitations and applications and their answers, members
// joining and leaving, roles, mutes, the white list, the announcement, shared files, and the
// list of the login user's groups. An application registers objects of a class derived from
// it with the group manager and overrides only the events it wants: every event has an empty
// default body. The chat manager overrides onUpdateMyGroupList alone, to follow the groups
// the user has joined.
//
// Threads: every event arrives on the session's callback thread, one at a time in posting
// order, while the group manager holds its listener set's lock. By then the group object
// already shows the change the event reports.
//
// Ownership: registered by plain pointer and never owned; a listener removes itself before
// it goes away. Group arguments are the group manager's live objects: a listener may keep
// them.
#ifndef QUORVEX_QVGROUPMANAGERLISTENER_H
#define QUORVEX_QVGROUPMANAGERLISTENER_H

#include <memory>
#include <string>
#include <vector>

#include "QVGroup.h"
#include "QVMuc.h"
#include "QVMucSharedFile.h"

namespace quorvex {

class QVGroupManagerListener {
 public:
  using Group = std::shared_ptr<QVGroup>;
  using Names = std::vector<std::string>;

  virtual ~QVGroupManagerListener() {}

  // Somebody invited the login user (automatic acceptance off); the group need not be
  // known locally.
  virtual void onReceiveInviteFromGroup(std::string /*groupId*/, const std::string& /*inviter*/,
                                        const std::string& /*message*/) {}
  // The invitee accepted and is a member now.
  virtual void onReceiveInviteAcceptionFromGroup(Group /*group*/,
                                                 const std::string& /*invitee*/) {}
  virtual void onReceiveInviteDeclineFromGroup(Group /*group*/, const std::string& /*invitee*/,
                                               const std::string& /*reason*/) {}
  // The login user became a member without answering (accepted automatically, or added).
  virtual void onAutoAcceptInvitationFromGroup(Group /*group*/, const std::string& /*inviter*/,
                                               const std::string& /*message*/) {}
  // The login user is no longer in the group (already gone from the joined groups).
  virtual void onLeaveGroup(Group /*group*/, QVMuc::QVMucLeaveReason /*reason*/) {}
  virtual void onReceiveJoinGroupApplication(Group /*group*/, const std::string& /*applicant*/,
                                             const std::string& /*message*/) {}
  // The login user's application was accepted.
  virtual void onReceiveAcceptionFromGroup(Group /*group*/) {}
  // The login user's application was declined; the group need not be known locally.
  virtual void onReceiveRejectionFromGroup(const std::string& /*groupId*/,
                                           const std::string& /*reason*/) {}
  // The set of joined groups changed; every joined group.
  virtual void onUpdateMyGroupList(const std::vector<Group>& /*groups*/) {}
  // Members were muted until the expiry (milliseconds), the same for each.
  virtual void onAddMutesFromGroup(Group /*group*/, const Names& /*members*/,
                                   long long /*muteExpire*/) {}
  virtual void onRemoveMutesFromGroup(Group /*group*/, const Names& /*members*/) {}
  virtual void onAddWhiteListFromGroup(Group /*group*/, const Names& /*members*/) {}
  virtual void onRemoveWhiteListFromGroup(Group /*group*/, const Names& /*members*/) {}
  // True: the whole group was muted; false: unmuted.
  virtual void onAllMembersMuteChangedFromGroup(Group /*group*/, bool /*isAllMuted*/) {}
  virtual void onAddAdminFromGroup(Group /*group*/, const std::string& /*admin*/) {}
  virtual void onRemoveAdminFromGroup(Group /*group*/, const std::string& /*admin*/) {}
  virtual void onAssignOwnerFromGroup(Group /*group*/, const std::string& /*newOwner*/,
                                      const std::string& /*oldOwner*/) {}
  virtual void onMemberJoinedGroup(Group /*group*/, const std::string& /*member*/) {}
  virtual void onMemberLeftGroup(Group /*group*/, const std::string& /*member*/) {}
  // An empty text: the announcement was deleted.
  virtual void onUpdateAnnouncementFromGroup(Group /*group*/,
                                             const std::string& /*announcement*/) {}
  virtual void onUploadSharedFileFromGroup(Group /*group*/,
                                           std::shared_ptr<QVMucSharedFile> /*file*/) {}
  virtual void onDeleteSharedFileFromGroup(Group /*group*/, const std::string& /*fileId*/) {}
};

}  // namespace quorvex

#endif  // QUORVEX_QVGROUPMANAGERLISTENER_H
