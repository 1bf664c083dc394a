// The script class "QVDeviceInfo": one device the user is logged in on, with three read-write
// accessors, "resource", "deviceUUID" and "deviceName". Each reads a string (undefined when
// the object holds no record); assigning a string replaces the field in the shared record,
// any other value changes nothing.
//
// Ownership: the object shares its record (a change shows through every holder of it); it
// has no tie to the client that listed it.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNDEVICEINFO_H
#define QUORVEX_QVNDEVICEINFO_H

#include <napi.h>

#include <memory>
#include <string>

#include "QVDeviceInfo.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNDeviceInfo : public QVNObjectWrap<QVNDeviceInfo> {
 public:
  static constexpr const char* kClassName = "QVDeviceInfo";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNDeviceInfo(const Napi::CallbackInfo& info);

  void setDeviceInfo(std::shared_ptr<QVDeviceInfo> record) { mRecord = std::move(record); }

 private:
  Napi::Value getResource(const Napi::CallbackInfo& info);
  void setResource(const Napi::CallbackInfo& info, const Napi::Value& value);
  Napi::Value getDeviceUUID(const Napi::CallbackInfo& info);
  void setDeviceUUID(const Napi::CallbackInfo& info, const Napi::Value& value);
  Napi::Value getDeviceName(const Napi::CallbackInfo& info);
  void setDeviceName(const Napi::CallbackInfo& info, const Napi::Value& value);

  Napi::Value read(Napi::Env env, std::string QVDeviceInfo::*field) const;
  void write(std::string QVDeviceInfo::*field, const Napi::Value& value);

  std::shared_ptr<QVDeviceInfo> mRecord;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNDEVICEINFO_H
