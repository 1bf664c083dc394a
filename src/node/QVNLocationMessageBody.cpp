/*
 * Makes positions available to script as message bodies, with accessors bound to the native
 * latitude, longitude and address. The constructor creates the native body only when both
 * coordinates convert; otherwise that is left to setLocationMessageBody.
 */
#include "QVNLocationMessageBody.h"

#include <string>

namespace quorvex {

Napi::Object QVNLocationMessageBody::Init(Napi::Env env, Napi::Object exports) {
  using B = QVLocationMessageBody;
  return defineClass(
      env, exports,
      {typeGetter(), setter<&B::setLatitude>("setLatitude"), getter<&B::latitude>("latitude"),
       setter<&B::setLongitude>("setLongitude"), getter<&B::longitude>("longitude"),
       setter<&B::setAddress>("setAddress"), getter<&B::address>("address")});
}

Napi::Object QVNLocationMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNLocationMessageBody::QVNLocationMessageBody(const Napi::CallbackInfo& info)
    : QVNBodyWrap<QVNLocationMessageBody, QVLocationMessageBody>(info) {
  double latitude = 0;
  double longitude = 0;
  if (info.Length() < 2 || !QVNValue::fromScript(info[0], &latitude) ||
      !QVNValue::fromScript(info[1], &longitude)) {
    return;
  }
  std::string address;
  // The result goes unchecked because the address is optional: (1.5, 2.5) and (1.5, 2.5, 7) both
  // give an empty one.
  if (info.Length() >= 3) QVNValue::fromScript(info[2], &address);
  hold(std::make_shared<QVLocationMessageBody>(latitude, longitude, address));
}

}  // namespace quorvex
