// Runs the reader of the service's refusals of an account registration over one body, for
// the libFuzzer program (fuzz/session) and for the randomised test that runs in every build
// (tests/session). It uses nothing but the core.
//
// The body is read as the refusal of every status that has a meaning of its own, and one
// other. What must hold:
// - the error and the description read are no longer than the body;
// - the code is one of 105, 4, 205, 203 and 208; 105 only for status 400 and 4 only for 429,
//   each with the description read as the error's description.
// The sanitizers of the build catch the rest (deep nesting included).
#ifndef QUORVEX_TESTS_SESSION_ACCOUNTANSWERFUZZDRIVER_H
#define QUORVEX_TESTS_SESSION_ACCOUNTANSWERFUZZDRIVER_H

#include <string>

#include "FuzzDriver.h"
#include "QVAccountAnswer.h"
#include "QVError.h"

namespace quorvex {
namespace fuzz {

inline std::string checkAccountRefusal(long status, const std::string& body,
                                       const QVAccountAnswer& read) {
  QVError result(QVError::NO_ERROR, "");
  QVAccountAnswer::setRefusal(status, body, result);
  const std::string on = " on status " + std::to_string(status);
  switch (result.mErrorCode) {
    case QVError::USERNAME_TOO_LONG:
    case QVError::SERVICE_LIMIT_EXCEEDED: {
      const long expected = result.mErrorCode == QVError::USERNAME_TOO_LONG ? 400 : 429;
      if (status != expected) return "gave " + std::to_string(result.mErrorCode) + on;
      if (result.mDescription != read.description) return "lost the description" + on;
      return std::string();
    }
    case QVError::ILLEGAL_ARGUMENT:
    case QVError::USER_ALREADY_EXISTS:
    case QVError::REGISTRATION_FAILED:
      return std::string();
    default:
      return "gave code " + std::to_string(result.mErrorCode) + on;
  }
}

// The first broken rule in words; empty when the reader kept to them.
inline std::string readAccountAnswer(const std::string& body) {
  const QVAccountAnswer read = QVAccountAnswer::read(body);
  if (read.error.size() > body.size() || read.description.size() > body.size()) {
    return "read: more than the body holds";
  }
  for (long status : {400L, 429L, 500L}) {
    const std::string broken = checkAccountRefusal(status, body, read);
    if (!broken.empty()) return "setRefusal: " + broken;
  }
  return std::string();
}

}  // namespace fuzz
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_ACCOUNTANSWERFUZZDRIVER_H
