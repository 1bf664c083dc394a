// The group manager's skeleton over a logged-in session: one live object per id, the joined
// groups in memory and in the user's database, the list update on the callback thread, the
// checks before group operations, and the specification fetch that the joined check uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GroupManagerFixture.h"
#include "LogCapture.h"
#include "QVChatConfigs.h"
#include "QVDatabase.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Groups = QVGroupManager::Groups;

// Keeps the order of the list, which several tests compare. A null entry becomes "<null>", so that
// it shows as a failed comparison instead of a crash.
std::vector<std::string> idsOf(const Groups& groups) {
  std::vector<std::string> ids;
  for (const auto& group : groups) ids.push_back(group ? group->groupId() : "<null>");
  return ids;
}

// The tests look into the manager's own state: mMyGroup has the joined groups by id, mAllGroups
// the entry for each object handed out, and mIsMyGroupLoaded tells whether the joined groups are
// to be taken from memory or still from the database.
class QVGroupManagerTest : public GroupManagerFixture {
 protected:
  // When on, leaving a group also removes its conversation. Tests that do not call this expect it
  // to be on.
  void setDeleteOnExit(bool on) { configs->setDeleteMessageAsExitGroup(on); }
  // Starts `writer`, a thread that holds the store inside a transaction until `gate` opens;
  // false when it did not come to hold it in time. The caller opens the gate and joins it.
  bool holdStore(Gate& gate, std::thread& writer) {
    // The promise is kept from inside the transaction, so a ready future means that the store is
    // really held and not merely that the thread has started.
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    // The lambda is mutable because set_value() changes the promise it owns. The gate is captured
    // by reference and has to outlive the thread.
    writer = std::thread([this, &gate, holding = std::move(holding)]() mutable {
      database->writeInOneTransaction([&] {
        holding.set_value();
        gate.wait();
      });
    });
    // After false the thread may still be waiting, so the caller has to open the gate and join in
    // that case too; destroying a joinable std::thread ends the program.
    return held.wait_for(kLongEnough) == std::future_status::ready;
  }
  // The group's specification, naming the login user with `permission` ("" for none).
  void answerSpecification(const std::string& id, const std::string& permission) {
    // With "member" the text ,"permission":"member" is added to the specification; with "" nothing
    // is added, and the user counts as not being in the group.
    answerJson(
        "GET", kGroups + id,
        specification(id, permission.empty() ? "" : ",\"permission\":\"" + permission + "\""));
  }
};

// --- One live object per id ---

TEST_F(QVGroupManagerTest, OneObjectPerIdWhileItIsHeld) {
  std::shared_ptr<QVGroup> first = manager->groupWithId("g1");
  EXPECT_EQ(manager->groupWithId("g1"), first);
  EXPECT_EQ(manager->createGroupWithId("g1"), first);
  // The weak pointer shows that the manager does not keep the object alive: dropping the caller's
  // reference is enough to release it.
  std::weak_ptr<QVGroup> released = first;
  first.reset();
  ASSERT_TRUE(released.expired());

  std::shared_ptr<QVGroup> second = manager->groupWithId("g1");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->groupId(), "g1");
  second.reset();
  // A released object leaves its entry behind until clearReleasedGroups() takes it out. The entry
  // of g2 survives that call because `kept` still holds the object.
  ASSERT_EQ(manager->mAllGroups.clone().count("g1"), 1u);
  std::shared_ptr<QVGroup> kept = manager->groupWithId("g2");
  manager->clearReleasedGroups();
  const auto entries = manager->mAllGroups.clone();
  EXPECT_EQ(entries.count("g1"), 0u);
  EXPECT_EQ(entries.count("g2"), 1u);
}

TEST_F(QVGroupManagerTest, EmptyIdMakesAnObjectWithAnEmptyId) {
  // The plain lookup does not refuse an empty id, unlike the specification fetch and the joined
  // check, which return null with GROUP_ID_INVALID.
  std::shared_ptr<QVGroup> group = manager->groupWithId("");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->groupId(), "");
}

TEST_F(QVGroupManagerTest, SpecificationRefreshesTheObjectAlreadyHandedOut) {
  std::shared_ptr<QVGroup> held = manager->groupWithId("g1");
  answerSpecification("g1", "");
  QVError error;
  // The answer is written into the live object and not into a new one, so whoever already holds
  // the group sees the new subject.
  EXPECT_EQ(manager->fetchGroupSpecification("g1", error, false), held);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(held->groupSubject(), "n");
}

// --- The joined groups and the database ---

TEST_F(QVGroupManagerTest, FirstReadTakesTheRowsInStoredOrderThenTheCacheInIdOrder) {
  // g2 is stored before g1, so that stored order and id order differ and the two reads can be told
  // apart.
  ASSERT_TRUE(database->insertGroup(std::make_shared<QVGroup>("g2")));
  ASSERT_TRUE(database->insertGroup(std::make_shared<QVGroup>("g1")));
  QVError error;
  const Groups first = manager->allMyGroups(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(idsOf(first), (Texts{"g2", "g1"}));
  EXPECT_TRUE(manager->mIsMyGroupLoaded);
  // The first read filled the memory map, which is sorted by id; this one is answered from there,
  // so first[1] and second[0] are the same g1.
  const Groups second = manager->allMyGroups(error);
  EXPECT_EQ(idsOf(second), (Texts{"g1", "g2"}));
  // The same objects, registered as the live ones.
  EXPECT_EQ(second[0], first[1]);
  EXPECT_EQ(manager->groupWithId("g2"), first[0]);
  // Reading from the database tells nobody.
  EXPECT_TRUE(groupListUpdates().empty());
}

TEST_F(QVGroupManagerTest, InsertedGroupIsStoredAndTheListenersHearTheList) {
  manager->insertMyGroup(group("g2"));
  manager->insertMyGroup(group("g1"));
  // Rows stand in the order of insertion, while each list given to the listeners is in id order.
  EXPECT_EQ(storedGroupIds(), (Texts{"g2", "g1"}));
  EXPECT_EQ(groupListUpdates(), (Texts{"onUpdateMyGroupList g2", "onUpdateMyGroupList g1 g2"}));
  // Draining makes sure that the updates have run, and returns the thread on which they must have
  // run.
  const std::thread::id callbackThread = drainCallbackThread();
  for (const std::thread::id& thread : groupListener.threads()) {
    EXPECT_EQ(thread, callbackThread);
  }
  EXPECT_EQ(groupListener.groupLists().back()[0], manager->groupWithId("g1"));
}

TEST_F(QVGroupManagerTest, InsertingAJoinedIdChangesNothingAndTellsNobody) {
  std::shared_ptr<QVGroup> joined = group("g1");
  manager->insertMyGroup(joined);
  ASSERT_EQ(groupListUpdates().size(), 1u);
  // The stored subject is made to differ from the object, so that a second write of the row would
  // be noticed.
  file()->exec("UPDATE 'group' SET groupsubject = 'as stored' WHERE groupid = 'g1'");

  // A different object with a joined id is ignored as a whole: the first object stays the joined
  // one, and neither the row nor the listeners are touched. Null is ignored in the same way.
  manager->insertMyGroup(std::make_shared<QVGroup>("g1"));
  manager->insertMyGroup(nullptr);
  EXPECT_EQ(groupListUpdates().size(), 1u);
  EXPECT_EQ(manager->joinedGroupById("g1"), joined);
  EXPECT_EQ(file()->queryText("SELECT groupsubject FROM 'group'"), "as stored");
}

TEST_F(QVGroupManagerTest, EmptyServerListRemovesEveryJoinedGroup) {
  struct Case {
    const char* name;
    bool deleteOnExit;
    Texts conversationsLeft;
    Texts removals;
  };
  const Case cases[] = {
      {"conversations go with their groups",
       true,
       {"c1"},
       {"removeConversation g1", "removeConversation g2"}},
      {"conversations stay", false, {"c1", "g1", "g2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setDeleteOnExit(c.deleteOnExit);
    // Both cases share one database and one set of listeners, so the conversations are reset here
    // and the calls are counted from a starting point below.
    file()->exec("DELETE FROM conversation");
    // c1 belongs to no group and has to survive in both cases.
    for (const char* id : {"g1", "g2", "c1"}) storeConversation(id);
    manager->updateMyGroups({group("g2"), group("g1")});
    ASSERT_EQ(storedGroupIds(), (Texts{"g2", "g1"}));
    const size_t updatesBefore = groupListUpdates().size();
    const size_t removalsBefore = chatManager.calls().size();

    // An empty list from the server is a valid answer, "no groups", and clears the joined groups
    // instead of being skipped.
    manager->updateMyGroups({});
    EXPECT_EQ(storedGroupIds(), Texts{});
    EXPECT_EQ(conversationIds(), c.conversationsLeft);
    // In id order, keeping the messages.
    const Texts calls = chatManager.calls();
    // The calls lack the "with messages" that removeMyGroup() causes: a group that vanished from
    // the server's list loses its conversation but keeps the messages.
    EXPECT_EQ(Texts(calls.begin() + removalsBefore, calls.end()), c.removals);
    const Texts updates = groupListUpdates();
    // However many groups go, the listeners get a single update, here with an empty list.
    ASSERT_EQ(updates.size(), updatesBefore + 1);
    EXPECT_EQ(updates.back(), "onUpdateMyGroupList");
    EXPECT_EQ(groupListener.threads().back(), drainCallbackThread());
    EXPECT_TRUE(manager->mMyGroup.clone().empty());
  }
}

TEST_F(QVGroupManagerTest, ServerListReplacesTheJoinedGroupsAndKeepsTheFirstOfAnId) {
  manager->insertMyGroup(group("g1"));
  std::shared_ptr<QVGroup> first = std::make_shared<QVGroup>("g3");
  // Another object with the same id, so that the check below can tell which of the two was kept.
  std::shared_ptr<QVGroup> duplicate = std::make_shared<QVGroup>("g3");
  manager->updateMyGroups({group("g2"), first, duplicate});
  EXPECT_EQ(manager->joinedGroupById("g3"), first);
  EXPECT_FALSE(manager->joinedGroupById("g1"));
  EXPECT_EQ(groupListUpdates().back(), "onUpdateMyGroupList g2 g3");
  // Sorted because the order of the rows is not what this test is about.
  std::vector<std::string> stored = storedGroupIds();
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (Texts{"g2", "g3"}));
  // The server's list counts as loaded, so later reads do not go back to the rows.
  EXPECT_TRUE(manager->mIsMyGroupLoaded);
}

TEST_F(QVGroupManagerTest, LeavingAJoinedGroupTakesItsRowAndConversation) {
  std::shared_ptr<QVGroup> left = group("g1");
  // The user is put in both lists, since leaving has to take her out of members and admins alike.
  // bob shows that the others stay.
  left->mPrivate->addMember(kUser, false);
  left->mPrivate->addAdmin(kUser, false);
  left->mPrivate->addMember("bob", false);
  manager->insertMyGroup(left);
  manager->insertMyGroup(group("g2"));
  LogCapture lines;

  manager->removeMyGroup("g1");
  EXPECT_FALSE(manager->joinedGroupById("g1"));
  // The object is still held by the caller, and it no longer names the user after she left.
  EXPECT_EQ(left->groupMembers(), Texts{"bob"});
  EXPECT_TRUE(left->groupAdmins().empty());
  EXPECT_EQ(storedGroupIds(), Texts{"g2"});
  EXPECT_EQ(chatManager.calls(), Texts{"removeConversation g1 with messages"});
  EXPECT_TRUE(lines.contains("removeMyGroup : mChatManager->removeConversation"));
  EXPECT_EQ(groupListUpdates().back(), "onUpdateMyGroupList g2");
}

TEST_F(QVGroupManagerTest, LeavingKeepsTheConversationWhenTheSettingIsOff) {
  setDeleteOnExit(false);
  manager->insertMyGroup(group("g1"));
  manager->removeMyGroup("g1");
  EXPECT_EQ(storedGroupIds(), Texts{});
  EXPECT_TRUE(chatManager.calls().empty());
  EXPECT_EQ(groupListUpdates().back(), "onUpdateMyGroupList");
}

// An id that is not joined has no row to delete and no list to announce, but a conversation may
// still exist, so its removal is requested as long as the setting is on. With the setting off the
// count stays at 1.
TEST_F(QVGroupManagerTest, LeavingAGroupNotJoinedOnlyRemovesItsConversation) {
  manager->insertMyGroup(group("g2"));
  const size_t updates = groupListUpdates().size();
  manager->removeMyGroup("g1");
  EXPECT_EQ(groupListUpdates().size(), updates);
  EXPECT_EQ(storedGroupIds(), Texts{"g2"});
  EXPECT_EQ(chatManager.calls(), Texts{"removeConversation g1 with messages"});

  setDeleteOnExit(false);
  manager->removeMyGroup("g1");
  EXPECT_EQ(chatManager.calls().size(), 1u);
}

// A group an event adopts or one left, on the callback thread, while another thread holds the
// store in a transaction (as the conversation queue and the receive pipeline write): a read
// of the joined groups, which the script's thread makes, is answered from memory at once, and
// the row follows once the store is free.
TEST_F(QVGroupManagerTest, AReadOfTheJoinedGroupsDoesNotWaitForAChangeWaitingForTheStore) {
  struct Case {
    const char* name;
    std::function<void()> change;
    Texts joined;
  };
  // The cases build on each other: the second leaves the g2 that the first has joined.
  const std::vector<Case> cases = {
      {"a group joins", [this] { manager->insertMyGroup(group("g2")); }, {"g1", "g2"}},
      {"a group is left", [this] { manager->removeMyGroup("g2"); }, {"g1"}},
  };
  manager->insertMyGroup(group("g1"));
  QVError loaded;
  // Read once, so that what follows is read from memory.
  ASSERT_EQ(idsOf(manager->allMyGroups(loaded)), Texts{"g1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gate gate;
    std::thread writer;
    const bool held = holdStore(gate, writer);
    // The change runs on a thread of its own because its write has to wait for the store.
    auto changed = std::async(std::launch::async, c.change);
    auto read = std::async(std::launch::async, [&] {
      // Polls until the change is visible in memory, since the other thread may not have got that
      // far at the first read.
      return eventually([&] {
        QVError error;
        return idsOf(manager->allMyGroups(error)) == c.joined;
      });
    });
    // The gate is still closed during these five seconds. If the read finishes within them, it
    // cannot have needed the store.
    const bool prompt = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    gate.open();
    writer.join();
    changed.get();
    // Checked after the gate is open and the thread joined; an early return before that would
    // destroy a running thread and leave the change waiting.
    ASSERT_TRUE(held);
    EXPECT_TRUE(prompt) << "the read waited for the store";
    EXPECT_TRUE(read.get());
    // changed.get() has returned, so the write that was held up is done and the rows must match
    // memory.
    Texts stored = storedGroupIds();
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, c.joined);
  }
}

// A group joins while another thread holds the store, and is left, row and all, before the
// join's row is written: the group stays left in the file too, so the next login does not
// read it back as joined.
TEST_F(QVGroupManagerTest, AGroupLeftWhileItsJoinWaitsForTheStoreKeepsNoRow) {
  // The joined groups come from the service, not from the file: the reads below take the
  // joined groups' lock only inside the store's, never the other way round.
  manager->updateMyGroups({group("g1")});
  // Declared outside the transaction on purpose. The future of std::async waits for its task when
  // destroyed, and inside the transaction that task would be waiting for this very thread.
  std::future<void> joined;
  bool inMemory = false;
  database->writeInOneTransaction([&] {
    joined = std::async(std::launch::async, [this] { manager->insertMyGroup(group("g2")); });
    // The leave may start once g2 is in memory. Its row cannot exist yet, because this thread
    // holds the store.
    inMemory = eventually([&] {
      QVError error;
      return idsOf(manager->allMyGroups(error)) == Texts{"g1", "g2"};
    });
    // On the thread that holds the store: the leave runs whole before the join's write.
    if (inMemory) manager->removeMyGroup("g2");
  });
  // With the store free again, the join finishes. It has to notice that g2 was left meanwhile, or
  // it would write a row for a group the user is no longer in.
  joined.get();
  ASSERT_TRUE(inMemory);
  QVError error;
  EXPECT_EQ(idsOf(manager->allMyGroups(error)), Texts{"g1"});
  EXPECT_EQ(storedGroupIds(), Texts{"g1"});
}

// A group joins while another thread holds the store, and its user logs out before the
// join's row is written, her file still open: the logout empties the joined groups without
// leaving any, so the row stays and her next login reads the group as joined.
TEST_F(QVGroupManagerTest, AGroupJoinedWhileItsUserLogsOutKeepsItsRow) {
  manager->updateMyGroups({group("g1")});
  Gate gate;
  std::thread writer;
  // Another thread holds the store: the logout below runs without it, as it does for real.
  const bool held = holdStore(gate, writer);
  auto joined = std::async(std::launch::async, [this] { manager->insertMyGroup(group("g2")); });
  // Looks at the map directly and waits until the join has reached memory; the row is still held
  // up by the writer.
  const bool inMemory = eventually([&] { return manager->mMyGroup.clone().count("g2") == 1; });
  // The logout's order: the session, the managers, then the file (left open here).
  session->logout();
  manager->onDestroy();
  // Opened after the logout, so the pending row is written when the joined groups in memory are
  // already empty. An id missing from memory must therefore not be taken for a group that was
  // left.
  gate.open();
  writer.join();
  joined.get();
  ASSERT_TRUE(held);
  ASSERT_TRUE(inMemory);
  Texts stored = storedGroupIds();
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (Texts{"g1", "g2"}));
}

TEST_F(QVGroupManagerTest, JoinedGroupByStateFindsOnlyJoinedGroups) {
  std::shared_ptr<QVGroup> joined = group("g1");
  manager->insertMyGroup(joined);
  std::shared_ptr<QVGroup> other = group("g2");
  // The search goes by the group's internal state object. The state of g2 exists as well, but its
  // group is not joined, so nothing is found.
  EXPECT_EQ(manager->joinedGroup(joined->mPrivate), joined);
  EXPECT_FALSE(manager->joinedGroup(other->mPrivate));
}

TEST_F(QVGroupManagerTest, AfterLogoutTheJoinedGroupsAreReadFromTheDatabaseAgain) {
  // `before` is held to the end, so the new object further down shows that onDestroy() drops the
  // manager's entries and that they do not merely expire.
  std::shared_ptr<QVGroup> before = group("g1", QVMucMemberType::MEMBER, "old subject");
  manager->insertMyGroup(before);
  const size_t updates = groupListUpdates().size();
  manager->onDestroy();
  EXPECT_FALSE(manager->mIsMyGroupLoaded);
  EXPECT_TRUE(manager->mMyGroup.clone().empty());
  EXPECT_TRUE(manager->mAllGroups.clone().empty());
  // The changed subject proves that the next read comes from the row and not from something left
  // in memory.
  file()->exec("UPDATE 'group' SET groupsubject = 'as stored' WHERE groupid = 'g1'");

  // The session is still logged in, so the first lookup after onDestroy() loads the rows again and
  // registers the new objects as the live ones.
  std::shared_ptr<QVGroup> after = manager->joinedGroupById("g1");
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->groupSubject(), "as stored");
  EXPECT_EQ(manager->groupWithId("g1"), after);
  EXPECT_TRUE(manager->mIsMyGroupLoaded);
  // Listeners stay registered.
  manager->insertMyGroup(group("g2"));
  // One update more, for g2: reloading from the database has told nobody.
  EXPECT_EQ(groupListUpdates().size(), updates + 1);
}

TEST_F(QVGroupManagerTest, WhileNobodyIsLoggedInTheJoinedGroupsAreNeitherReadNorAddedTo) {
  // A row is there to be found, so the empty results below come from the missing login and not
  // from an empty table.
  ASSERT_TRUE(database->insertGroup(group("g1")));
  // The logout's order: the session, the managers, then the file.
  session->logout();
  manager->onDestroy();
  for (const bool fileOpen : {true, false}) {
    SCOPED_TRACE(fileOpen ? "before the file closes" : "after");
    if (!fileOpen) database->close();
    EXPECT_FALSE(manager->joinedGroupById("g1"));
    EXPECT_TRUE(manager->loadAllMyGroupsFromDB().empty());
    // Additions are dropped without a login, as is a list from the server, and the loaded flag
    // stays false; groups of one user can so not end up in the list of the next.
    manager->insertMyGroup(group("g2"));
    manager->updateMyGroups({group("g3")});
    EXPECT_FALSE(manager->mIsMyGroupLoaded);
    EXPECT_TRUE(manager->mMyGroup.clone().empty());
  }
  EXPECT_TRUE(groupListUpdates().empty());
}

// --- Listeners ---

TEST_F(QVGroupManagerTest, ListenerAddedTwiceHearsOnceAndARemovedOneNothing) {
  RecordingGroupListener second;
  // A listener that overrides nothing takes every event without effect.
  QVGroupManagerListener silent;
  // The fixture has registered this listener already, so this is the second time; it must still
  // hear each update once.
  manager->addListener(&groupListener);
  manager->addListener(&second);
  manager->addListener(&silent);
  manager->insertMyGroup(group("g1"));
  // Updates are queued for the callback thread, so the counts are read after draining it.
  drainCallbackThread();
  EXPECT_EQ(groupListener.calls().size(), 1u);
  EXPECT_EQ(second.calls().size(), 1u);

  manager->removeListener(&second);
  manager->insertMyGroup(group("g2"));
  drainCallbackThread();
  EXPECT_EQ(groupListener.calls().size(), 2u);
  EXPECT_EQ(second.calls().size(), 1u);

  // Removes the listeners still registered; the count stays at 2 although g3 joins.
  manager->clearListeners();
  manager->insertMyGroup(group("g3"));
  drainCallbackThread();
  EXPECT_EQ(groupListener.calls().size(), 2u);
}

TEST_F(QVGroupManagerTest, UpdateQueuedForAManagerThatIsGoneDoesNothing) {
  {
    // Keeps the callback thread busy, so that the update for g1 is still queued when the manager
    // is destroyed.
    TaskQueueHold hold(*session->getCallbackThread());
    ASSERT_TRUE(hold.started());
    manager->insertMyGroup(group("g1"));
    manager.reset();
  }
  // The hold has ended with its scope, and the queued update now runs without its manager. It has
  // to detect that and call no listener.
  drainCallbackThread();
  EXPECT_EQ(groupListener.calls().size(), 0u);
}

// --- Checks before group operations ---

TEST_F(QVGroupManagerTest, NotJoinedCheck) {
  std::shared_ptr<QVGroup> joined = group("g1");
  manager->insertMyGroup(joined);
  struct Case {
    const char* id;
    int code;
    bool found;
  };
  // The error tells the cases apart, not the pointer: null comes back both for the empty id and
  // for g2, which passes the check.
  const Case cases[] = {
      {"", QVError::GROUP_ID_INVALID, false},
      {"g1", QVError::GROUP_ALREADY_JOINED, true},
      {"g2", QVError::NO_ERROR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QVError error;
    std::shared_ptr<QVGroup> result = manager->getValidNotJoinedGroupById(c.id, error);
    EXPECT_EQ(error.mErrorCode, c.code);
    // The description is the standard text of the code, as an error built with an empty
    // description gets it.
    EXPECT_EQ(error.mDescription, QVError(c.code, "").mDescription);
    EXPECT_EQ(result, c.found ? joined : nullptr);
  }
  // The check is answered from what is known locally; the service is not asked.
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVGroupManagerTest, JoinedCheckAsksTheServiceAboutAGroupNotJoined) {
  answerSpecification("g1", "");
  // Drops what was recorded before, so that the counts below belong to this check alone.
  rest.clearRequests();
  QVError error;
  // Asking the service has found the group but no membership. The object is returned together with
  // the error, so callers must go by the error code and not by a null pointer.
  std::shared_ptr<QVGroup> group = manager->getValidJoinedGroupById("g1", error);
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_NOT_JOINED);
  EXPECT_EQ(error.mDescription, "User has not joined the group");
  ASSERT_TRUE(group);
  EXPECT_EQ(group->groupSubject(), "n");
  EXPECT_EQ(requestsTo(std::string(kGroups) + "g1"), 1u);
  EXPECT_EQ(rest.requestCount(), 1u);
  EXPECT_FALSE(manager->joinedGroupById("g1"));
}

TEST_F(QVGroupManagerTest, JoinedCheckJoinsAGroupTheServiceNamesTheUserMemberOf) {
  answerSpecification("g1", "member");
  QVError error;
  // The check can change state: when the specification gives the user a permission, the group is
  // joined, stored and announced before the call returns.
  std::shared_ptr<QVGroup> group = manager->getValidJoinedGroupById("g1", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(manager->joinedGroupById("g1"), group);
  EXPECT_EQ(storedGroupIds(), Texts{"g1"});
  EXPECT_EQ(groupListUpdates().back(), "onUpdateMyGroupList g1");
}

TEST_F(QVGroupManagerTest, JoinedCheckOfAnEmptyIdOrAnUnknownGroup) {
  QVError empty;
  EXPECT_FALSE(manager->getValidJoinedGroupById("", empty));
  EXPECT_EQ(empty.mErrorCode, QVError::GROUP_ID_INVALID);
  EXPECT_EQ(rest.requestCount(), 0u);

  rest.answer("GET", std::string(kGroups) + "g9", FakeHttpAnswer::withStatus(404));
  QVError unknown;
  // The 404 is turned into GROUP_ID_INVALID, yet the object for g9 is returned; for the empty id
  // above it was null.
  EXPECT_TRUE(manager->getValidJoinedGroupById("g9", unknown));
  EXPECT_EQ(unknown.mErrorCode, QVError::GROUP_ID_INVALID);
}

TEST_F(QVGroupManagerTest, JoinedGroupComesWithTheSessionCheckEvenWhenItFails) {
  std::shared_ptr<QVGroup> joined = group("g1");
  manager->insertMyGroup(joined);
  QVError connected;
  EXPECT_EQ(manager->getValidJoinedGroupById("g1", connected), joined);
  EXPECT_EQ(connected.mErrorCode, QVError::NO_ERROR);

  // The session alone is logged out. Without onDestroy() the joined groups stay in memory, so g1
  // is still found and the failure comes from the session check.
  session->logout();
  QVError loggedOut;
  EXPECT_EQ(manager->getValidJoinedGroupById("g1", loggedOut), joined);
  EXPECT_EQ(loggedOut.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(loggedOut.mDescription, "User is not login");
  EXPECT_EQ(rest.requestCount(), 0u);
}

// --- The specification ---

TEST_F(QVGroupManagerTest, SpecificationOfAMemberGroupJoinsAndStoresIt) {
  answerSpecification("g1", "owner");
  QVError error;
  // The permission "owner" does two things: it sets the member type of the group and, like
  // "member", makes it a joined one.
  std::shared_ptr<QVGroup> fetched = manager->fetchGroupSpecification("g1", error, false);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(fetched->groupMemberType(), QVMucMemberType::OWNER);
  EXPECT_EQ(manager->joinedGroupById("g1"), fetched);
  EXPECT_EQ(file()->queryText("SELECT groupsubject FROM 'group' WHERE groupid = 'g1'"), "n");
}

TEST_F(QVGroupManagerTest, SpecificationOfAGroupNotJoinedLeavesTheJoinedGroupsAlone) {
  answerSpecification("g1", "");
  QVError error;
  // Without a permission the object is filled in and handed out, but there is no row, no place
  // among the joined groups and no update.
  std::shared_ptr<QVGroup> fetched = manager->fetchGroupSpecification("g1", error, false);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->groupSubject(), "n");
  EXPECT_FALSE(manager->joinedGroupById("g1"));
  EXPECT_EQ(storedGroupIds(), Texts{});
  EXPECT_TRUE(groupListUpdates().empty());
}

TEST_F(QVGroupManagerTest, SpecificationWithMembersOfAGroupNotJoinedIsRefused) {
  answerSpecification("g1", "");
  // The member list is scripted although it must not be fetched: zero requests then show that the
  // call stopped before asking.
  answerJson("GET", std::string(kGroups) + "g1/users", R"({"data":[{"member":"bob"}]})");
  QVError error;
  EXPECT_TRUE(manager->fetchGroupSpecification("g1", error, true));
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_NOT_JOINED);
  EXPECT_EQ(requestsTo(std::string(kGroups) + "g1/users"), 0u);
}

TEST_F(QVGroupManagerTest, SpecificationWithMembersOfAJoinedGroupFetchesItsFirstMembers) {
  answerSpecification("g1", "member");
  answerJson("GET", std::string(kGroups) + "g1/users",
             R"({"data":[{"member":"bob"},{"owner":"carol"}]})");
  QVError error;
  std::shared_ptr<QVGroup> fetched = manager->fetchGroupSpecification("g1", error, true);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The members are requested after the specification, which has joined the group by then. One
  // page of up to 200 is asked for.
  EXPECT_EQ(rest.lastRequest().target,
            std::string(kGroups) + "g1/users?version=v3&resource=r1&limit=200");
  EXPECT_EQ(manager->joinedGroupById("g1"), fetched);
}

TEST_F(QVGroupManagerTest, SpecificationRefusals) {
  QVError empty;
  // With an empty id there is no object to return. After the logout the live object comes back
  // unfilled with USER_NOT_LOGGED_IN, and in neither case is a request sent.
  EXPECT_FALSE(manager->fetchGroupSpecification("", empty, false));
  EXPECT_EQ(empty.mErrorCode, QVError::GROUP_ID_INVALID);

  session->logout();
  QVError loggedOut;
  std::shared_ptr<QVGroup> group = manager->fetchGroupSpecification("g1", loggedOut, false);
  EXPECT_EQ(group, manager->groupWithId("g1"));
  EXPECT_EQ(loggedOut.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVGroupManagerTest, LoginUserIsTheConfiguredOne) { EXPECT_EQ(manager->loginUser(), kUser); }

// --- Before login ---

class QVGroupManagerLoggedOutTest : public GroupManagerFixture {
 protected:
  // Set in the constructor because GoogleTest runs SetUp() right after it; in the test body it
  // would be too late.
  QVGroupManagerLoggedOutTest() { logInAtSetUp = false; }
};

TEST_F(QVGroupManagerLoggedOutTest, NoJoinedGroupsWithoutALogin) {
  // The stored row makes the empty result meaningful: it is there, but is not read without a
  // login.
  ASSERT_TRUE(database->insertGroup(std::make_shared<QVGroup>("g1")));
  QVError error;
  EXPECT_TRUE(manager->allMyGroups(error).empty());
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(error.mDescription, "User is not login");
  // Stays false, so that the empty answer is not remembered as the list of joined groups.
  EXPECT_FALSE(manager->mIsMyGroupLoaded);
}

}  // namespace
}  // namespace test
}  // namespace quorvex
