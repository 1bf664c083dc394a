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
// Ownership: the wrapper holds one share of the native part (QVNGroupManagerListenerPart); a
// client holds another while the listener is registered with its group manager, and keeps
// the script object alive for as long.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNGROUPMANAGERLISTENER_H
#define QUORVEX_QVNGROUPMANAGERLISTENER_H

#include <napi.h>

#include <memory>

#include "QVNGroupManagerListenerPart.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNGroupManagerListener : public QVNObjectWrap<QVNGroupManagerListener> {
 public:
  static constexpr const char* kClassName = "QVGroupManagerListener";
  using GroupCbType = QVNGroupManagerListenerPart::GroupCbType;

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNGroupManagerListener(const Napi::CallbackInfo& info);

  // The core listener; empty only when the constructor failed.
  const std::shared_ptr<QVNGroupManagerListenerPart>& part() const { return mPart; }

 private:
  template <GroupCbType Kind>
  void setOn(const Napi::CallbackInfo& info, const Napi::Value& value);

  std::shared_ptr<QVNGroupManagerListenerPart> mPart;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNGROUPMANAGERLISTENER_H
