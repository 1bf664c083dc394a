// QVDatabase: group and chat-room rows, and the one live object per id of the callers' caches.
#include <sqlite3.h>

#include <mutex>
#include <utility>

#include "QVChatroom.h"
#include "QVChatroomTable.h"
#include "QVConversationTable.h"
#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVGroup.h"
#include "QVGroupTable.h"
#include "QVLog.h"
#include "QVMucPrivate.h"
#include "QVStringUtil.h"
#include "QVTransaction.h"

namespace quorvex {

namespace {

using StateLock = std::lock_guard<std::recursive_mutex>;

// What a group without a setting is stored with.
constexpr int kDefaultStyle = QVMucSetting::PRIVATE_OWNER_INVITE;
// groupRowOf stores this together with kDefaultStyle. Since groupFromStmt builds a setting from
// whatever the row holds, a group saved without a setting comes back with one that allows 200
// users.
constexpr int kDefaultMaxUsersCount = 200;

// The references are weak, so being cached keeps no object alive. An entry can outlast its object,
// and must be turned into a strong reference before use.
template <class Object>
using Cache = QVMap<std::string, std::weak_ptr<Object>>;

// The one live object of the id in the cache, or a new one that takes the id's entry (a
// stale entry is erased first), filled by `fill`. The cache's lock is held for the look-up,
// erase and insert only; a reader that finds a new object before it is filled sees its
// initial values, then the whole row (`fill` holds the object's state lock throughout).
template <class Object, class Fill>
std::shared_ptr<Object> liveObject(Cache<Object>& cache, const std::string& id,
                                   const Fill& fill) {
  std::shared_ptr<Object> live;
  // Look-up and insert share one hold of the lock. If they were apart, two threads loading the
  // same id could both miss and each make an object, and there would be two live objects for one
  // id.
  synchronize(cache, [&] {
    const auto found = cache.find(id);
    if (found != cache.end()) {
      // A single lock() both tests the entry and keeps the object alive from here on. A test
      // followed by a separate lock() could lose the object in between.
      live = found->second.lock();
      // This leaves the lambda, not liveObject: an object that was already cached still goes
      // through `fill` below and takes the row's values.
      if (live) return;
      cache.erase(found);
    }
    live = std::make_shared<Object>(id);
    cache.insert({id, live});
  });
  fill(*live);
  return live;
}

// The elements of a list, copied under its lock.
template <class T>
std::vector<T> snapshot(const QVVector<T>& list) {
  std::vector<T> elements;
  // Copying the shared pointers keeps the elements alive after the list's lock is released, so the
  // caller can work through them while other threads change the list.
  synchronize(list, [&] { elements = list.get(); });
  return elements;
}

// Writes every element with `write`, stopping at the first it cannot write. The caller runs
// it inside a transaction, so that a list is stored whole or not at all and the stored list
// is always one the caller gave. `operation` and `what` name the caller and an element in
// the error line.
template <class Object, class Write>
bool writeEach(const std::vector<std::shared_ptr<Object>>& elements, const char* operation,
               const char* what, const Write& write) {
  // An empty list counts as written. The index in the error line starts at zero: when the third of
  // five groups fails, it reads "group 2 of 5".
  for (size_t i = 0; i < elements.size(); ++i) {
    if (write(elements[i])) continue;
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVDatabase::" << operation << " failed at " << what << " " << i << " of "
        << elements.size() << ", nothing changed";
    return false;
  }
  return true;
}

// The names joined with the list separator, read under the container's own lock.
template <class Names>
std::string joined(const Names& names) {
  std::string text;
  synchronize(names, [&] {
    // The separator goes between names and not after the last: two names give name, separator,
    // name; one name gives just itself; an empty container gives an empty string.
    bool first = true;
    for (const std::string& name : names) {
      if (!first) text += QVDatabaseSchema::kListSeparator;
      text += name;
      first = false;
    }
  });
  return text;
}

// Guards the writes of groups and chat rooms alike against a null pointer or an empty id. The
// loaders skip rows with an empty id, so an object stored that way could not be loaded back.
template <class Object>
bool hasId(const std::shared_ptr<Object>& object) {
  return object && !object->mucId().empty();
}

}  // namespace

// --- Groups ---

bool QVDatabase::insertGroup(std::shared_ptr<QVGroup> group) {
  if (!hasId(group)) return false;
  return withConnection(false, [&](Connection& connection) {
    // The row is built inside the callback, so it holds the group's state when the write runs, not
    // when insertGroup was called.
    return QVGroupTable(connection).insert(groupRowOf(*group));
  });
}

bool QVDatabase::insertGroups(const QVVector<std::shared_ptr<QVGroup>>& groups) {
  return withConnection(false, [&](Connection& connection) {
    QVTransaction transaction(connection);
    // The order matters: each step runs if the one before it succeeded, so a failed insert returns
    // false without reaching commit. An empty list still begins and commits a transaction.
    return transaction.isActive() && insertGroupRows(connection, groups, "insertGroups") &&
           transaction.commit();
  });
}

bool QVDatabase::updateGroup(std::shared_ptr<QVGroup> group) {
  if (!hasId(group)) return false;
  return withConnection(false, [&](Connection& connection) {
    return QVGroupTable(connection).update(groupRowOf(*group));
  });
}

bool QVDatabase::removeGroup(const std::string& groupId, bool removeConversation) {
  QVLog::getInstance(0)->getLogStream() << "QVDatabase::removeGroup: " << groupId
                                        << " removeConversation: " << removeConversation;
  if (groupId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    // The group's row goes first; if that fails, the conversation's row is left alone.
    if (!QVGroupTable(connection).remove(groupId)) return false;
    // Without removeConversation the result is that of the group's row alone. With it, the
    // conversation's row is removed too; this function makes no call to remove its messages,
    // unlike QVDatabase::removeConversation with isRemoveMessages.
    return !removeConversation || QVConversationTable(connection).remove(groupId);
  });
}

bool QVDatabase::clearAllGroups() {
  return withConnection(false, [](Connection& connection) {
    return QVGroupTable(connection).clear();
  });
}

bool QVDatabase::replaceAllGroups(const QVVector<std::shared_ptr<QVGroup>>& groups) {
  return withConnection(false, [&](Connection& connection) {
    QVTransaction transaction(connection);
    // Clearing has to come before inserting, or the new rows would go with the old. Both share one
    // transaction, so if an element cannot be written, commit is not reached and the former list
    // stays. An empty list, once committed, leaves no groups stored.
    return transaction.isActive() && QVGroupTable(connection).clear() &&
           insertGroupRows(connection, groups, "replaceAllGroups") && transaction.commit();
  });
}

std::vector<std::shared_ptr<QVGroup>> QVDatabase::loadAllGroupsFromDB(Cache<QVGroup>& cache) {
  using Groups = std::vector<std::shared_ptr<QVGroup>>;
  return withConnection(Groups(), [&](Connection& connection) {
    Groups groups;
    const auto rows = QVGroupTable(connection).selectAll();
    // The loop ends at the first step that yields no row, whether the rows are finished or the
    // step failed; the groups read up to then are returned. Without a statement the list is empty.
    while (rows && rows->Step() == SQLITE_ROW) {
      // A row without an id gives null and is skipped. The returned vector holds strong
      // references, which the caller needs, since the cache alone would let the new objects go.
      if (auto group = groupFromStmt(*rows, cache)) groups.push_back(std::move(group));
    }
    return groups;
  });
}

// Opens no transaction itself: insertGroups and replaceAllGroups each hold one around the call,
// and they commit if this returns true.
bool QVDatabase::insertGroupRows(Connection& connection,
                                 const QVVector<std::shared_ptr<QVGroup>>& groups,
                                 const char* operation) {
  QVGroupTable table(connection);
  return writeEach(snapshot(groups), operation, "group",
                   [&](const std::shared_ptr<QVGroup>& group) {
                     // A null element or one without an id counts as a failed write, so it makes
                     // the whole list fail instead of being passed over.
                     return hasId(group) && table.insert(groupRowOf(*group));
                   });
}

std::shared_ptr<QVGroup> QVDatabase::groupFromStmt(Statement& statement, Cache<QVGroup>& cache) {
  const QVGroupTable::Row row = QVGroupTable::rowOf(statement);
  if (row.id.empty()) return nullptr;
  // Capturing the row by reference is enough, because liveObject runs the lambda before it returns
  // and does not keep it.
  return liveObject(cache, row.id, [&row](QVGroup& group) {
    QVMucPrivate& state = *group.mPrivate;
    // Held across all the setters, so that a reader taking the same lock sees the old values or
    // the new row, not a mixture. The mutex is recursive, so a setter may lock it again.
    StateLock lock(state.mMutex);
    state.setSubject(row.subject);
    state.setDescription(row.description);
    state.setOwner(row.owner);
    // The count has its own column and is not derived from the names in `members`, so the two may
    // differ.
    state.setMembersCount(row.membersCount);
    // A new setting object replaces the former one instead of being changed in place; whoever
    // still holds the former keeps its values.
    state.setSetting(std::make_shared<QVMucSetting>(
        static_cast<QVMucSetting::QVMucStyle>(row.style), row.maxUsersCount,
        row.inviteNeedConfirm, row.custom));
    state.setIsMessageBlocked(row.isBlocked);
    state.setBans(saveStringToGroupMemberList(row.bans.c_str()));
    state.setMembers(saveStringToGroupMemberList(row.members.c_str()));
    state.setAdmins(saveStringToGroupMemberList(row.admins.c_str()));
    state.setMemberType(row.memberType);
  });
}

QVGroupTable::Row QVDatabase::groupRowOf(const QVGroup& group) {
  const QVMucPrivate& state = *group.mPrivate;
  // The whole row is copied under one hold of the state lock, so its fields belong to the same
  // moment.
  StateLock lock(state.mMutex);
  QVGroupTable::Row row;
  row.id = state.mId;
  row.subject = state.mSubject;
  row.description = state.mDescription;
  // The defaults are set first and replaced below if the group has a setting. Without one,
  // inviteNeedConfirm and custom keep the initial values of Row.
  row.style = kDefaultStyle;
  row.maxUsersCount = kDefaultMaxUsersCount;
  if (const std::shared_ptr<QVMucSetting>& setting = state.mSetting) {
    // One state of the setting, though script may change it meanwhile.
    const QVMucSetting values(*setting);
    row.style = values.style();
    row.maxUsersCount = values.maxUserCount();
    row.inviteNeedConfirm = values.inviteNeedConfirm();
    row.custom = values.extension();
  }
  row.owner = state.mOwner;
  row.admins = groupMemberSetToSaveString(state.mAdmins);
  row.memberType = state.mMemberType;
  row.members = groupMemberSetToSaveString(state.mMembers);
  row.bans = groupMemberSetToSaveString(state.mBans);
  row.isBlocked = state.mIsMessageBlocked;
  row.membersCount = state.mMembersCount;
  return row;
}

// --- Chat rooms ---

bool QVDatabase::insertChatroom(std::shared_ptr<QVChatroom> chatroom) {
  if (!hasId(chatroom)) return false;
  return withConnection(false, [&](Connection& connection) {
    return QVChatroomTable(connection).insert(chatroomRowOf(*chatroom));
  });
}

bool QVDatabase::insertChatrooms(const QVVector<std::shared_ptr<QVChatroom>>& chatrooms) {
  // Copied before the connection is asked for, so the list's lock is not held during the database
  // work and the emptiness test below sees the same elements that are written.
  const std::vector<std::shared_ptr<QVChatroom>> elements = snapshot(chatrooms);
  return withConnection(false, [&](Connection& connection) {
    // Nothing to store is a success, and no transaction is begun for it.
    if (elements.empty()) return true;
    QVTransaction transaction(connection);
    QVChatroomTable table(connection);
    return transaction.isActive() &&
           writeEach(elements, "insertChatrooms", "chat room",
                     [&](const std::shared_ptr<QVChatroom>& chatroom) {
                       // As with groups, one null room or one without an id fails the list, and
                       // commit is not reached.
                       return hasId(chatroom) && table.insert(chatroomRowOf(*chatroom));
                     }) &&
           transaction.commit();
  });
}

bool QVDatabase::removeChatroom(const std::string& chatroomId) {
  if (chatroomId.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    return QVChatroomTable(connection).remove(chatroomId);
  });
}

bool QVDatabase::clearAllChatrooms() {
  return withConnection(false, [](Connection& connection) {
    return QVChatroomTable(connection).clear();
  });
}

std::vector<std::shared_ptr<QVChatroom>> QVDatabase::loadAllChatroomsFromDB(
    Cache<QVChatroom>& cache) {
  using Chatrooms = std::vector<std::shared_ptr<QVChatroom>>;
  return withConnection(Chatrooms(), [&](Connection& connection) {
    Chatrooms chatrooms;
    const auto rows = QVChatroomTable(connection).selectAll();
    while (rows && rows->Step() == SQLITE_ROW) {
      if (auto chatroom = chatroomFromStmt(*rows, cache)) chatrooms.push_back(std::move(chatroom));
    }
    return chatrooms;
  });
}

std::shared_ptr<QVChatroom> QVDatabase::chatroomFromStmt(Statement& statement,
                                                         Cache<QVChatroom>& cache) {
  const QVChatroomTable::Row row = QVChatroomTable::rowOf(statement);
  if (row.id.empty()) return nullptr;
  // Sets just what a chat room's row carries. A room already in the cache gets no new setting,
  // members, bans or member count here, unlike a group in groupFromStmt.
  return liveObject(cache, row.id, [&row](QVChatroom& chatroom) {
    QVMucPrivate& state = *chatroom.mPrivate;
    StateLock lock(state.mMutex);
    state.setSubject(row.subject);
    state.setDescription(row.description);
    state.setOwner(row.owner);
    state.setAdmins(saveStringToGroupMemberList(row.admins.c_str()));
    state.setMemberType(row.memberType);
  });
}

QVChatroomTable::Row QVDatabase::chatroomRowOf(const QVChatroom& chatroom) {
  const QVMucPrivate& state = *chatroom.mPrivate;
  StateLock lock(state.mMutex);
  QVChatroomTable::Row row;
  row.id = state.mId;
  row.owner = state.mOwner;
  // What chatroomAdmins() gives: the admins present in the room.
  row.admins = groupMemberSetToSaveString(state.mOnlineAdmins);
  row.memberType = state.mMemberType;
  row.subject = state.mSubject;
  row.description = state.mDescription;
  return row;
}

// --- Writes of one login ---

bool QVDatabase::writeInSession(unsigned long long session, const char* operation,
                                const std::function<bool()>& write) {
  // Held from the comparison until the write is done, so both happen under one hold of the lock.
  // It is recursive, so the write may take it again on the same thread.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // The caller passes the session its work began in. If that was 7 and mSession is now 8, the
  // write is not run and the result is false; if they match, the result is the write's own, so
  // false can mean either refusal or failure.
  if (mSession.load() == session) return write();
  QVLog::getInstance(0)->getErrorLogStream()
      << "QVDatabase::" << operation << ": the write of an earlier login is refused";
  return false;
}

bool QVDatabase::insertGroup(std::shared_ptr<QVGroup> group, unsigned long long session) {
  return writeInSession(session, "insertGroup", [&] { return insertGroup(group); });
}

bool QVDatabase::updateGroup(std::shared_ptr<QVGroup> group, unsigned long long session) {
  return writeInSession(session, "updateGroup", [&] { return updateGroup(group); });
}

bool QVDatabase::removeGroup(const std::string& groupId, bool removeConversation,
                             unsigned long long session) {
  return writeInSession(session, "removeGroup",
                        [&] { return removeGroup(groupId, removeConversation); });
}

// The session is compared before the list is read or any row cleared, so a refused call leaves the
// stored groups as they are.
bool QVDatabase::replaceAllGroups(const QVVector<std::shared_ptr<QVGroup>>& groups,
                                  unsigned long long session) {
  return writeInSession(session, "replaceAllGroups", [&] { return replaceAllGroups(groups); });
}

bool QVDatabase::insertChatroom(std::shared_ptr<QVChatroom> chatroom,
                                unsigned long long session) {
  return writeInSession(session, "insertChatroom", [&] { return insertChatroom(chatroom); });
}

bool QVDatabase::removeChatroom(const std::string& chatroomId, unsigned long long session) {
  return writeInSession(session, "removeChatroom", [&] { return removeChatroom(chatroomId); });
}

// --- The list form ---

std::string QVDatabase::groupMemberSetToSaveString(const QVSet<std::string>& names) {
  // Sets and vectors share one text form through `joined`, so saveStringToGroupMemberList can read
  // back either.
  return joined(names);
}

std::string QVDatabase::groupMemberListToSaveString(const QVVector<std::string>& names) {
  return joined(names);
}

std::vector<std::string> QVDatabase::saveStringToGroupMemberList(const char* text) {
  std::vector<std::string> names;
  // A null text gives an empty list, as there is nothing to split.
  if (text != nullptr) QVStringUtil::split(text, QVDatabaseSchema::kListSeparator, names);
  return names;
}

}  // namespace quorvex
