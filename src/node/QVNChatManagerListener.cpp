/*
 * Lets script assign functions to the chat manager's events through eight setters over one native
 * part. Construction looks up the environment, prepares the script slots on the new object and
 * only then builds the part with the environment's hand-off. Each setter is the same template
 * instantiated with an event kind, and passes the assigned value to the part's function table
 * under that kind.
 */
#include "QVNChatManagerListener.h"

#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

using Part = QVNChatManagerListenerPart;

Napi::Object QVNChatManagerListener::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNChatManagerListener;
  // Setters without getters: reading an accessor yields undefined.
  return defineClass(
      env, exports,
      {InstanceAccessor("onReceiveMessages", nullptr, &W::assign<Part::RECEIVE_MESSAGES>),
       InstanceAccessor("onReceiveCmdMessages", nullptr, &W::assign<Part::RECEIVE_CMD_MESSAGES>),
       InstanceAccessor("onMessageStatusChanged", nullptr,
                        &W::assign<Part::MESSAGE_STATUS_CHANGED>),
       InstanceAccessor("onMessageAttachmentsStatusChanged", nullptr,
                        &W::assign<Part::MESSAGE_ATTACHMENTS_STATUS_CHANGED>),
       InstanceAccessor("onReceiveHasReadAcks", nullptr, &W::assign<Part::RECEIVE_HAS_READ_ACKS>),
       InstanceAccessor("onReceiveHasDeliveredAcks", nullptr,
                        &W::assign<Part::RECEIVE_HAS_DELIVERED_ACKS>),
       InstanceAccessor("onReceiveRecallMessages", nullptr,
                        &W::assign<Part::RECEIVE_RECALL_MESSAGES>),
       InstanceAccessor("onUpdateConversationList", nullptr,
                        &W::assign<Part::UPDATE_CONVERSATION_LIST>)});
}

Napi::Object QVNChatManagerListener::NewInstance(Napi::Env env) { return newInstance(env); }

QVNChatManagerListener::QVNChatManagerListener(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNChatManagerListener>(info) {
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  if (!environment) return;  // the error fails the new expression
  if (!QVNScriptSlots::prepare(Value())) return;
  // Comes last because the part's functions live in the slots prepared just above; an early return
  // leaves mPart empty.
  mPart = std::make_shared<Part>(Value(), environment->handOff());
}

template <QVNChatManagerListener::ChatManagerCbType Kind>
void QVNChatManagerListener::assign(const Napi::CallbackInfo&, const Napi::Value& value) {
  // Kind doubles as the slot index, so a value set through "onReceiveHasReadAcks" goes to slot 4.
  if (mPart) mPart->functions().assign(Kind, value);
}

}  // namespace quorvex
