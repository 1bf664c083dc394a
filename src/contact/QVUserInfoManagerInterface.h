// What the client hands out as the user profile manager: publishing the logged-in user's
// own profile attributes and fetching chosen attributes of any users. Each call is one
// blocking REST exchange whose answer comes back as JSON text; see QVUserInfoManager for the
// codes and the threads.
#ifndef QUORVEX_QVUSERINFOMANAGERINTERFACE_H
#define QUORVEX_QVUSERINFOMANAGERINTERFACE_H

#include <string>
#include <vector>

#include "QVError.h"

namespace quorvex {

class QVUserInfoManagerInterface {
 public:
  virtual ~QVUserInfoManagerInterface() = default;

  // Sets the attributes named by the members of a JSON object (member name = attribute
  // name). On success `response` takes the text of the answer's "data" object and `error`
  // is 0; on failure `response` is left as it was.
  virtual void updateOwnUserInfo(const std::string& userInfoJson, std::string& response,
                                 QVError& error) = 0;
  // The attributes `properties` of the users `targets`; `response` as above.
  virtual void fetchUsersPropertyByType(const std::vector<std::string>& targets,
                                        const std::vector<std::string>& properties,
                                        std::string& response, QVError& error) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVUSERINFOMANAGERINTERFACE_H
