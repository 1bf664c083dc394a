// The script class "QVConnectionListener": hears that the connection came up ("onConnect",
// no arguments), was lost ("onDisconnect", a "QVError" with the reason) or answered a
// keep-alive ("onPong", no arguments).
//
//   const listener = new QVConnectionListener();
//   listener.onDisconnect = (error) => console.log(error.errorCode);
//   client.addConnectionListener(listener);
//
// The accessors are write-only: a function replaces the event's function, any other value
// is ignored, and reading gives undefined. An event whose function is unassigned when it is
// delivered is dropped.
//
// Ownership: the wrapper holds one share of the native part (QVNConnectionListenerPart);
// a client holds another while the listener is registered with it, and keeps the script
// object alive for as long.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCONNECTIONLISTENER_H
#define QUORVEX_QVNCONNECTIONLISTENER_H

#include <napi.h>

#include <memory>

#include "QVNConnectionListenerPart.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNConnectionListener : public QVNObjectWrap<QVNConnectionListener> {
 public:
  static constexpr const char* kClassName = "QVConnectionListener";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNConnectionListener(const Napi::CallbackInfo& info);

  // The core listener; empty only when the constructor failed.
  const std::shared_ptr<QVNConnectionListenerPart>& part() const { return mPart; }

 private:
  void setOnConnectCallback(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnDisconnectCallback(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnPongCallback(const Napi::CallbackInfo& info, const Napi::Value& value);
  void assign(QVNConnectionListenerPart::ConnectionCbType kind, const Napi::Value& value);

  std::shared_ptr<QVNConnectionListenerPart> mPart;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCONNECTIONLISTENER_H
