/*
 * Takes the functions script assigns to three write-only accessors and passes them to a shared
 * native part, the object a client registers with its core. The constructor makes that part from
 * the script object and the environment's hand-off; the setters only name their event kind and go
 * through assign().
 */
#include "QVNConnectionListener.h"

#include "QVNEnvironment.h"
#include "QVNScriptSlots.h"

namespace quorvex {

using Part = QVNConnectionListenerPart;

Napi::Object QVNConnectionListener::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(
      env, exports,
      {InstanceAccessor("onConnect", nullptr, &QVNConnectionListener::setOnConnectCallback),
       InstanceAccessor("onDisconnect", nullptr, &QVNConnectionListener::setOnDisconnectCallback),
       InstanceAccessor("onPong", nullptr, &QVNConnectionListener::setOnPongCallback)});
}

Napi::Object QVNConnectionListener::NewInstance(Napi::Env env) { return newInstance(env); }

QVNConnectionListener::QVNConnectionListener(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNConnectionListener>(info) {
  QVNEnvironment* environment = QVNEnvironment::of(info.Env());
  if (!environment) return;
  // The slots must be ready before the part is made, since its functions live on them. On failure
  // mPart stays empty.
  if (!QVNScriptSlots::prepare(Value())) return;
  mPart = std::make_shared<Part>(Value(), environment->handOff());
}

void QVNConnectionListener::setOnConnectCallback(const Napi::CallbackInfo&,
                                                 const Napi::Value& value) {
  assign(Part::CB_CONNECT, value);
}

void QVNConnectionListener::setOnDisconnectCallback(const Napi::CallbackInfo&,
                                                    const Napi::Value& value) {
  assign(Part::CB_DISCONNECT, value);
}

void QVNConnectionListener::setOnPongCallback(const Napi::CallbackInfo&,
                                              const Napi::Value& value) {
  assign(Part::CB_PONG, value);
}

// The kind doubles as the slot number: listener.onPong = f puts f in slot 2. Without a part the
// assignment is dropped.
void QVNConnectionListener::assign(Part::ConnectionCbType kind, const Napi::Value& value) {
  if (mPart) mPart->functions().assign(kind, value);
}

}  // namespace quorvex
