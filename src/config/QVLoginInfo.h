// The login information as the script binding shows it: user name, password and cached REST
// token of the current login. QVConfigManager::LoginInfo is the one implementation.
//
// The operations hand out the fields themselves, so writers (the session manager at login,
// the token operations) assign through them. No lock: see QVConfigManager.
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
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOGININFO_H
