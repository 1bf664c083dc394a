// How the service's refusal of an account registration is read: the string members "error"
// and "error_description" of its body, and the error code they give with the HTTP status.
// The body goes through the depth-bounded parse the message readers use
// (QVJsonMemberReader): no body, however deeply nested, can exhaust the stack, and one that
// does not parse (or is no object) names no error.
//
// A plain value; the static members are safe from any thread.
#ifndef QUORVEX_QVACCOUNTANSWER_H
#define QUORVEX_QVACCOUNTANSWER_H

#include <string>

#include "QVError.h"

namespace quorvex {

class QVAccountAnswer {
 public:
  // Empty when the body has no such string member.
  std::string error;
  std::string description;

  static QVAccountAnswer read(const std::string& body);
  // The result of a registration refused with `status` and `body`: 105 with its description
  // for 400 "USERNAME_TOO_LONG", 4 with its description for 429 and the plan-limit text,
  // 205 for "illegal_argument", 203 for "duplicate_unique_property_exists", else 208.
  static void setRefusal(long status, const std::string& body, QVError& result);
};

}  // namespace quorvex

#endif  // QUORVEX_QVACCOUNTANSWER_H
