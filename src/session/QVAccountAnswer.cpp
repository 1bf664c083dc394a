/*
 * Turns the HTTP status and JSON body of a refused registration into a QVError: read extracts two
 * strings, and setRefusal applies the first rule that matches them.
 */
#include "QVAccountAnswer.h"

#include <rapidjson/document.h>

#include "QVJsonMemberReader.h"

namespace quorvex {

namespace {

const char* const kUserNameTooLong = "USERNAME_TOO_LONG";
// The server's answer when the application's plan allows no more users.
const char* const kPlanLimitReached =
    "You have exceeded the limit of the community edition,Please upgrade to the enterprise "
    "edition";

}  // namespace

QVAccountAnswer QVAccountAnswer::read(const std::string& body) {
  QVAccountAnswer read;
  rapidjson::Document document;
  // Both members are still empty here, so setRefusal ends at REGISTRATION_FAILED whatever the
  // status.
  if (!QVJsonMemberReader::parse(body, document)) return read;
  QVJsonMemberReader::readString(document, "error", read.error);
  QVJsonMemberReader::readString(document, "error_description", read.description);
  return read;
}

void QVAccountAnswer::setRefusal(long status, const std::string& body, QVError& result) {
  const QVAccountAnswer answer = read(body);
  // Status and description must both match, and the text exactly; otherwise the error name
  // decides. A 429 with another description and "illegal_argument" therefore gives
  // ILLEGAL_ARGUMENT.
  if (status == 400 && answer.description == kUserNameTooLong) {
    result.setErrorCode(QVError::USERNAME_TOO_LONG, answer.description);
  } else if (status == 429 && answer.description == kPlanLimitReached) {
    result.setErrorCode(QVError::SERVICE_LIMIT_EXCEEDED, answer.description);
  } else if (answer.error == "illegal_argument") {
    // From here on only the code is passed, so the server's description is not carried into the
    // result.
    result.setErrorCode(QVError::ILLEGAL_ARGUMENT);
  } else if (answer.error == "duplicate_unique_property_exists") {
    result.setErrorCode(QVError::USER_ALREADY_EXISTS);
  } else {
    result.setErrorCode(QVError::REGISTRATION_FAILED);
  }
}

}  // namespace quorvex
