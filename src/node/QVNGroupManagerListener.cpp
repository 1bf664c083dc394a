/*
 * Defines the script class whose write-only accessors fill the function slots of a native listener
 * part. Init binds each accessor name to a setOn instantiation for one event kind, and that kind
 * is the index under which the assigned function is stored. The constructor prepares the slots on
 * the script object and then creates the part, so a setter that runs later finds both in place.
 */
#include "QVNGroupManagerListener.h"

#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

// This table alone pairs a script name with its kind. "onLeaveGroup", for example, is bound to
// LEAVE_GROUP (4), the kind the part posts for that event. A wrong pairing would still compile,
// but the function would be called with another event's arguments.
Napi::Object QVNGroupManagerListener::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNGroupManagerListener;
  using P = QVNGroupManagerListenerPart;
  // Setters without getters: reading an accessor yields undefined.
  return defineClass(
      env, exports,
      {InstanceAccessor("onReceiveInviteFromGroup", nullptr, &W::setOn<P::RECEIVE_INVITE>),
       InstanceAccessor("onReceiveInviteAcceptionFromGroup", nullptr,
                        &W::setOn<P::RECEIVE_INVITE_ACCEPTION>),
       InstanceAccessor("onReceiveInviteDeclineFromGroup", nullptr,
                        &W::setOn<P::RECEIVE_INVITE_DECLINE>),
       InstanceAccessor("onAutoAcceptInvitationFromGroup", nullptr,
                        &W::setOn<P::AUTO_ACCEPT_INVITATION>),
       InstanceAccessor("onLeaveGroup", nullptr, &W::setOn<P::LEAVE_GROUP>),
       InstanceAccessor("onReceiveJoinGroupApplication", nullptr,
                        &W::setOn<P::RECEIVE_JOIN_APPLICATION>),
       InstanceAccessor("onReceiveAcceptionFromGroup", nullptr, &W::setOn<P::RECEIVE_ACCEPTION>),
       InstanceAccessor("onReceiveRejectionFromGroup", nullptr, &W::setOn<P::RECEIVE_REJECTION>),
       InstanceAccessor("onUpdateMyGroupList", nullptr, &W::setOn<P::UPDATE_MY_GROUP_LIST>),
       InstanceAccessor("onAddMutesFromGroup", nullptr, &W::setOn<P::ADD_MUTES>),
       InstanceAccessor("onRemoveMutesFromGroup", nullptr, &W::setOn<P::REMOVE_MUTES>),
       InstanceAccessor("onAddAdminFromGroup", nullptr, &W::setOn<P::ADD_ADMIN>),
       InstanceAccessor("onRemoveAdminFromGroup", nullptr, &W::setOn<P::REMOVE_ADMIN>),
       InstanceAccessor("onAssignOwnerFromGroup", nullptr, &W::setOn<P::ASSIGN_OWNER>),
       InstanceAccessor("onMemberJoinedGroup", nullptr, &W::setOn<P::MEMBER_JOINED>),
       InstanceAccessor("onMemberLeftGroup", nullptr, &W::setOn<P::MEMBER_LEFT>),
       InstanceAccessor("onUpdateAnnouncementFromGroup", nullptr,
                        &W::setOn<P::UPDATE_ANNOUNCEMENT>),
       InstanceAccessor("onUploadSharedFileFromGroup", nullptr, &W::setOn<P::UPLOAD_SHARED_FILE>),
       InstanceAccessor("onDeleteSharedFileFromGroup", nullptr,
                        &W::setOn<P::DELETE_SHARED_FILE>)});
}

Napi::Object QVNGroupManagerListener::NewInstance(Napi::Env env) { return newInstance(env); }

QVNGroupManagerListener::QVNGroupManagerListener(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNGroupManagerListener>(info) {
  // Without the module's environment the constructor's error is pending and the object is
  // not handed out.
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  // The slots come first because the part's functions live on this script object. On either
  // failure mPart stays empty.
  if (!environment || !QVNScriptSlots::prepare(Value())) return;
  mPart = std::make_shared<QVNGroupManagerListenerPart>(Value(), environment->handOff());
}

template <QVNGroupManagerListener::GroupCbType Kind>
void QVNGroupManagerListener::setOn(const Napi::CallbackInfo&, const Napi::Value& value) {
  // An object whose constructor returned early has no part, so the assignment is ignored.
  if (mPart) mPart->functions().assign(Kind, value);
}

}  // namespace quorvex
