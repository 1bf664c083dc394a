// QVGroupManager: what is read from the service: the user's groups (all of them, or a page
// merged into the joined groups), the public groups, a joined group's bans, mutes, white
// list, shared files and announcement, and the public search by id. A list of a group the
// look-up refuses comes from what the group already holds.
#include <functional>
#include <set>

#include "QVDatabase.h"
#include "QVGroupManager.h"
#include "QVLog.h"
#include "QVMucPrivate.h"
#include "QVMucSetting.h"
#include "QVSessionManager.h"

namespace quorvex {

namespace {

using Objects = std::vector<std::shared_ptr<QVBaseObject>>;
using Groups = std::vector<std::shared_ptr<QVGroup>>;

// The joined groups come in pages of this size; a full page may have another behind it.
constexpr int kMyGroupsPageSize = 200;

QVLog* mainLog() { return QVLog::getInstance(0); }

void appendGroups(const Objects& objects, Groups& groups) {
  for (const std::shared_ptr<QVBaseObject>& object : objects) {
    if (auto group = std::dynamic_pointer_cast<QVGroup>(object)) groups.push_back(group);
  }
}

// Appends the groups whose ids are not in `seen` yet. True when the page repeats what was
// seen: it names groups, and none of them is new.
bool appendNewGroups(const Objects& objects, std::set<std::string>& seen, Groups& groups) {
  Groups page;
  appendGroups(objects, page);
  bool added = false;
  for (const std::shared_ptr<QVGroup>& group : page) {
    if (!seen.insert(group->groupId()).second) continue;
    groups.push_back(group);
    added = true;
  }
  return !page.empty() && !added;
}

}  // namespace

// --- The user's groups and the public groups ---

std::vector<std::shared_ptr<QVGroup>> QVGroupManager::fetchAllMyGroups(QVError& error) {
  const Login login = currentLogin();
  Groups groups;
  std::set<std::string> seen;
  for (int pageNum = 1;; ++pageNum) {
    if (pageNum > mMyGroupsPageLimit) {
      // Still full pages of new groups: a list that long is the service's fault, and an
      // unfinished one must not replace the stored groups.
      mainLog()->getErrorLogStream() << "fetchAllMyGroups: still full pages after "
                                     << mMyGroupsPageLimit << " pages, the list is dropped";
      error.setErrorCode(QVError::SERVER_UNKNOWN_ERROR, "");
      break;
    }
    Objects page;
    int unusedCount = 0;
    size_t entries = 0;
    mMucManager->fetchMucsByPage(pageNum, kMyGroupsPageSize, false, page, unusedCount, error,
                                 &entries);
    if (error.mErrorCode != QVError::NO_ERROR) break;
    const bool repeatsSeenGroups = appendNewGroups(page, seen, groups);
    // A full page is told by its entries: an unusable one does not end the list early, and
    // nor does a page of nothing but unusable entries, which says nothing of what follows.
    // A page that names only groups seen already ends it: a service that ignores the page
    // number answers the same page for ever.
    if (entries != static_cast<size_t>(kMyGroupsPageSize) || repeatsSeenGroups) break;
  }
  if (error.mErrorCode == QVError::NO_ERROR) {
    // A list read for a login that has ended is not the joined groups of whoever is in now.
    if (!updateMyGroups(groups, login)) error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
    clearReleasedGroups();
  }
  return groups;
}

std::vector<std::shared_ptr<QVGroup>> QVGroupManager::fetchAllMyGroupsWithPage(int pageNum,
                                                                               int pageSize,
                                                                               QVError& error) {
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN);
    return {};
  }
  const Login login = currentLogin();
  Objects page;
  int unusedCount = 0;
  mMucManager->fetchMucsByPage(pageNum, pageSize, false, page, unusedCount, error);
  if (error.mErrorCode != QVError::NO_ERROR) return {};
  Groups groups;
  appendGroups(page, groups);
  synchronize(mMyGroup, [&] {
    if (endedWithItsLogin(login, "fetchAllMyGroupsWithPage", "the page", error)) return;
    if (pageNum == 1 && pageSize >= 1) mMyGroup.clear();
    for (const std::shared_ptr<QVGroup>& group : groups) {
      mMyGroup.insert({group->groupId(), group});
    }
  });
  if (error.mErrorCode != QVError::NO_ERROR) return {};
  return groups;
}

QVCursorResultRaw<std::shared_ptr<QVBaseObject>> QVGroupManager::fetchPublicGroupsWithCursor(
    const std::string& cursor, int pageSize, QVError& error) {
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN);
    return {};
  }
  Objects groups;
  std::string nextCursor;
  mMucManager->fetchMucsByCursor(cursor, pageSize, true, groups, nextCursor, error);
  return {std::move(groups), std::move(nextCursor)};
}

QVPageResultRaw<std::shared_ptr<QVBaseObject>> QVGroupManager::fetchPublicGroupsWithPage(
    int pageNum, int pageSize, QVError& error) {
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN);
    return {};
  }
  Objects groups;
  int count = 0;
  mMucManager->fetchMucsByPage(pageNum, pageSize, true, groups, count, error);
  if (error.mErrorCode == QVError::NO_ERROR) clearReleasedGroups();
  return {std::move(groups), count};
}

// --- One group ---

template <class List>
List QVGroupManager::listOfJoinedGroup(const std::string& groupId, QVError& error,
                                       List (QVGroup::*cached)() const, RowWrite rowWrite,
                                       const std::function<void(QVMucPrivate*, List&)>& fetch) {
  List list;
  const Login login = currentLogin();
  std::shared_ptr<QVGroup> group = getValidJoinedGroupById(groupId, error, login);
  if (!group) return list;
  // What the group last knew, for a caller that reads the list whatever the code.
  if (error.mErrorCode != QVError::NO_ERROR) return ((*group).*cached)();
  fetch(group->mPrivate, list);
  if (rowWrite == RowWrite::kOnSuccess && error.mErrorCode == QVError::NO_ERROR) {
    mDatabase->updateGroup(group, login);
  }
  return list;
}

std::vector<std::string> QVGroupManager::fetchGroupBans(const std::string& groupId, int pageNum,
                                                        int pageSize, QVError& error) {
  return listOfJoinedGroup<std::vector<std::string>>(
      groupId, error, &QVGroup::groupBans, RowWrite::kOnSuccess,
      [&](QVMucPrivate* state, std::vector<std::string>& list) {
        mMucManager->fetchMucBans(state, pageNum, pageSize, list, error);
      });
}

std::vector<std::pair<std::string, long long>> QVGroupManager::fetchGroupMutes(
    const std::string& groupId, int pageNum, int pageSize, QVError& error) {
  using Mutes = std::vector<std::pair<std::string, long long>>;
  return listOfJoinedGroup<Mutes>(groupId, error, &QVGroup::groupMutes, RowWrite::kOnSuccess,
                                  [&](QVMucPrivate* state, Mutes& list) {
                                    mMucManager->fetchMucMutes(state, pageNum, pageSize, list,
                                                               error);
                                  });
}

std::vector<std::string> QVGroupManager::fetchGroupWhiteList(const std::string& groupId,
                                                             QVError& error) {
  return listOfJoinedGroup<std::vector<std::string>>(
      groupId, error, &QVGroup::groupWhiteList, RowWrite::kNever,
      [&](QVMucPrivate* state, std::vector<std::string>& list) {
        mMucManager->fetchMucWhiteList(state, list, error);
      });
}

std::vector<std::shared_ptr<QVMucSharedFile>> QVGroupManager::fetchGroupSharedFiles(
    const std::string& groupId, int pageNum, int pageSize, QVError& error) {
  using Files = std::vector<std::shared_ptr<QVMucSharedFile>>;
  return listOfJoinedGroup<Files>(groupId, error, &QVGroup::groupSharedFiles, RowWrite::kNever,
                                  [&](QVMucPrivate* state, Files& list) {
                                    mMucManager->fetchMucSharedFiles(state, pageNum, pageSize,
                                                                     list, error);
                                  });
}

bool QVGroupManager::fetchIsMemberInWhiteList(const std::string& groupId, QVError& error) {
  bool isMember = false;
  requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->fetchMucIsMemberInWhiteList(group.mPrivate, isMember, error);
    return true;
  });
  // A failed answer says nothing about the list.
  return error.mErrorCode == QVError::NO_ERROR && isMember;
}

std::string QVGroupManager::fetchGroupAnnouncement(const std::string& groupId, QVError& error) {
  std::string announcement;
  requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->fetchMucAnnouncement(group.mPrivate, announcement, error);
    return true;
  });
  // Never an older text the state still holds.
  return error.mErrorCode == QVError::NO_ERROR ? announcement : std::string();
}

std::shared_ptr<QVGroup> QVGroupManager::searchPublicGroup(const std::string& groupId,
                                                           QVError& error) {
  if (groupId.empty()) {
    error.setErrorCode(QVError::GROUP_ID_INVALID);
    return nullptr;
  }
  std::shared_ptr<QVGroup> group = groupWithId(groupId);
  if (!mSessionManager->checkSessionStatusValid(error)) return group;
  // A group the caches know already has its setting: no request for it.
  if (!group->groupSetting()) {
    mMucManager->fetchMucSpecification(group->mPrivate, error);
    if (error.mErrorCode != QVError::NO_ERROR) return nullptr;
  }
  const std::shared_ptr<QVMucSetting> setting = group->groupSetting();
  const bool isPublic = setting && (setting->style() == QVMucSetting::PUBLIC_JOIN_APPROVAL ||
                                    setting->style() == QVMucSetting::PUBLIC_OPEN_JOIN);
  if (!isPublic) {
    error.setErrorCode(QVError::OBJECT_DOES_NOT_EXIST);
    return nullptr;
  }
  return group;
}

}  // namespace quorvex
