// One device on which a user is logged in, as the service lists it: the device's resource
// and, when the service knows them, its identifier and name. Returned by
// QVConfigManager::getLoggedInDevicesFromServer and held by std::shared_ptr; the script
// binding shows it as "QVDeviceInfo" with read-write accessors over the three fields.
//
// A plain record: no base, no lock. One thread fills it, then hands it on.
#ifndef QUORVEX_QVDEVICEINFO_H
#define QUORVEX_QVDEVICEINFO_H

#include <string>

namespace quorvex {

struct QVDeviceInfo {
  std::string mResource;    // "res"; the resource a sign-out names
  std::string mDeviceUUID;  // "device_uuid"; empty when the service gives none
  std::string mDeviceName;  // "device_name"; empty when the service gives none
};

}  // namespace quorvex

#endif  // QUORVEX_QVDEVICEINFO_H
