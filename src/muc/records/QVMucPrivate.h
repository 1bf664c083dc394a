// The state of one group or chat room: id, name, description, owner, announcement, setting,
// member lists, mutes, shared files, counts and flags, all behind one recursive mutex.
//
// A state belongs to exactly one QVMuc handle (QVGroup or QVChatroom), which creates it in
// its constructors and deletes it in its destructor. The components that fill and change
// groups and rooms (the group and chat-room managers, their REST worker and its readers, the
// per-user database) reach it through the handle's mPrivate: they call the operations below
// and read or write the fields directly.
//
// Thread safety: every operation takes mMutex for its whole duration, and every direct read
// or write of a field must hold mMutex too (a std::lock_guard on it, or a block of several
// steps under one hold: the mutex is recursive, so the operations may be called inside).
// The containers' own mutexes are only ever taken inside mMutex. Never hand out a reference
// into the state: copy under the lock. The QVMucSetting and QVMucSharedFile objects are
// shared by pointer; see their own headers for their rules.
//
// "Replace" below means: empty the container, then insert every element given. "Add" means
// insert without emptying. Sets hold each user once, in ascending byte order; inserting a
// present element or removing an absent one changes nothing. The trailing bool of some
// add operations is part of their signature only and changes nothing.
#ifndef QUORVEX_QVMUCPRIVATE_H
#define QUORVEX_QVMUCPRIVATE_H

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "QVMucMemberType.h"
#include "QVMucSetting.h"
#include "QVMucSharedFile.h"
#include "qvstl.h"

namespace quorvex {

class QVMucPrivate {
 public:
  QVMucPrivate(const std::string& id, bool isChatroom);
  // A state of its own with a copy of every field of `source`, taken under source's lock: a
  // fresh mutex and fresh containers; the setting and the shared files are the same objects.
  QVMucPrivate(const QVMucPrivate& source);
  QVMucPrivate& operator=(const QVMucPrivate&) = delete;
  virtual ~QVMucPrivate();

  // --- Scalars ---
  void setSubject(const std::string& subject);
  void setDescription(const std::string& description);
  void setOwner(const std::string& owner);
  void setAnnouncement(const std::string& announcement);
  void setSetting(std::shared_ptr<QVMucSetting> setting);
  void setMembersCount(int membersCount);
  void setIsMessageBlocked(bool blocked);
  void setMemberType(int memberType);
  void setIsAllMemberMuted(bool muted);

  // --- Replacing a container ---
  void setMembers(std::vector<std::string>&& members);
  void setAdmins(std::vector<std::string>&& admins);
  void setBans(std::vector<std::string>&& bans);
  void setOnlineAdmins(std::vector<std::string>&& admins);
  // A user listed twice keeps the first expiry.
  void setMutes(std::vector<std::pair<std::string, long long>>&& mutes);
  // Keyed by file id; an id listed twice keeps the first file. Null entries are skipped.
  void setSharedFiles(std::vector<std::shared_ptr<QVMucSharedFile>>&& files);

  // --- Adding ---
  void addMember(const std::string& member, bool);
  void addMembers(const std::vector<std::string>& members, bool);
  void addAdmin(const std::string& admin, bool);
  void addOnlineAdmin(const std::string& admin, bool);
  void addBan(const std::string& user);
  void addBans(const std::vector<std::string>& users, bool);
  void addWhiteListMember(const std::string& user);
  void addWhitelistMembers(const std::vector<std::string>& users, bool);
  // A user already muted keeps the expiry of the entry it has.
  void addMute(const std::pair<std::string, unsigned long long>& mute);
  void addMutes(const std::vector<std::pair<std::string, long long>>& mutes, bool);
  // A file id already present keeps its object. A null file is skipped.
  void addSharedFile(std::shared_ptr<QVMucSharedFile> file);
  void addSharedFiles(const std::vector<std::shared_ptr<QVMucSharedFile>>& files);

  // --- Removing ---
  void removeMember(const std::string& member);
  void removeAdmin(const std::string& admin);
  void removeOnlineAdmin(const std::string& admin);
  void removeBan(const std::string& user);
  void removeWhiteList(const std::string& user);
  void removeMute(const std::string& user);
  void removeSharedFile(std::string fileId);

  // --- Questions ---
  bool isAdmin(const std::string& user);
  // Not the owner, not an admin, and the logged-in user is a member here at all.
  bool isNormalMember(const std::string& user);

  // Fields, in this order; every access holds mMutex.
  // Mutable so that a const state (the source of a copy) can be locked.
  mutable std::recursive_mutex mMutex;
  bool mIsChatroom;
  std::string mId;
  std::string mSubject;
  std::string mDescription;
  std::string mOwner;
  std::string mAnnouncement;
  std::shared_ptr<QVMucSetting> mSetting;
  int mMembersCount = 0;
  // Nothing sets it; the getters expose it as false.
  bool mIsPushEnabled = false;
  // The logged-in user blocks this group's messages.
  bool mIsMessageBlocked = false;
  bool mIsAllMembersMuted = false;
  // A QVMucMemberType: the logged-in user's role here.
  int mMemberType = QVMucMemberType::NONE;
  QVSet<std::string> mMembers;
  QVSet<std::string> mBans;
  // User to mute expiry.
  QVMap<std::string, unsigned long long> mMutes;
  QVSet<std::string> mWhiteList;
  // By file id.
  QVMap<std::string, std::shared_ptr<QVMucSharedFile>> mSharedFiles;
  QVSet<std::string> mAdmins;
  // The administrators present in a chat room.
  QVSet<std::string> mOnlineAdmins;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCPRIVATE_H
