/*
 * Keeps user names with their passwords, and issued tokens with their users, in two maps under one
 * mutex. Names pass through canonical before they are stored or looked up, so "Alice" and "alice"
 * are one account.
 */
#include "FakeAccounts.h"

#include <algorithm>
#include <cctype>

namespace quorvex {
namespace test {

std::string FakeAccounts::canonical(const std::string& user) {
  std::string lower = user;
  // std::tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool FakeAccounts::addUser(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(mMutex);
  // emplace leaves an existing entry untouched and reports false in second.
  return mPasswords.emplace(canonical(user), password).second;
}

bool FakeAccounts::hasUser(const std::string& user) const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mPasswords.count(canonical(user)) > 0;
}

FakeAccounts::Check FakeAccounts::check(const std::string& user,
                                        const std::string& password) const {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto found = mPasswords.find(canonical(user));
  if (found == mPasswords.end()) return Check::NoSuchUser;
  return found->second == password ? Check::Ok : Check::WrongPassword;
}

std::string FakeAccounts::issueToken(const std::string& user) {
  std::lock_guard<std::mutex> lock(mMutex);
  const std::string name = canonical(user);
  if (mPasswords.count(name) == 0) return std::string();
  // The counter keeps tokens distinct even for one user: "fake-token-1-alice", then
  // "fake-token-2-alice".
  const std::string token = "fake-token-" + std::to_string(++mIssued) + "-" + name;
  mTokens[token] = name;
  return token;
}

std::string FakeAccounts::userOfToken(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto found = mTokens.find(token);
  return found == mTokens.end() ? std::string() : found->second;
}

// Takes no lock here, since userOfToken and check lock the non-recursive mutex themselves. A token
// that is not empty decides alone; the password is then ignored.
bool FakeAccounts::acceptsLogin(const std::string& user, const std::string& password,
                                const std::string& token) const {
  const std::string name = canonical(user);
  if (!token.empty()) return userOfToken(token) == name;
  return !password.empty() && check(name, password) == Check::Ok;
}

}  // namespace test
}  // namespace quorvex
