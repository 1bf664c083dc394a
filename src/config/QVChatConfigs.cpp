/*
 * Builds the client configuration together with the private-deployment settings it owns, and holds
 * the setters that do more than store a value.
 */
#include "QVChatConfigs.h"

namespace quorvex {

QVChatConfigs::QVChatConfigs(const std::string& resourcePath, const std::string& workPath,
                             const std::string& appKey, unsigned int deviceId)
    : mResourcePath(resourcePath),
      mWorkPath(workPath),
      mAppKey(appKey),
      mDeviceId(deviceId),
      mPrivateConfigs(std::make_unique<QVChatPrivateConfigs>()) {}

QVChatConfigs::~QVChatConfigs() = default;

void QVChatConfigs::setNumOfMessageLoaded(int count) {
  // A refused count keeps the earlier one: 0 after 50 leaves 50.
  if (count > 0) mNumOfMessageLoaded = count;
}

void QVChatConfigs::setLogLevel(QVLogLevel level) {
  mLogLevel = level;
  QVLog::getInstance(0)->setLogLevel(level);
}

}  // namespace quorvex
