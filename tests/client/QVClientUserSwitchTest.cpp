// Users taking turns on one client: what alice's session leaves queued, and what script asks
// of the group manager once she has logged out, finds nothing of the next user's to change;
// bob's joined groups are read from his own database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "MUCBody.h"
#include "QVChatClientImpl.h"
#include "QVConfigManager.h"
#include "QVGroupManager.h"
#include "QVPathUtil.h"
#include "RawSqlite.h"
#include "TaskQueueHold.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

class QVClientUserSwitchTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    answerTokens();
    impl = std::make_unique<QVChatClientImpl>(testSettings());
    impl->init(makeConfigs("device"));
    groups = impl->getGroupManager();
  }
  void TearDown() override { impl.reset(); }

  void logIn(const std::string& user) {
    const std::shared_ptr<QVError> result =
        impl->login(user, kPassword, QVSessionManager::PASSWORD);
    ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << result->mDescription;
  }
  // The logged-in user is in the group: it is among the joined groups and in the user's file.
  void join(const std::string& id) { groups->insertMyGroup(groups->groupWithId(id)); }
  Names joinedIds() {
    QVError error;
    Names ids;
    for (const std::shared_ptr<QVGroup>& group : groups->allMyGroups(error)) {
      ids.push_back(group->groupId());
    }
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    return ids;
  }
  Names storedIds(const std::string& user) {
    const std::string file = impl->getConfigManager()->getPathUtil()->dbPathForUser(user);
    return RawSqlite(file).queryColumn("SELECT groupid FROM 'group' ORDER BY groupid");
  }

  // alice in group "ga" logs out while an event of her other device (she joined "ga" there)
  // waits on the callback thread; after the logout script asks to leave "ga", the way the
  // binding's leaveGroup does; then the event runs.
  void aliceLeavesSomethingBehind() {
    logIn("alice");
    join("ga");
    ASSERT_EQ(joinedIds(), Names{"ga"});
    {
      TaskQueueHold hold(*impl->getSessionManager()->getCallbackThread());
      ASSERT_TRUE(hold.started());
      // Standing in for the connection thread.
      groups->handleMultiDevicesGroupEvent(protocol::MUCBody::JOIN, "ga", {});
      impl->logout();
      QVError error;
      groups->leaveGroup("ga", error);
      EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
    }
    ASSERT_TRUE(TaskQueueHold(*impl->getSessionManager()->getCallbackThread()).started());
  }

  std::unique_ptr<QVChatClientImpl> impl;
  QVGroupManager* groups = nullptr;
};

TEST_F(QVClientUserSwitchTest, TheNextUsersJoinedGroupsAreHisOwn) {
  logIn("bob");
  join("gb");
  impl->logout();
  aliceLeavesSomethingBehind();

  logIn("bob");
  EXPECT_EQ(joinedIds(), Names{"gb"});
  EXPECT_EQ(storedIds("bob"), Names{"gb"});
  EXPECT_EQ(storedIds("alice"), Names{"ga"});
}

TEST_F(QVClientUserSwitchTest, ANextUserWithoutGroupsHasNone) {
  aliceLeavesSomethingBehind();

  logIn("bob");
  EXPECT_EQ(joinedIds(), Names{});
  EXPECT_EQ(storedIds("bob"), Names{});
}

}  // namespace
}  // namespace test
}  // namespace quorvex
