/*
 * Gives script five write-only accessors for contact events and stores what is assigned through a
 * shared native part. The constructor builds that part once the environment and the script slots
 * are there; the setters are instances of one template, told apart by event kind.
 */
#include "QVNContactListener.h"

#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

using Part = QVNContactListenerPart;

Napi::Object QVNContactListener::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNContactListener;
  // Setters without getters: reading an accessor yields undefined.
  return defineClass(
      env, exports,
      {InstanceAccessor("onContactAdded", nullptr, &W::setOn<Part::CONTACT_ADDED>),
       InstanceAccessor("onContactDeleted", nullptr, &W::setOn<Part::CONTACT_DELETED>),
       InstanceAccessor("onContactInvited", nullptr, &W::setOn<Part::CONTACT_INVITED>),
       InstanceAccessor("onContactAgreed", nullptr, &W::setOn<Part::CONTACT_AGREED>),
       InstanceAccessor("onContactRefused", nullptr, &W::setOn<Part::CONTACT_REFUSED>)});
}

Napi::Object QVNContactListener::NewInstance(Napi::Env env) { return newInstance(env); }

QVNContactListener::QVNContactListener(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNContactListener>(info) {
  // Without the module's environment the constructor's error is pending and the object is
  // not handed out.
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  if (!environment || !QVNScriptSlots::prepare(Value())) return;
  mPart = std::make_shared<Part>(Value(), environment->handOff());
}

// The setter receives the value but no kind, so the kind is fixed at compile time:
// listener.onContactInvited = f runs the CONTACT_INVITED instance, which assigns f to that kind.
template <QVNContactListener::ContactCbType Kind>
void QVNContactListener::setOn(const Napi::CallbackInfo&, const Napi::Value& value) {
  if (mPart) mPart->functions().assign(Kind, value);
}

}  // namespace quorvex
