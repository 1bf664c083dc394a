// The login information as the script binding shows it: user name, password and cached REST
// token of the current login. QVConfigManager::LoginInfo is the one implementation.
//
// The reference operations hand out the fields themselves, for the login path of the core;
// a reader on another thread (the script binding, while a host pool thread logs in) takes
// the copies, each read under the lock that the core's writers of that field take.
#ifndef QUORVEX_QVLOGININFO_H
#define QUORVEX_QVLOGININFO_H

#include <string>

namespace quorvex {

class QVLoginInfo {
 public:
  virtual ~QVLoginInfo() = default;

  virtual std::string& loginUser() = 0;
  virtual std::string& loginPassword() = 0;
  virtual std::string& loginToken() = 0;

  virtual std::string loginUserCopy() const = 0;
  virtual std::string loginPasswordCopy() const = 0;
  virtual std::string loginTokenCopy() const = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOGININFO_H
