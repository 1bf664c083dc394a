/*
 * Reads a group's or room's state for callers on other threads. A getter takes the state's mutex,
 * copies the value out and lets the mutex go on return, so a returned text, number or list is a
 * snapshot that later changes do not touch. Two getters called in a row may see different states,
 * since nothing holds the mutex between them.
 */
#include "QVMuc.h"

#include <algorithm>
#include <mutex>

#include "QVMucPrivate.h"

namespace quorvex {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Copies inside the set's own synchronize, entered while the caller already holds the state's
// mutex; keep that order of locking in new code.
std::vector<std::string> listOf(const QVSet<std::string>& set) {
  std::vector<std::string> list;
  synchronize(set, [&] { list.assign(set.begin(), set.end()); });
  return list;
}

}  // namespace

QVMuc::QVMuc(const std::string& id, bool isChatroom) : mPrivate(new QVMucPrivate(id, isChatroom)) {}

// The base is built afresh rather than copied, and the state is duplicated, so each handle deletes
// a state of its own.
QVMuc::QVMuc(const QVMuc& other) : QVBaseObject(), mPrivate(new QVMucPrivate(*other.mPrivate)) {}

// The delete needs the full QVMucPrivate type, which the header only declares, so the destructor
// has to stay in this source file.
QVMuc::~QVMuc() { delete mPrivate; }

std::string QVMuc::mucId() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mId;
}

std::string QVMuc::mucSubject() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mSubject;
}

std::string QVMuc::mucDescription() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mDescription;
}

std::string QVMuc::mucOwner() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mOwner;
}

std::string QVMuc::mucAnnouncement() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mAnnouncement;
}

// The mutex guards the pointer only; the object it leads to is read and changed without a lock.
std::shared_ptr<QVMucSetting> QVMuc::mucSetting() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mSetting;
}

int QVMuc::mucMembersCount() const {
  Lock lock(mPrivate->mMutex);
  // A stored -1 or 0 gives 0, and a stored 5 gives 5.
  return mPrivate->mMembersCount >= 1 ? mPrivate->mMembersCount : 0;
}

int QVMuc::mucMemberMaxCount() const {
  Lock lock(mPrivate->mMutex);
  // The mutex keeps the setting from being replaced between the test and the call.
  return mPrivate->mSetting ? mPrivate->mSetting->maxUserCount() : 0;
}

int QVMuc::mucMemberType() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mMemberType;
}

bool QVMuc::isMucPushEnabled() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mIsPushEnabled;
}

bool QVMuc::isMucMessageBlocked() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mIsMessageBlocked;
}

bool QVMuc::isMucAllMembersMuted() const {
  Lock lock(mPrivate->mMutex);
  return mPrivate->mIsAllMembersMuted;
}

std::vector<std::string> QVMuc::mucMembers() const {
  Lock lock(mPrivate->mMutex);
  return listOf(mPrivate->mMembers);
}

std::vector<std::string> QVMuc::mucBans() const {
  Lock lock(mPrivate->mMutex);
  return listOf(mPrivate->mBans);
}

std::vector<std::string> QVMuc::mucAdmins() const {
  Lock lock(mPrivate->mMutex);
  return listOf(mPrivate->mAdmins);
}

std::vector<std::string> QVMuc::mucOnlineAdmins() const {
  Lock lock(mPrivate->mMutex);
  return listOf(mPrivate->mOnlineAdmins);
}

std::vector<std::string> QVMuc::mucWhiteList() const {
  Lock lock(mPrivate->mMutex);
  return listOf(mPrivate->mWhiteList);
}

std::vector<std::pair<std::string, long long>> QVMuc::mucMutes() const {
  Lock lock(mPrivate->mMutex);
  std::vector<std::pair<std::string, long long>> mutes;
  const auto& map = mPrivate->mMutes;
  synchronize(map, [&] {
    for (const auto& entry : map) {
      // Expiries are stored unsigned and handed out signed, undoing the cast that addMutes makes.
      mutes.emplace_back(entry.first, static_cast<long long>(entry.second));
    }
  });
  return mutes;
}

std::vector<std::shared_ptr<QVMucSharedFile>> QVMuc::mucSharedFiles() const {
  // Only the pointers are copied under the mutex, and the inner block ends its hold before the
  // sort.
  std::vector<std::shared_ptr<QVMucSharedFile>> files;
  {
    Lock lock(mPrivate->mMutex);
    const auto& map = mPrivate->mSharedFiles;
    synchronize(map, [&] {
      for (const auto& entry : map) files.push_back(entry.second);
    });
  }
  // The files are immutable: they are sorted outside the lock.
  std::sort(files.begin(), files.end(), sharedFileSort);
  return files;
}

}  // namespace quorvex
