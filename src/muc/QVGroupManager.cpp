/*
 * Keeps one shared object for each group id in use and, apart from that, the login user's joined
 * groups, cached in memory and stored in the database. The object map holds weak pointers and the
 * joined map strong ones, so a group lives while it is joined or somebody uses it. Public calls
 * note the current login and pass it on, and cache changes and database writes carry it, so a late
 * answer cannot enter the next user's list. A change alters the cache under its lock, then writes
 * the database, then posts the new list to the listeners.
 */
#include "QVGroupManager.h"

#include <iterator>
#include <map>
#include <utility>

#include "QVChatConfigs.h"
#include "QVChatManagerInterface.h"
#include "QVCollector.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVMucMemberType.h"
#include "QVMucPrivate.h"
#include "QVSessionManager.h"
#include "QVTaskQueueThread.h"
#include "QVTimeTag.h"

namespace quorvex {

namespace {

// Up to this many members come with a specification fetched with its members.
constexpr int kSpecificationMembersPage = 200;

}  // namespace

// The later initializers read the members and not the parameters, which are empty once moved from.
// Members are initialized in the order of their declaration, so the configuration, session and
// database must stay declared before those that use them.
QVGroupManager::QVGroupManager(std::shared_ptr<QVConfigManager> configManager,
                               std::shared_ptr<QVSessionManager> sessionManager,
                               std::shared_ptr<QVDatabase> database,
                               QVChatManagerInterface* chatManager,
                               std::shared_ptr<const QVCancellation> requestCancellation)
    : mConfigManager(std::move(configManager)),
      mSessionManager(std::move(sessionManager)),
      mChatClient(mSessionManager->getChatClient()),
      mDatabase(std::move(database)),
      mChatManager(chatManager),
      mMucManager(std::make_unique<QVMucManager>(mConfigManager, false, this,
                                                 std::move(requestCancellation))),
      mChatDomain(mConfigManager->chatDomain()),
      mGroupDomain(mConfigManager->groupDomain()),
      mCallbackThread(mSessionManager->getCallbackThread()) {
  // Registered last, when the members are all built, because events may arrive on the connection
  // thread from here on. Without a chat client nothing is registered, and the destructor makes the
  // same test.
  if (mChatClient) {
    mChatClient->registerMucHandler(this);
    mChatClient->registerMultiDevicesHandler(this);
  }
}

// The client was given a plain pointer to this object, so both handlers must be gone before the
// members are destroyed.
QVGroupManager::~QVGroupManager() {
  // First of all: no posted task may start on what follows.
  mTaskGuard.close();
  // Waits for an event being handled on the connection thread.
  if (mChatClient) {
    mChatClient->removeMucHandler(this);
    mChatClient->removeMultiDevicesHandler(this);
  }
  setMultiDevicesCallback(nullptr);
}

// --- Listeners ---

void QVGroupManager::addListener(QVGroupManagerListener* listener) {
  // Null is turned away here because callbackMyGroupListUpdate calls each entry without testing
  // it.
  if (listener) mListeners.insert(listener);
}

void QVGroupManager::removeListener(QVGroupManagerListener* listener) {
  mListeners.erase(listener);
}

void QVGroupManager::clearListeners() { mListeners.clear(); }

// --- Lifecycle ---

void QVGroupManager::onInit() {}

void QVGroupManager::onDestroy() {
  std::map<std::string, std::weak_ptr<QVGroup>> released;
  // Swapped out, so that the entries are destroyed after the lock is released. A group somebody
  // still holds lives on, but the next groupWithId for its id makes a new object.
  synchronize(mAllGroups, [&] { mAllGroups.swap(released); });
  // Under the joined groups' lock, which a load holds throughout: a load under way ends
  // first, and none after this one fills the cache for the user who left.
  synchronize(mMyGroup, [&] {
    // The three change together: the cleared flag makes the next use read the database again, and
    // advancing the epoch cuts off list updates that were posted for the login now ending. The
    // stored rows are left alone.
    mMyGroup.clear();
    mIsMyGroupLoaded = false;
    mLoginEpoch.advance();
  });
}

std::string QVGroupManager::loginUser() const { return mConfigManager->userName(); }

void QVGroupManager::onConnect() {}

void QVGroupManager::onDisconnect(std::shared_ptr<QVError>) {}

// --- The object map ---

std::shared_ptr<QVGroup> QVGroupManager::groupWithId(const std::string& groupId) {
  std::shared_ptr<QVGroup> group;
  // Lookup and creation share one lock, or two threads asking for the same id could each make an
  // object. lock() tests the weak pointer and takes hold of the group in a single step, so it
  // cannot vanish in between.
  synchronize(mAllGroups, [&] {
    auto found = mAllGroups.find(groupId);
    if (found != mAllGroups.end()) {
      group = found->second.lock();
      if (group) return;
      // insert does not overwrite an existing key. If the dead entry stayed, the new group would
      // not be recorded and each later call would make yet another object.
      mAllGroups.erase(found);
    }
    group = std::make_shared<QVGroup>(groupId);
    mAllGroups.insert({groupId, group});
  });
  return group;
}

// Despite the name, an object still in use for this id is returned and not replaced.
std::shared_ptr<QVGroup> QVGroupManager::createGroupWithId(const std::string& groupId) {
  return groupWithId(groupId);
}

void QVGroupManager::clearReleasedGroups() {
  synchronize(mAllGroups, [&] {
    for (auto entry = mAllGroups.begin(); entry != mAllGroups.end();) {
      // erase invalidates the erased iterator, so the loop goes on from the one it returns.
      entry = entry->second.expired() ? mAllGroups.erase(entry) : std::next(entry);
    }
  });
}

// --- The joined groups ---

bool QVGroupManager::isUserStoreOpen() const {
  return !mSessionManager->isLogout() && mDatabase->isOpen();
}

QVGroupManager::Login QVGroupManager::currentLogin() const { return QVMucLogin::now(*mDatabase); }

bool QVGroupManager::isCurrentLogin(Login login) const {
  // The joined groups were changed only with the user's file open, and still are.
  return isUserStoreOpen() && QVMucLogin::isCurrent(*mSessionManager, *mDatabase, login);
}

// True tells the caller to stop. The error is touched only in that case, so a call under a login
// that still holds leaves it as it was.
bool QVGroupManager::endedWithItsLogin(Login login, const char* operation,
                                       const std::string& groupId, QVError& error) {
  if (isCurrentLogin(login)) return false;
  QVMucLogin::reportEnded(operation, groupId, error);
  return true;
}

// Replaces the cache with the stored groups under one lock. joinedGroupById calls this while
// already holding that lock, so the lock has to allow the same thread in twice. If the store is
// not open the result is empty and the loaded flag stays false, so the next call tries again.
QVGroupManager::Groups QVGroupManager::loadAllMyGroupsFromDB() {
  QVTimeTag tag;
  tag.start();
  Groups groups;
  bool loaded = false;
  synchronize(mMyGroup, [&] {
    // Nobody's file, or the file of a user who is leaving: what it holds is nobody's groups
    // now, and the next user's must still be read.
    if (!isUserStoreOpen()) return;
    groups = mDatabase->loadAllGroupsFromDB(mAllGroups);
    mMyGroup.clear();
    for (const auto& group : groups) mMyGroup.insert({group->groupId(), group});
    mIsMyGroupLoaded = true;
    loaded = true;
  });
  if (!loaded) return groups;
  tag.stop();
  QVCollector::collectLoadAllLocalGroups(tag, static_cast<int>(groups.size()));
  return groups;
}

QVGroupManager::Groups QVGroupManager::allMyGroups(QVError& error) {
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
    return {};
  }
  // The first use after a login reads the database, later ones copy the cache. No request is sent
  // in either case.
  if (!mIsMyGroupLoaded) return loadAllMyGroupsFromDB();
  return joinedGroupsInIdOrder();
}

QVGroupManager::Groups QVGroupManager::joinedGroupsInIdOrder() {
  Groups groups;
  synchronize(mMyGroup, [&] {
    for (const auto& entry : mMyGroup) groups.push_back(entry.second);
  });
  return groups;
}

void QVGroupManager::updateMyGroups(const Groups& groups) {
  updateMyGroups(groups, currentLogin());
}

// Makes the given list the whole of the joined groups. With g1, g2, g3 cached and g2, g4 given,
// the cache becomes g2, g4, and previous is left with g1 and g3, whose rows are removed. False
// means that the login had ended and nothing was changed.
bool QVGroupManager::updateMyGroups(const Groups& groups, Login login) {
  std::map<std::string, std::shared_ptr<QVGroup>> previous;
  bool replaced = false;
  synchronize(mMyGroup, [&] {
    if (!isCurrentLogin(login)) return;
    replaced = true;
    mMyGroup.swap(previous);
    for (const auto& group : groups) {
      if (!group) continue;
      const std::string id = group->groupId();
      // What the new list still contains is struck out; the rest has vanished and is cleaned up
      // after the lock.
      previous.erase(id);
      mMyGroup.insert({id, group});
    }
    mIsMyGroupLoaded = true;
  });
  if (!replaced) {
    QVLog::getInstance(0)->getWarningLogStream()
        << "updateMyGroups: nobody is logged in, the list is dropped";
    return false;
  }
  const bool removeConversations = deletesConversationOnExit();
  for (const auto& vanished : previous) {
    mDatabase->removeGroup(vanished.first, removeConversations, login);
    // Asked again for each group, since the login can end during the loop, and the conversation
    // must then stay untouched.
    if (removeConversations && mChatManager && isCurrentLogin(login)) {
      mChatManager->removeConversationOfLogin(vanished.first, false, login);
    }
  }
  QVVector<std::shared_ptr<QVGroup>> stored;
  stored = groups;
  mDatabase->replaceAllGroups(stored, login);
  callbackMyGroupListUpdate();
  return true;
}

// Loads the stored groups on first use, within the same lock as the lookup, so a group stored
// earlier is not mistaken for one not joined. Null also comes back when no user's store is open.
std::shared_ptr<QVGroup> QVGroupManager::joinedGroupById(const std::string& groupId) {
  std::shared_ptr<QVGroup> group;
  synchronize(mMyGroup, [&] {
    if (!mIsMyGroupLoaded) loadAllMyGroupsFromDB();
    auto found = mMyGroup.find(groupId);
    if (found != mMyGroup.end()) group = found->second;
  });
  return group;
}

std::shared_ptr<QVGroup> QVGroupManager::joinedGroup(const QVMucPrivate* state) {
  std::shared_ptr<QVGroup> group;
  synchronize(mMyGroup, [&] {
    // Compares the address of the state, not the id, so it needs a walk over the map. Entries can
    // be read without a null test because the methods that fill the map put no null group in it.
    for (const auto& entry : mMyGroup) {
      if (entry.second->mPrivate == state) {
        group = entry.second;
        return;
      }
    }
  });
  return group;
}

void QVGroupManager::insertMyGroup(std::shared_ptr<QVGroup> group) {
  insertMyGroup(std::move(group), currentLogin());
}

void QVGroupManager::insertMyGroup(std::shared_ptr<QVGroup> group, Login login) {
  if (!group) return;
  bool inserted = false;
  synchronize(mMyGroup, [&] {
    // Without the user it was asked for, the group would wait in the cache for whoever
    // logs in next.
    if (!isCurrentLogin(login)) return;
    // insert keeps an entry that is already there. A group joined before therefore keeps its
    // object and causes neither a write nor a list update.
    inserted = mMyGroup.insert({group->groupId(), group}).second;
  });
  if (!inserted) return;
  // After the joined groups' lock: the write may wait for another thread's transaction,
  // and a reader of the joined groups must not wait with it. The store refuses it once
  // the login has ended.
  mDatabase->insertGroup(group, login);
  // A leave that ran while the write waited for the store took its row out before there was
  // one: the row goes again, or the next login would read the group back as joined. A
  // logout empties the joined groups without leaving any: the row of a join then stays.
  bool left = false;
  synchronize(mMyGroup, [&] {
    left = isCurrentLogin(login) && mMyGroup.find(group->groupId()) == mMyGroup.end();
  });
  if (left) mDatabase->removeGroup(group->groupId(), false, login);
  callbackMyGroupListUpdate();
}

void QVGroupManager::removeMyGroup(const std::string& groupId) {
  removeMyGroup(groupId, currentLogin());
}

// The cache decides who does the work: the thread whose erase succeeds goes on to the database and
// the listeners, and a second one stops. A group that is not joined may still have a conversation,
// which is removed if the setting asks for it.
void QVGroupManager::removeMyGroup(const std::string& groupId, Login login) {
  const bool removeConversation = deletesConversationOnExit() && mChatManager;
  std::shared_ptr<QVGroup> group = joinedGroupById(groupId);
  if (!group) {
    if (removeConversation && isCurrentLogin(login)) {
      mChatManager->removeConversationOfLogin(groupId, true, login);
    }
    return;
  }
  bool removed = false;
  synchronize(mMyGroup, [&] { removed = isCurrentLogin(login) && mMyGroup.erase(groupId) > 0; });
  if (!removed) return;
  const std::string user = loginUser();
  // Others may still hold this object, so its state must also stop showing the user as a member or
  // admin.
  group->mPrivate->removeMember(user);
  group->mPrivate->removeAdmin(user);
  // False leaves the conversation out of this removal; the chat manager takes care of it below
  // when the setting asks for it.
  mDatabase->removeGroup(groupId, false, login);
  if (removeConversation) {
    QVLog::getInstance(0)->getDebugLogStream()
        << "removeMyGroup : mChatManager->removeConversation";
    mChatManager->removeConversationOfLogin(groupId, true, login);
  }
  callbackMyGroupListUpdate();
}

void QVGroupManager::callbackMyGroupListUpdate() {
  // The list is copied when the change is made, not when the task runs. Two quick changes thus
  // give two calls, each with the list as it stood at its own posting.
  Groups groups = joinedGroupsInIdOrder();
  postTask([this, groups = std::move(groups)] {
    synchronize(mListeners, [&] {
      for (QVGroupManagerListener* listener : mListeners) listener->onUpdateMyGroupList(groups);
    });
  });
}

void QVGroupManager::postTask(QVTaskQueue::Task task) {
  // Two conditions are tied to the task: the epoch binds it to the present login and the guard to
  // the life of this manager, which the task reaches through a plain pointer.
  mTaskGuard.post(mCallbackThread, mLoginEpoch.bind(std::move(task)));
}

bool QVGroupManager::deletesConversationOnExit() const {
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  // Without a configuration the answer is yes, so leaving a group then removes its conversation.
  return !configs || configs->getDeleteMessageAsExitGroup();
}

// --- Checks ---

std::shared_ptr<QVGroup> QVGroupManager::getValidNotJoinedGroupById(const std::string& groupId,
                                                                    QVError& error) {
  // Null is the good result here when the error is clear: the group is not joined and the session
  // is valid. A group that is already joined comes back together with its error, so callers must
  // test the error and not the pointer.
  if (groupId.empty()) {
    error.setErrorCode(QVError::GROUP_ID_INVALID, "");
    return nullptr;
  }
  if (std::shared_ptr<QVGroup> joined = joinedGroupById(groupId)) {
    error.setErrorCode(QVError::GROUP_ALREADY_JOINED, "");
    return joined;
  }
  mSessionManager->checkSessionStatusValid(error);
  return nullptr;
}

std::shared_ptr<QVGroup> QVGroupManager::getValidJoinedGroupById(const std::string& groupId,
                                                                 QVError& error) {
  return getValidJoinedGroupById(groupId, error, currentLogin());
}

std::shared_ptr<QVGroup> QVGroupManager::getValidJoinedGroupById(const std::string& groupId,
                                                                 QVError& error, Login login) {
  if (groupId.empty()) {
    error.setErrorCode(QVError::GROUP_ID_INVALID, "");
    return nullptr;
  }
  // A group known as joined needs no request, and it is returned even when the session check
  // fails, so callers can fall back on what it holds.
  if (std::shared_ptr<QVGroup> joined = joinedGroupById(groupId)) {
    mSessionManager->checkSessionStatusValid(error);
    return joined;
  }
  // Members are not asked for, because fetchGroupMembers itself calls this method: for a group the
  // user is not in, the two would call each other without end.
  std::shared_ptr<QVGroup> group = fetchGroupSpecification(groupId, error, false, login);
  if (error.mErrorCode == QVError::NO_ERROR && group &&
      group->groupMemberType() < QVMucMemberType::MEMBER) {
    error.setErrorCode(QVError::GROUP_NOT_JOINED, "");
  }
  return group;
}

// --- Queries ---

std::shared_ptr<QVGroup> QVGroupManager::fetchGroupSpecification(const std::string& groupId,
                                                                 QVError& error,
                                                                 bool fetchMembers) {
  return fetchGroupSpecification(groupId, error, fetchMembers, currentLogin());
}

std::shared_ptr<QVGroup> QVGroupManager::fetchGroupSpecification(const std::string& groupId,
                                                                 QVError& error,
                                                                 bool fetchMembers, Login login) {
  if (groupId.empty()) {
    error.setErrorCode(QVError::GROUP_ID_INVALID, "");
    return nullptr;
  }
  std::shared_ptr<QVGroup> group = groupWithId(groupId);
  if (!mSessionManager->checkSessionStatusValid(error)) return group;
  QVTimeTag tag;
  tag.start();
  mMucManager->fetchMucSpecification(group->mPrivate, error);
  // The login is examined only after a successful request, so a failure of the service keeps its
  // own error code.
  if (error.mErrorCode == QVError::NO_ERROR &&
      !endedWithItsLogin(login, "fetchGroupSpecification", groupId, error)) {
    // Comes before the member fetch, which looks the group up among the joined ones and would
    // otherwise request the specification again.
    if (group->groupMemberType() != QVMucMemberType::NONE) insertMyGroup(group, login);
    if (fetchMembers) {
      // This path needs no update of its own: fetchGroupMembers stores the group once its page has
      // arrived.
      fetchGroupMembers(groupId, "", kSpecificationMembersPage, error, login);
    } else {
      mDatabase->updateGroup(group, login);
    }
  }
  tag.stop();
  QVCollector::collectRetrieveGroupFromServer(tag, groupId);
  return group;
}

QVCursorResultRaw<std::string> QVGroupManager::fetchGroupMembers(const std::string& groupId,
                                                                 const std::string& cursor,
                                                                 int pageSize, QVError& error) {
  return fetchGroupMembers(groupId, cursor, pageSize, error, currentLogin());
}

QVCursorResultRaw<std::string> QVGroupManager::fetchGroupMembers(const std::string& groupId,
                                                                 const std::string& cursor,
                                                                 int pageSize, QVError& error,
                                                                 Login login) {
  std::shared_ptr<QVGroup> group = getValidJoinedGroupById(groupId, error, login);
  if (error.mErrorCode != QVError::NO_ERROR) {
    return {group ? group->groupMembers() : std::vector<std::string>(), ""};
  }
  std::string nextCursor = cursor;
  std::vector<std::string> members;
  // The group cannot be null here, since the check returns null only together with an error. The
  // cursor is read and then overwritten with the following one.
  mMucManager->fetchMucMembersWithCursor(group->mPrivate, nextCursor, pageSize, members, error);
  if (error.mErrorCode == QVError::NO_ERROR) mDatabase->updateGroup(group, login);
  return {members, nextCursor};
}

}  // namespace quorvex
