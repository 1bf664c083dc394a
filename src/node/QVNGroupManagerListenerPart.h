// The native part of a "QVGroupManagerListener" object: the QVGroupManagerListener the group
// manager holds and calls on the session's callback thread. Each event is copied into a
// record (groups by their id, shared files as the core's own records) and delivered on the
// loop of the environment the object was made in, to the function assigned at that moment.
//
// Ownership: shared by the script object's wrapper and by the client that registered it
// (QVNListenerStore), which keeps it until its core client is gone, so the core never calls
// a listener that has been freed; its functions live on the script object
// (QVNListenerFunctions).
//
// Thread safety: the events from any thread; the rest on the loop thread.
#ifndef QUORVEX_QVNGROUPMANAGERLISTENERPART_H
#define QUORVEX_QVNGROUPMANAGERLISTENERPART_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVGroupManagerListener.h"
#include "QVNEventHandOff.h"
#include "QVNListenerFunctions.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNGroupManagerListenerPart : public QVGroupManagerListener {
 public:
  // The event kinds, in accessor order; each is the index of its function.
  enum GroupCbType : int32_t {
    RECEIVE_INVITE = 0,
    RECEIVE_INVITE_ACCEPTION = 1,
    RECEIVE_INVITE_DECLINE = 2,
    AUTO_ACCEPT_INVITATION = 3,
    LEAVE_GROUP = 4,
    RECEIVE_JOIN_APPLICATION = 5,
    RECEIVE_ACCEPTION = 6,
    RECEIVE_REJECTION = 7,
    UPDATE_MY_GROUP_LIST = 8,
    ADD_MUTES = 9,
    REMOVE_MUTES = 10,
    ADD_ADMIN = 11,
    REMOVE_ADMIN = 12,
    ASSIGN_OWNER = 13,
    MEMBER_JOINED = 14,
    MEMBER_LEFT = 15,
    UPDATE_ANNOUNCEMENT = 16,
    UPLOAD_SHARED_FILE = 17,
    DELETE_SHARED_FILE = 18,
    GROUP_CB_TYPE_COUNT = 19,
  };

  // listener: the script object, with its script slots, whose functions it calls.
  QVNGroupManagerListenerPart(Napi::Object listener, std::shared_ptr<QVNEventHandOff> handOff);

  void onReceiveInviteFromGroup(std::string groupId, const std::string& inviter,
                                const std::string& message) override;
  void onReceiveInviteAcceptionFromGroup(Group group, const std::string& invitee) override;
  void onReceiveInviteDeclineFromGroup(Group group, const std::string& invitee,
                                       const std::string& reason) override;
  void onAutoAcceptInvitationFromGroup(Group group, const std::string& inviter,
                                       const std::string& message) override;
  void onLeaveGroup(Group group, QVMuc::QVMucLeaveReason reason) override;
  void onReceiveJoinGroupApplication(Group group, const std::string& applicant,
                                     const std::string& message) override;
  void onReceiveAcceptionFromGroup(Group group) override;
  void onReceiveRejectionFromGroup(const std::string& groupId, const std::string& reason) override;
  void onUpdateMyGroupList(const std::vector<Group>& groups) override;
  void onAddMutesFromGroup(Group group, const Names& members, long long muteExpire) override;
  void onRemoveMutesFromGroup(Group group, const Names& members) override;
  void onAddAdminFromGroup(Group group, const std::string& admin) override;
  void onRemoveAdminFromGroup(Group group, const std::string& admin) override;
  void onAssignOwnerFromGroup(Group group, const std::string& newOwner,
                              const std::string& oldOwner) override;
  void onMemberJoinedGroup(Group group, const std::string& member) override;
  void onMemberLeftGroup(Group group, const std::string& member) override;
  void onUpdateAnnouncementFromGroup(Group group, const std::string& announcement) override;
  void onUploadSharedFileFromGroup(Group group, std::shared_ptr<QVMucSharedFile> file) override;
  void onDeleteSharedFileFromGroup(Group group, const std::string& fileId) override;

  QVNListenerFunctions& functions() { return *mFunctions; }

 private:
  struct GroupCbData;
  class EventRecord;

  // The events with a group and one text, and with a group and two texts.
  void onCallback(GroupCbType kind, Group group, const std::string& first);
  void onCallback(GroupCbType kind, Group group, const std::string& first,
                  const std::string& second);
  void post(GroupCbData data);

  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  QVNLiveCount mLive{"QVGroupManagerListener"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNGROUPMANAGERLISTENERPART_H
