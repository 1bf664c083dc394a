// Downloads the service's configuration of real-time communication, "rtcconfig.json", for
// the application key, and keeps four of its values: "turn", "ws" and "location" from the top
// level and "candidate_map" (as compact JSON text) from inside the required "rtc" object.
//
//   QVRTCConfigManager rtc(configManager.get());
//   auto error = rtc.getRTCConfigFromServer();   // code 0: downloaded and parsed
//   if (error->mErrorCode == QVError::NO_ERROR) use(rtc.turn(), rtc.ws());
//
// The file comes from the address the client configuration names, else from a default
// address of the deployment (one for clients that use HTTPS only, one for the others), with
// a fallback address given by the host's numeric address after a transfer failure.
//
// Ownership: the configuration manager is not owned; it must outlive this object.
// Thread safety: none; one caller at a time. getRTCConfigFromServer() blocks its caller for
// up to two request time-outs, so it belongs on a worker thread.
#ifndef QUORVEX_QVRTCCONFIGMANAGER_H
#define QUORVEX_QVRTCCONFIGMANAGER_H

#include <memory>
#include <string>

#include "QVError.h"

namespace quorvex {

class QVConfigManager;

class QVRTCConfigManager {
 public:
  // The deployment's addresses of the file, each without a query.
  struct Addresses {
    std::string secureDefault;  // clients that use HTTPS only
    std::string plainDefault;   // the other clients
    std::string fallback;       // by numeric address, after a transfer failure
  };

  static constexpr long kTimeoutSeconds = 32;
  static constexpr int kAttempts = 2;

  // `configManager` must not be null.
  explicit QVRTCConfigManager(QVConfigManager* configManager);
  virtual ~QVRTCConfigManager();
  QVRTCConfigManager(const QVRTCConfigManager&) = delete;
  QVRTCConfigManager& operator=(const QVRTCConfigManager&) = delete;

  // The built-in addresses (placeholders until a deployment sets its own).
  static Addresses defaultAddresses();
  void setAddresses(const Addresses& addresses) { mAddresses = addresses; }
  const Addresses& addresses() const { return mAddresses; }

  // The address of the file with "?app_key=" and the encoded application key: the client
  // configuration's own address when it names one, else the fallback when asked for, else
  // the default address.
  std::string buildRTCConfigUrl(bool useFallbackAddress);
  // Percent-encodes every byte but ASCII letters, digits and "-_.~".
  static std::string url_encode(const std::string& text);
  // At most two attempts; code 0 when the file was downloaded and parsed, 300 after a
  // transfer failure or 408 (the next attempt goes to the fallback address), 307 after
  // another HTTP status, 303 for a file without "rtc". The values are emptied first.
  std::shared_ptr<QVError> getRTCConfigFromServer();
  // Code 0, with the values taken, or 303 when the text is not JSON or has no "rtc".
  std::shared_ptr<QVError> parseRtcConfig(const std::string& text);
  // Empties the four values.
  void reset();

  const std::string& turn() const { return mTurn; }
  const std::string& ws() const { return mWs; }
  const std::string& candidateMap() const { return mCandidateMap; }
  const std::string& location() const { return mLocation; }

 private:
  std::string mTurn;
  std::string mWs;
  std::string mCandidateMap;
  std::string mLocation;
  QVConfigManager* mConfigManager;
  Addresses mAddresses = defaultAddresses();
};

}  // namespace quorvex

#endif  // QUORVEX_QVRTCCONFIGMANAGER_H
