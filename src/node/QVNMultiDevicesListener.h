// The script class "QVMultiDevicesListener": hears the contact operations
// ("onContactMultiDevicesEvent": operation, target, ext) and group operations
// ("onGroupMultiDevicesEvent": operation, target, users) that the user made on another
// device. The operations are the numbers of QVMultiDevicesListener::MultiDevicesOperation.
//
//   const listener = new QVMultiDevicesListener();
//   listener.onGroupMultiDevicesEvent = (operation, groupId, users) => ...;
//   client.addMultiDevicesListener(listener);
//
// The accessors are write-only, as those of "QVConnectionListener" are.
//
// Ownership: the wrapper holds one share of the native part (QVNMultiDevicesListenerPart);
// a client holds another while the listener is registered with it, and keeps the script
// object alive for as long.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNMULTIDEVICESLISTENER_H
#define QUORVEX_QVNMULTIDEVICESLISTENER_H

#include <napi.h>

#include <memory>

#include "QVNMultiDevicesListenerPart.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNMultiDevicesListener : public QVNObjectWrap<QVNMultiDevicesListener> {
 public:
  static constexpr const char* kClassName = "QVMultiDevicesListener";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNMultiDevicesListener(const Napi::CallbackInfo& info);

  // The core listener; empty only when the constructor failed.
  const std::shared_ptr<QVNMultiDevicesListenerPart>& part() const { return mPart; }

 private:
  void setOnContactMultiDevicesEvent(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnGroupMultiDevicesEvent(const Napi::CallbackInfo& info, const Napi::Value& value);

  std::shared_ptr<QVNMultiDevicesListenerPart> mPart;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNMULTIDEVICESLISTENER_H
