// What the rest of the client sees of the usage reporter: the facts every upload carries,
// the network kind, and the REST report. QVDataReport is the one implementation; the session
// manager and the other managers reach it through QVDataReport::get_instance().
//
// Thread safety: every operation may be called from any thread and returns quickly; nothing
// the reporter does reaches the caller as an error.
#ifndef QUORVEX_QVDATAREPORTINTERFACE_H
#define QUORVEX_QVDATAREPORTINTERFACE_H

#include <string>

namespace quorvex {

class QVDataReportInterface {
 public:
  // The facts about the client sent with every upload; empty when unknown.
  struct QVSysProperty {
    std::string uid;         // the user name
    std::string sdkVersion;  // QVConfigManager::sdkVersion()
    std::string osVersion;   // QVChatConfigs::getOsVersion()
    // "", "cable", "wifi", "mobile" or "has_network"; empty means no network.
    std::string network;
  };

  virtual ~QVDataReportInterface() = default;

  // Each non-empty field replaces the stored one; a new user name is sampled afresh.
  virtual void setSysProperty(QVSysProperty property) = 0;
  // A change to a non-empty kind uploads the waiting events.
  virtual void setNetworkType(const std::string& type) = 0;
  // A REST call that took `spend` milliseconds and answered `code` (an error unless 200).
  virtual void reportWithRestEvent(int spend, short code, const std::string& desc,
                                   const std::string& method, const std::string& url) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVDATAREPORTINTERFACE_H
