/*
 * Ties a script object to the native part that hears the core. The constructor prepares the
 * object's slots and then builds the part with this environment's hand-off. From then on the
 * setters only store functions by kind, and events reach script through the part, not through this
 * class.
 */
#include "QVNMultiDevicesListener.h"

#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

using Part = QVNMultiDevicesListenerPart;

Napi::Object QVNMultiDevicesListener::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(
      env, exports,
      {InstanceAccessor("onContactMultiDevicesEvent", nullptr,
                        &QVNMultiDevicesListener::setOnContactMultiDevicesEvent),
       InstanceAccessor("onGroupMultiDevicesEvent", nullptr,
                        &QVNMultiDevicesListener::setOnGroupMultiDevicesEvent)});
}

Napi::Object QVNMultiDevicesListener::NewInstance(Napi::Env env) { return newInstance(env); }

QVNMultiDevicesListener::QVNMultiDevicesListener(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNMultiDevicesListener>(info) {
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  // Each early return leaves mPart null, which is why both setters test it.
  if (!environment) return;
  // The slots must exist before the part, which works with the functions kept there.
  if (!QVNScriptSlots::prepare(Value())) return;
  mPart = std::make_shared<Part>(Value(), environment->handOff());
}

void QVNMultiDevicesListener::setOnContactMultiDevicesEvent(const Napi::CallbackInfo&,
                                                            const Napi::Value& value) {
  if (mPart) mPart->functions().assign(Part::CB_CONTACT, value);
}

void QVNMultiDevicesListener::setOnGroupMultiDevicesEvent(const Napi::CallbackInfo&,
                                                          const Napi::Value& value) {
  if (mPart) mPart->functions().assign(Part::CB_GROUP, value);
}

}  // namespace quorvex
