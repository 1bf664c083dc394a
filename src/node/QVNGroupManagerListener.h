// The script class "QVGroupManagerListener": the object script registers with a group manager
// ("addListener") to hear group events. Script assigns one function per event to its
// write-only accessors, in this order:
//
//   "onReceiveInviteFromGroup"          (groupId, inviter, message)
//   "onReceiveInviteAcceptionFromGroup" (id, invitee)
//   "onReceiveInviteDeclineFromGroup"   (id, invitee, reason)
//   "onAutoAcceptInvitationFromGroup"   (id, inviter, message)
//   "onLeaveGroup"                      (id, reason: 0 kicked, 1 destroyed, 2 kicked offline)
//   "onReceiveJoinGroupApplication"     (id, applicant, reason)
//   "onReceiveAcceptionFromGroup"       (id)
//   "onReceiveRejectionFromGroup"       (groupId, reason)
//   "onUpdateMyGroupList"               ([id, ...])
//   "onAddMutesFromGroup"               (id, [member, ...], muteTime)
//   "onRemoveMutesFromGroup"            (id, [member, ...])
//   "onAddAdminFromGroup"               (id, admin)
//   "onRemoveAdminFromGroup"            (id, admin)
//   "onAssignOwnerFromGroup"            (id, newOwner, oldOwner)
//   "onMemberJoinedGroup"               (id, member)
//   "onMemberLeftGroup"                 (id, member)
//   "onUpdateAnnouncementFromGroup"     (id, announcement)
//   "onUploadSharedFileFromGroup"       (id, a new "QVMucSharedFile")
//   "onDeleteSharedFileFromGroup"       (id, fileId)
//
// Groups reach script as their id strings, never as objects; a record that holds no group
// passes "". Assigning anything but a function keeps the function assigned before; reading an
// accessor yields undefined; an event whose function is unassigned when it arrives is dropped.
// White-list and whole-group mute changes keep the core's empty handlers: no script hears
// them.
//
// Ownership: the native object is the core listener the group manager holds by pointer; the
// manager wrapper keeps the script object alive while it is registered. The functions are
// shared with every pending event record (QVNListenerFunctions).
//
// Thread safety: the event operations on the core's callback thread (they copy the event and
// post it, touching no script value); everything else on the loop thread.
#ifndef QUORVEX_QVNGROUPMANAGERLISTENER_H
#define QUORVEX_QVNGROUPMANAGERLISTENER_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVGroupManagerListener.h"
#include "QVNListenerFunctions.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNGroupManagerListener : public QVGroupManagerListener,
                                public QVNObjectWrap<QVNGroupManagerListener> {
 public:
  static constexpr const char* kClassName = "QVGroupManagerListener";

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

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNGroupManagerListener(const Napi::CallbackInfo& info);

  // --- QVGroupManagerListener, on the core's callback thread ---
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

 private:
  struct GroupCbData;
  class EventRecord;

  template <GroupCbType Kind>
  void setOn(const Napi::CallbackInfo& info, const Napi::Value& value);

  // The events with a group and one text, and with a group and two texts.
  void onCallback(GroupCbType kind, Group group, const std::string& first);
  void onCallback(GroupCbType kind, Group group, const std::string& first,
                  const std::string& second);
  void post(GroupCbData data);

  std::shared_ptr<QVNListenerFunctions> mFunctions;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNGROUPMANAGERLISTENER_H
