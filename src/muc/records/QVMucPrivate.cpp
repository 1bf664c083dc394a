/*
 * Changes and copies the state behind a QVMuc handle. Changes are made under mMutex, which has to
 * be recursive because some methods call others that lock it again, as setMutes does with
 * addMutes. Bulk work on a set also enters that set's synchronize, after the mutex. Replacing,
 * adding and removing touch just the one list concerned: adding a member, for example, leaves
 * mMembersCount as it was, so a caller that needs both changed must set both.
 */
#include "QVMucPrivate.h"

namespace quorvex {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Clearing and refilling share one synchronize, so a reader that also synchronizes on the set
// cannot meet it empty or half filled. Repeated names collapse: "b", "a", "b" leaves two entries.
// The strings are moved out, so the caller must not rely on the contents of its vector afterwards.
void replaceSet(QVSet<std::string>& set, std::vector<std::string>&& values) {
  synchronize(set, [&] {
    set.clear();
    for (std::string& value : values) set.insert(std::move(value));
  });
}

// Merges without removing: "a", "b" with "b", "c" added gives "a", "b", "c".
void addToSet(QVSet<std::string>& set, const std::vector<std::string>& values) {
  synchronize(set, [&] {
    for (const std::string& value : values) set.insert(value);
  });
}

// Only inserts, so the result equals the source just when the target starts empty, as it does in
// the copy constructor. The target needs no lock there, because no other thread knows the new
// object yet. For shared files the pointer is copied, not the file.
template <class Map>
void copyMap(Map& to, const Map& from) {
  synchronize(from, [&] {
    for (const auto& entry : from) to.insert(entry);
  });
}

void copySet(QVSet<std::string>& to, const QVSet<std::string>& from) {
  synchronize(from, [&] {
    for (const std::string& value : from) to.insert(value);
  });
}

}  // namespace

QVMucPrivate::QVMucPrivate(const std::string& id, bool isChatroom)
    : mIsChatroom(isChatroom), mId(id) {}

// The source stays locked for the whole body, so the copy cannot mix fields from before and after
// a change. The kind starts as false merely to have a value until it is read under that lock. A
// field added to the class must be copied here too, or copied handles will have its default.
QVMucPrivate::QVMucPrivate(const QVMucPrivate& source) : mIsChatroom(false) {
  Lock lock(source.mMutex);
  mIsChatroom = source.mIsChatroom;
  mId = source.mId;
  mSubject = source.mSubject;
  mDescription = source.mDescription;
  mOwner = source.mOwner;
  mAnnouncement = source.mAnnouncement;
  // Copies the pointer, so both states lead to one setting object and an in-place change shows in
  // both.
  setSetting(source.mSetting);
  mMembersCount = source.mMembersCount;
  mIsPushEnabled = source.mIsPushEnabled;
  mIsMessageBlocked = source.mIsMessageBlocked;
  mIsAllMembersMuted = source.mIsAllMembersMuted;
  mMemberType = source.mMemberType;
  copySet(mMembers, source.mMembers);
  copySet(mBans, source.mBans);
  copyMap(mMutes, source.mMutes);
  copySet(mWhiteList, source.mWhiteList);
  copyMap(mSharedFiles, source.mSharedFiles);
  copySet(mAdmins, source.mAdmins);
  copySet(mOnlineAdmins, source.mOnlineAdmins);
}

QVMucPrivate::~QVMucPrivate() {
  // The guard is local to the body, so the mutex is released again before it is destroyed with the
  // other members.
  Lock lock(mMutex);
  mMembers.clear();
  mBans.clear();
  mMutes.clear();
  mAdmins.clear();
  mWhiteList.clear();
  mSharedFiles.clear();
}

// --- Scalars ---

void QVMucPrivate::setSubject(const std::string& subject) {
  Lock lock(mMutex);
  mSubject = subject;
}

void QVMucPrivate::setDescription(const std::string& description) {
  Lock lock(mMutex);
  mDescription = description;
}

void QVMucPrivate::setOwner(const std::string& owner) {
  Lock lock(mMutex);
  mOwner = owner;
}

void QVMucPrivate::setAnnouncement(const std::string& announcement) {
  Lock lock(mMutex);
  mAnnouncement = announcement;
}

// Replaces the pointer, not the object's contents: whoever fetched the old setting keeps it
// unchanged. A null pointer is accepted, and QVMuc::mucMemberMaxCount then answers 0.
void QVMucPrivate::setSetting(std::shared_ptr<QVMucSetting> setting) {
  Lock lock(mMutex);
  mSetting = std::move(setting);
}

// Stored as given, even below 1; QVMuc::mucMembersCount turns such a value into 0 on reading.
void QVMucPrivate::setMembersCount(int membersCount) {
  Lock lock(mMutex);
  mMembersCount = membersCount;
}

void QVMucPrivate::setIsMessageBlocked(bool blocked) {
  Lock lock(mMutex);
  mIsMessageBlocked = blocked;
}

void QVMucPrivate::setMemberType(int memberType) {
  Lock lock(mMutex);
  mMemberType = memberType;
}

void QVMucPrivate::setIsAllMemberMuted(bool muted) {
  Lock lock(mMutex);
  mIsAllMembersMuted = muted;
}

// --- Replacing ---

void QVMucPrivate::setMembers(std::vector<std::string>&& members) {
  Lock lock(mMutex);
  replaceSet(mMembers, std::move(members));
}

void QVMucPrivate::setAdmins(std::vector<std::string>&& admins) {
  Lock lock(mMutex);
  replaceSet(mAdmins, std::move(admins));
}

void QVMucPrivate::setBans(std::vector<std::string>&& bans) {
  Lock lock(mMutex);
  replaceSet(mBans, std::move(bans));
}

void QVMucPrivate::setOnlineAdmins(std::vector<std::string>&& admins) {
  Lock lock(mMutex);
  replaceSet(mOnlineAdmins, std::move(admins));
}

void QVMucPrivate::setMutes(std::vector<std::pair<std::string, long long>>&& mutes) {
  Lock lock(mMutex);
  // Without this step a user already listed would keep the old expiry, since adding never
  // overwrites: 100 stored and 200 received would stay 100. The mutex is held across both steps,
  // so the getters do not see the empty map between them.
  mMutes.clear();
  addMutes(mutes, true);
}

void QVMucPrivate::setSharedFiles(std::vector<std::shared_ptr<QVMucSharedFile>>&& files) {
  Lock lock(mMutex);
  mSharedFiles.clear();
  // Locks the mutex again on this thread and skips null pointers, so the new map holds real files
  // only.
  addSharedFiles(files);
}

// --- Adding ---

void QVMucPrivate::addMember(const std::string& member, bool) {
  Lock lock(mMutex);
  mMembers.insert(member);
}

void QVMucPrivate::addMembers(const std::vector<std::string>& members, bool) {
  Lock lock(mMutex);
  addToSet(mMembers, members);
}

void QVMucPrivate::addAdmin(const std::string& admin, bool) {
  Lock lock(mMutex);
  mAdmins.insert(admin);
}

void QVMucPrivate::addOnlineAdmin(const std::string& admin, bool) {
  Lock lock(mMutex);
  mOnlineAdmins.insert(admin);
}

void QVMucPrivate::addBan(const std::string& user) {
  Lock lock(mMutex);
  mBans.insert(user);
}

void QVMucPrivate::addBans(const std::vector<std::string>& users, bool) {
  Lock lock(mMutex);
  addToSet(mBans, users);
}

void QVMucPrivate::addWhiteListMember(const std::string& user) {
  Lock lock(mMutex);
  mWhiteList.insert(user);
}

void QVMucPrivate::addWhitelistMembers(const std::vector<std::string>& users, bool) {
  Lock lock(mMutex);
  addToSet(mWhiteList, users);
}

void QVMucPrivate::addMute(const std::pair<std::string, unsigned long long>& mute) {
  Lock lock(mMutex);
  // The map never overwrites: an existing entry keeps its expiry.
  mMutes.insert(mute);
}

void QVMucPrivate::addMutes(const std::vector<std::pair<std::string, long long>>& mutes, bool) {
  Lock lock(mMutex);
  synchronize(mMutes, [&] {
    for (const auto& mute : mutes) {
      // If a user appears twice in the list, the first expiry stays: 5 followed by 9 keeps 5. A
      // negative expiry wraps to a huge unsigned number, and -1 comes back as -1 when
      // QVMuc::mucMutes casts it again.
      mMutes.insert({mute.first, static_cast<unsigned long long>(mute.second)});
    }
  });
}

void QVMucPrivate::addSharedFile(std::shared_ptr<QVMucSharedFile> file) {
  if (!file) return;
  Lock lock(mMutex);
  // Braced values are evaluated from left to right, so the id is read before the pointer is moved
  // away.
  mSharedFiles.insert({file->fileId(), std::move(file)});
}

void QVMucPrivate::addSharedFiles(const std::vector<std::shared_ptr<QVMucSharedFile>>& files) {
  Lock lock(mMutex);
  for (const auto& file : files) addSharedFile(file);
}

// --- Removing ---

void QVMucPrivate::removeMember(const std::string& member) {
  Lock lock(mMutex);
  mMembers.erase(member);
}

void QVMucPrivate::removeAdmin(const std::string& admin) {
  Lock lock(mMutex);
  mAdmins.erase(admin);
}

void QVMucPrivate::removeOnlineAdmin(const std::string& admin) {
  Lock lock(mMutex);
  mOnlineAdmins.erase(admin);
}

void QVMucPrivate::removeBan(const std::string& user) {
  Lock lock(mMutex);
  mBans.erase(user);
}

void QVMucPrivate::removeWhiteList(const std::string& user) {
  Lock lock(mMutex);
  mWhiteList.erase(user);
}

// Has to come before addMute when a user's expiry is to change, because adding keeps an existing
// entry.
void QVMucPrivate::removeMute(const std::string& user) {
  Lock lock(mMutex);
  mMutes.erase(user);
}

// The id is a copy, so it stays valid even if the caller took it from the file being erased.
void QVMucPrivate::removeSharedFile(std::string fileId) {
  Lock lock(mMutex);
  mSharedFiles.erase(fileId);
}

// --- Questions ---

bool QVMucPrivate::isAdmin(const std::string& user) {
  Lock lock(mMutex);
  bool found = false;
  // The search and the comparison with the end belong in one synchronize, so that no change of the
  // set falls between them.
  synchronize(mAdmins, [&] { found = mAdmins.find(user) != mAdmins.end(); });
  return found;
}

// Decides by exclusion, without looking in mMembers. mMemberType is the login user's own role, so
// while it is NONE the answer is false for whichever user is asked about.
bool QVMucPrivate::isNormalMember(const std::string& user) {
  Lock lock(mMutex);
  return user != mOwner && !isAdmin(user) && mMemberType != QVMucMemberType::NONE;
}

}  // namespace quorvex
