// Runs the readers of the token, security, device-listing and sign-out answers over one
// answer text, for the libFuzzer program (fuzz/config) and for the randomised test that
// runs in every build (tests/config). It uses nothing but the core.
//
// The text is read as each of those answers. What must hold:
// - every reader gives 0 or 303, and with 303 its outputs are as they were;
// - a token read is never empty; the encryption type read is 0 or 1;
// - the listing makes at most one device per two bytes of answer.
// The sanitizers of the build catch the rest.
#ifndef QUORVEX_TESTS_CONFIG_CONFIGANSWERSFUZZDRIVER_H
#define QUORVEX_TESTS_CONFIG_CONFIGANSWERSFUZZDRIVER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "QVConfigManager.h"
#include "QVDeviceInfo.h"
#include "QVError.h"

namespace quorvex {
namespace fuzz {

inline bool isReaderCode(int code) {
  return code == QVError::NO_ERROR || code == QVError::SERVER_UNKNOWN_ERROR;
}

inline std::string checkToken(const std::string& answer) {
  const std::string untouched = "untouched";
  std::string token = untouched;
  const int code = QVConfigManager::readTokenAnswer(answer, token);
  if (!isReaderCode(code)) return "gave code " + std::to_string(code);
  if (code != QVError::NO_ERROR) {
    return token == untouched ? std::string() : "wrote the token of an answer it refused";
  }
  return token.empty() ? "read an empty token" : std::string();
}

inline std::string checkSecurity(const std::string& answer) {
  constexpr int kUntouched = -7;
  const std::string untouched = "untouched";
  std::string publicKey = untouched;
  int encryptType = kUntouched;
  const int code = QVConfigManager::readSecurityAnswer(answer, publicKey, encryptType);
  if (!isReaderCode(code)) return "gave code " + std::to_string(code);
  if (code != QVError::NO_ERROR && (publicKey != untouched || encryptType != kUntouched)) {
    return "wrote the outputs of an answer it refused";
  }
  if (encryptType != kUntouched && encryptType != 0 && encryptType != 1) {
    return "read the encryption type " + std::to_string(encryptType);
  }
  return std::string();
}

inline std::string checkDevices(const std::string& answer) {
  std::vector<std::shared_ptr<QVDeviceInfo>> devices;
  const int code = QVConfigManager::readDevicesAnswer(answer, devices);
  if (!isReaderCode(code)) return "gave code " + std::to_string(code);
  if (code != QVError::NO_ERROR && !devices.empty())
    return "listed devices of an answer it refused";
  if (devices.size() * 2 > answer.size()) return "more devices than the answer can hold";
  for (const auto& device : devices) {
    if (!device) return "a null device";
  }
  return std::string();
}

inline std::string checkSignOut(const std::string& answer) {
  const int code = QVConfigManager::readSignOutAnswer(answer);
  return isReaderCode(code) ? std::string() : "gave code " + std::to_string(code);
}

// The first broken rule in words; empty when every reader kept to them.
inline std::string readConfigAnswer(const std::string& answer) {
  return firstBroken({
      {"readTokenAnswer", checkToken(answer)},
      {"readSecurityAnswer", checkSecurity(answer)},
      {"readDevicesAnswer", checkDevices(answer)},
      {"readSignOutAnswer", checkSignOut(answer)},
  });
}

}  // namespace fuzz
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONFIG_CONFIGANSWERSFUZZDRIVER_H
