/*
 * Gives script its three text accessors over one shared device record. Every accessor only names a
 * field through a member pointer; read and write do the work and hold the single test for a
 * missing record. An object has no record until setDeviceInfo is called on it, whichever way it
 * was created.
 */
#include "QVNDeviceInfo.h"

#include "QVNValue.h"

namespace quorvex {

Napi::Object QVNDeviceInfo::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(
      env, exports,
      {InstanceAccessor<&QVNDeviceInfo::getResource, &QVNDeviceInfo::setResource>("resource"),
       InstanceAccessor<&QVNDeviceInfo::getDeviceUUID, &QVNDeviceInfo::setDeviceUUID>(
           "deviceUUID"),
       InstanceAccessor<&QVNDeviceInfo::getDeviceName, &QVNDeviceInfo::setDeviceName>(
           "deviceName")});
}

Napi::Object QVNDeviceInfo::NewInstance(Napi::Env env) { return newInstance(env); }

QVNDeviceInfo::QVNDeviceInfo(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNDeviceInfo>(info) {}

Napi::Value QVNDeviceInfo::getResource(const Napi::CallbackInfo& info) {
  return read(info.Env(), &QVDeviceInfo::mResource);
}

void QVNDeviceInfo::setResource(const Napi::CallbackInfo&, const Napi::Value& value) {
  write(&QVDeviceInfo::mResource, value);
}

Napi::Value QVNDeviceInfo::getDeviceUUID(const Napi::CallbackInfo& info) {
  return read(info.Env(), &QVDeviceInfo::mDeviceUUID);
}

void QVNDeviceInfo::setDeviceUUID(const Napi::CallbackInfo&, const Napi::Value& value) {
  write(&QVDeviceInfo::mDeviceUUID, value);
}

Napi::Value QVNDeviceInfo::getDeviceName(const Napi::CallbackInfo& info) {
  return read(info.Env(), &QVDeviceInfo::mDeviceName);
}

void QVNDeviceInfo::setDeviceName(const Napi::CallbackInfo&, const Napi::Value& value) {
  write(&QVDeviceInfo::mDeviceName, value);
}

Napi::Value QVNDeviceInfo::read(Napi::Env env, std::string QVDeviceInfo::*field) const {
  // Undefined marks a missing record; an empty string could not, since a field may hold one.
  if (!mRecord) return env.Undefined();
  return QVNValue::toScript(env, (*mRecord).*field);
}

void QVNDeviceInfo::write(std::string QVDeviceInfo::*field, const Napi::Value& value) {
  // Converts straight into the shared record, so nothing has to be stored back. Without a record
  // the assignment is dropped and script sees no error.
  if (mRecord) QVNValue::fromScript(value, &((*mRecord).*field));
}

}  // namespace quorvex
