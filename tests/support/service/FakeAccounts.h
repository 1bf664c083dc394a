// The fake service's users and the tokens it has handed out. User names are kept in lower
// case, as the service compares them; tokens are made up per issue and never expire.
//
// Plain data behind one lock of its own, held only inside each member: safe from any thread,
// and never held while anything else is called, so any other lock may be held around it.
#ifndef QUORVEX_TESTS_FAKEACCOUNTS_H
#define QUORVEX_TESTS_FAKEACCOUNTS_H

#include <map>
#include <mutex>
#include <string>

namespace quorvex {
namespace test {

class FakeAccounts {
 public:
  enum class Check { Ok, WrongPassword, NoSuchUser };

  static std::string canonical(const std::string& user);

  // False when the user exists already (the password is then left as it was).
  bool addUser(const std::string& user, const std::string& password);
  bool hasUser(const std::string& user) const;
  Check check(const std::string& user, const std::string& password) const;
  // A new token for a user who exists; "" otherwise.
  std::string issueToken(const std::string& user);
  // The user a token was issued to; "" for a token never issued.
  std::string userOfToken(const std::string& token) const;
  // A login on the message server: the user's password, or a token issued to the user.
  bool acceptsLogin(const std::string& user, const std::string& password,
                    const std::string& token) const;

 private:
  mutable std::mutex mMutex;
  std::map<std::string, std::string> mPasswords;
  std::map<std::string, std::string> mTokens;  // token -> user
  unsigned long mIssued = 0;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEACCOUNTS_H
