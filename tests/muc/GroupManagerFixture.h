// A group manager over MucFixture's logged-in session, with a cancellation of its requests
// of the fixture's (as the client gives one) and a recording group listener registered, the
// manager's caches open to the tests (OpenGroupManager), groups made the way the service
// describes them, and the group and conversation rows read through the SQLite C API.
#ifndef QUORVEX_TESTS_GROUPMANAGERFIXTURE_H
#define QUORVEX_TESTS_GROUPMANAGERFIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "MucFixture.h"
#include "QVCancellation.h"
#include "QVGroupManager.h"
#include "QVMucMemberType.h"
#include "QVMucPrivate.h"
#include "RecordingGroupListener.h"

namespace quorvex {
namespace test {

class OpenGroupManager : public QVGroupManager {
 public:
  using QVGroupManager::mAllGroups;
  using QVGroupManager::mIsMyGroupLoaded;
  using QVGroupManager::mMyGroup;
  using QVGroupManager::mMyGroupsPageLimit;
  using QVGroupManager::QVGroupManager;
};

class GroupManagerFixture : public MucFixture {
 protected:
  using Texts = std::vector<std::string>;

  void SetUp() override {
    MucFixture::SetUp();
    if (HasFatalFailure()) return;
    makeManager();
  }
  // A new manager (the old one goes first) with a new cancellation of its requests.
  void makeManager() {
    manager.reset();
    requestCancellation = std::make_shared<QVCancellation>();
    manager = std::make_unique<OpenGroupManager>(configManager, session, database, &chatManager,
                                                 requestCancellation);
    manager->addListener(&groupListener);
  }
  void TearDown() override {
    manager.reset();
    MucFixture::TearDown();
  }

  // The manager's object of the id, with a subject and the user's role in it.
  std::shared_ptr<QVGroup> group(const std::string& id, int memberType = QVMucMemberType::MEMBER,
                                 const std::string& subject = "") {
    std::shared_ptr<QVGroup> made = manager->groupWithId(id);
    made->mPrivate->setSubject(subject.empty() ? "subject of " + id : subject);
    made->mPrivate->setMemberType(memberType);
    return made;
  }

  // The group ids of the rows, in the table's row order.
  Texts storedGroupIds() const {
    return file()->queryColumn("SELECT groupid FROM 'group' ORDER BY rowid");
  }
  // A conversation row of a group, as the chat side writes one.
  void storeConversation(const std::string& id) const {
    file()->exec("INSERT INTO conversation (id, type) VALUES ('" + id + "', 1)");
  }
  Texts conversationIds() const {
    return file()->queryColumn("SELECT id FROM conversation ORDER BY id");
  }
  // Every onUpdateMyGroupList call so far ("onUpdateMyGroupList g1 g2"), once the callback
  // thread has run everything posted before.
  Texts groupListUpdates() {
    drainCallbackThread();
    return groupListener.callsOf("onUpdateMyGroupList");
  }

  // Declared before the manager, so that it outlives it.
  RecordingGroupListener groupListener;
  std::shared_ptr<QVCancellation> requestCancellation;
  std::unique_ptr<OpenGroupManager> manager;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_GROUPMANAGERFIXTURE_H
