/*
 * Ties the accessors of the script class to the function slots of one native listener part. The
 * constructor makes that part from the script object and the environment's event hand-off. After
 * that, assigning to an accessor runs setOn, which passes the value on under the event kind fixed
 * in its template argument.
 */
#include "QVNChatroomManagerListener.h"

#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

Napi::Object QVNChatroomManagerListener::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNChatroomManagerListener;
  using P = QVNChatroomManagerListenerPart;
  // Setters without getters: reading an accessor yields undefined.
  return defineClass(
      env, exports,
      {InstanceAccessor("onLeaveChatroom", nullptr, &W::setOn<P::LEAVE_CHATROOM>),
       InstanceAccessor("onMemberJoinedChatroom", nullptr, &W::setOn<P::MEMBER_JOINED>),
       InstanceAccessor("onMemberLeftChatroom", nullptr, &W::setOn<P::MEMBER_LEFT>),
       InstanceAccessor("onAddMutesFromChatroom", nullptr, &W::setOn<P::ADD_MUTES>),
       InstanceAccessor("onRemoveMutesFromChatroom", nullptr, &W::setOn<P::REMOVE_MUTES>),
       InstanceAccessor("onAddAdminFromChatroom", nullptr, &W::setOn<P::ADD_ADMIN>),
       InstanceAccessor("onRemoveAdminFromChatroom", nullptr, &W::setOn<P::REMOVE_ADMIN>),
       InstanceAccessor("onAssignOwnerFromChatroom", nullptr, &W::setOn<P::ASSIGN_OWNER>),
       InstanceAccessor("onUpdateAnnouncementFromChatroom", nullptr,
                        &W::setOn<P::UPDATE_ANNOUNCEMENT>)});
}

Napi::Object QVNChatroomManagerListener::NewInstance(Napi::Env env) { return newInstance(env); }

QVNChatroomManagerListener::QVNChatroomManagerListener(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNChatroomManagerListener>(info) {
  // Without the module's environment the constructor's error is pending and the object is
  // not handed out.
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  // The slots must be on the script object before the part is made, because the part's functions
  // live there. On either failure mPart stays null.
  if (!environment || !QVNScriptSlots::prepare(Value())) return;
  mPart = std::make_shared<QVNChatroomManagerListenerPart>(Value(), environment->handOff());
}

// Kind is both the event and the index of its function, so an accessor paired with the wrong kind
// in Init would feed another event.
template <QVNChatroomManagerListener::ChatroomCbType Kind>
void QVNChatroomManagerListener::setOn(const Napi::CallbackInfo&, const Napi::Value& value) {
  // Without a part, after a failed constructor, the assignment is ignored.
  if (mPart) mPart->functions().assign(Kind, value);
}

}  // namespace quorvex
