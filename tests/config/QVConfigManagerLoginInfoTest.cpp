/*
 * Checks that the copies handed out by the login record match what the manager's setters and
 * clearLoginInfo() last wrote, first on one thread and then with a writer racing a reader. The
 * tests keep the reference from loginInfo() and write through the manager, so both sides work on
 * the same record.
 */
#include "QVConfigManager.h"

#include <gtest/gtest.h>

#include <string>

#include "ConfigManagerFixture.h"
#include "WriterReaderRace.h"

namespace quorvex {
namespace {

class QVConfigManagerLoginInfoTest : public test::ConfigManagerFixture {
 protected:
  void SetUp() override {
    ConfigManagerFixture::SetUp();
    manager->init(configs);
  }
};

TEST_F(QVConfigManagerLoginInfoTest, TheCopiesFollowTheWritersAndTheClear) {
  QVLoginInfo& info = manager->loginInfo();
  manager->setUserName("alice");
  manager->setPassword("secret");
  manager->setLoginToken("t-1");
  EXPECT_EQ(info.loginUserCopy(), "alice");
  EXPECT_EQ(info.loginPasswordCopy(), "secret");
  EXPECT_EQ(info.loginTokenCopy(), "t-1");
  EXPECT_EQ(manager->password(), "secret");

  manager->clearLoginInfo();
  EXPECT_EQ(info.loginUserCopy(), "");
  EXPECT_EQ(info.loginPasswordCopy(), "");
  EXPECT_EQ(info.loginTokenCopy(), "");
}

// A login on one thread while another reads the record, as the script binding's
// asynchronous login and its reads of the login information do.
TEST_F(QVConfigManagerLoginInfoTest, CopiesReadWhileALoginWritesAreWholeValues) {
  // Switching between a short and a long text changes the length and usually the storage of a
  // string, so a read that overlapped a write would give a mixed value.
  const std::string users[] = {"alice", "a-much-longer-user-name-than-alice-for-the-heap"};
  const std::string secrets[] = {"pw", "a-password-long-enough-not-to-fit-in-place-0123456789"};
  QVLoginInfo& info = manager->loginInfo();
  const bool whole = test::readerSawOnlyWholeStates(
      [&](bool second) {
        manager->setUserName(users[second]);
        manager->setPassword(secrets[second]);
        // The token takes the opposite secret to the password: with second false, the password is
        // "pw" and the token is the long text.
        manager->setLoginToken(secrets[!second]);
      },
      [&] {
        const std::string user = info.loginUserCopy();
        const std::string password = info.loginPasswordCopy();
        const std::string token = info.loginTokenCopy();
        // Each value is checked alone because the three setters are separate calls, so a reader
        // may rightly see a new user with an old password. Empty text is not accepted, so a first
        // write must precede the first read.
        return (user == users[0] || user == users[1]) &&
               (password == secrets[0] || password == secrets[1]) &&
               (token == secrets[0] || token == secrets[1]);
      });
  EXPECT_TRUE(whole);
}

}  // namespace
}  // namespace quorvex
