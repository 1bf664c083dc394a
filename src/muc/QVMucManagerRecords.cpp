// QVMucManager: the group and chat-room records of the service turned into the state of the
// objects: the setting, the specification of one known group or room, and the entries of
// the joined-group, public-group and chat-room lists.
#include <mutex>

#include "QVChatroom.h"
#include "QVConstants.h"
#include "QVGroup.h"
#include "QVMucCreator.h"
#include "QVMucJson.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"

namespace quorvex {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// "membersonly" matters only for public records, "allowinvites" only for private ones.
QVMucSetting::QVMucStyle styleOf(bool isPublic, bool allowInvites, bool membersOnly) {
  // The flag that does not apply is ignored: isPublic false, allowInvites true and membersOnly
  // true give PRIVATE_MEMBER_INVITE.
  if (!isPublic) {
    return allowInvites ? QVMucSetting::PRIVATE_MEMBER_INVITE
                        : QVMucSetting::PRIVATE_OWNER_INVITE;
  }
  return membersOnly ? QVMucSetting::PUBLIC_JOIN_APPROVAL : QVMucSetting::PUBLIC_OPEN_JOIN;
}

// The role word of "permission", compared exactly.
int memberTypeOf(const std::string& role) {
  // An empty or unknown word falls through to NONE, so a role added by the service grants nothing
  // here until it is listed.
  if (role == KEY_OWNER) return QVMucMemberType::OWNER;
  if (role == KEY_ADMIN) return QVMucMemberType::ADMIN;
  if (role == KEY_MEMBER) return QVMucMemberType::MEMBER;
  return QVMucMemberType::NONE;
}

// The record's id when it is a non-empty string.
bool usableId(const rapidjson::Value& value, std::string& id) {
  return QVMucJson::takeString(value, KEY_ID, id) && !id.empty();
}

}  // namespace

std::shared_ptr<QVMucSetting> QVMucManager::mucSettingFromJsonObject(
    const rapidjson::Value& value) {
  // The initial values stand in for fields the record lacks: without the public and invite flags
  // the style comes out as PRIVATE_OWNER_INVITE.
  bool isPublic = false;
  bool membersOnly = false;
  bool allowInvites = false;
  int maxUsers = 0;
  bool inviteNeedConfirm = false;
  std::string extension;
  QVMucJson::takeBool(value, KEY_PUBLIC, isPublic);
  QVMucJson::takeBool(value, KEY_MEMBERSONLY, membersOnly);
  QVMucJson::takeBool(value, KEY_ALLOWINVITES, allowInvites);
  QVMucJson::takeInt(value, KEY_MAXUSERS, maxUsers);
  QVMucJson::takeBool(value, KEY_INVITE_NEED_CONFIRM, inviteNeedConfirm);
  QVMucJson::takeString(value, KEY_CUSTOM, extension);
  // A new setting object is built for each record, so callers exchange the whole setting instead
  // of editing one that others may hold.
  return std::make_shared<QVMucSetting>(styleOf(isPublic, allowInvites, membersOnly), maxUsers,
                                        inviteNeedConfirm, extension);
}

std::vector<std::string> QVMucManager::adminsFromRoles(const rapidjson::Value& roles) {
  std::vector<std::string> admins;
  if (!roles.IsArray()) return admins;
  for (const rapidjson::Value& role : roles.GetArray()) {
    std::string admin;
    // An admin's name is itself the value under KEY_ADMIN. Entries without that key are other
    // roles and are skipped: one admin entry and two member entries give a list of one.
    if (QVMucJson::takeString(role, KEY_ADMIN, admin)) admins.push_back(std::move(admin));
  }
  return admins;
}

bool QVMucManager::updateFromJsonObject(QVMucPrivate* muc, const rapidjson::Value& value) {
  std::string id;
  if (!muc || !QVMucJson::takeString(value, KEY_ID, id)) return false;
  // One hold of the lock for the check and every write: a reader sees all of the record or
  // none of it.
  Lock lock(muc->mMutex);
  // A record for another id is turned away before the first write, so false means that muc is
  // unchanged.
  if (id != muc->mId) return false;
  muc->setSetting(mucSettingFromJsonObject(value));
  QVMucJson::takeString(value, KEY_OWNER, muc->mOwner);
  QVMucJson::takeString(value, KEY_NAME, muc->mSubject);
  QVMucJson::takeString(value, KEY_DESCRIPTION, muc->mDescription);
  QVMucJson::takeBool(value, KEY_SHIELDGROUP, muc->mIsMessageBlocked);
  QVMucJson::takeInt(value, KEY_AFFILIATIONS_COUNT, muc->mMembersCount);
  QVMucJson::takeBool(value, KEY_MUTE, muc->mIsAllMembersMuted);
  std::string permission;
  // The word is read into a local first: a record without a permission keeps the known member
  // type, while an unknown word resets it to NONE.
  if (QVMucJson::takeString(value, KEY_PERMISSION, permission)) {
    muc->mMemberType = memberTypeOf(permission);
  }
  return true;
}

std::shared_ptr<QVGroup> QVMucManager::groupFromJsonObject(const rapidjson::Value& value) {
  std::string id;
  // Without an id or a creator no object can be made, and the caller gets null for this entry.
  if (!usableId(value, id) || !mMucCreator) return nullptr;
  std::shared_ptr<QVGroup> group = mMucCreator->createGroupWithId(id);
  if (!group) return nullptr;
  QVMucPrivate* state = group->mPrivate;
  // Declared after group, the lock is released before that pointer goes, so the mutex still exists
  // when it is unlocked.
  Lock lock(state->mMutex);
  state->setSetting(mucSettingFromJsonObject(value));
  QVMucJson::takeString(value, KEY_OWNER, state->mOwner);
  QVMucJson::takeString(value, KEY_NAME, state->mSubject);
  // The admins are set only when the record carries a roles array; a record without one leaves
  // them as they are.
  if (const rapidjson::Value* roles = QVMucJson::array(value, KEY_ROLES)) {
    state->setAdmins(adminsFromRoles(*roles));
  }
  std::string permission;
  if (QVMucJson::takeString(value, KEY_PERMISSION, permission)) {
    state->setMemberType(memberTypeOf(permission));
  }
  QVMucJson::takeString(value, KEY_DESCRIPTION, state->mDescription);
  return group;
}

std::shared_ptr<QVGroup> QVMucManager::publicGroupFromJsonObject(const rapidjson::Value& value) {
  std::string id;
  if (!usableId(value, id) || !mMucCreator) return nullptr;
  std::shared_ptr<QVGroup> group = mMucCreator->createGroupWithId(id);
  if (!group) return nullptr;
  // An entry of the public list fills in the subject alone. Setting, owner and member type are not
  // touched, so they must not be taken as known from this list.
  Lock lock(group->mPrivate->mMutex);
  QVMucJson::takeString(value, KEY_NAME, group->mPrivate->mSubject);
  return group;
}

std::shared_ptr<QVChatroom> QVMucManager::chatroomFromJsonObject(const rapidjson::Value& value) {
  std::string id;
  if (!usableId(value, id) || !mMucCreator) return nullptr;
  std::shared_ptr<QVChatroom> room = mMucCreator->createChatroomWithId(id);
  if (!room) return nullptr;
  QVMucPrivate* state = room->mPrivate;
  // A room entry supplies name and owner only; updateFromJsonObject is the method that reads a
  // full specification.
  Lock lock(state->mMutex);
  QVMucJson::takeString(value, KEY_NAME, state->mSubject);
  QVMucJson::takeString(value, KEY_OWNER, state->mOwner);
  return room;
}

}  // namespace quorvex
