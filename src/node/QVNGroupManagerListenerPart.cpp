/*
 * Carries group events from the core's callback thread to script functions on the loop thread.
 * Each event method copies or moves its arguments into a GroupCbData, and post wraps that in an
 * EventRecord which shares the listener's functions. Script values are built only later, when the
 * record's arguments method runs. The kind selects both the function to call and the layout of its
 * arguments, so an event method and its case in arguments must agree on which fields are filled.
 */
#include "QVNGroupManagerListenerPart.h"

#include <utility>

#include "QVNMucSharedFile.h"
#include "QVNValue.h"
#include "QVNWrapperList.h"

namespace quorvex {

// One group event as the core gave it; what a kind does not use stays empty (number 0).
struct QVNGroupManagerListenerPart::GroupCbData {
  // The defaults let an event name only what it carries. A rejection passes a null group and two
  // texts, the group id in texts[0] and the reason in texts[1], and texts[2] stays empty.
  explicit GroupCbData(GroupCbType kind_, Group group_ = nullptr, std::string first = {},
                       std::string second = {}, std::string third = {})
      : kind(kind_),
        texts{std::move(first), std::move(second), std::move(third)},
        group(std::move(group_)) {}

  GroupCbType kind;
  // In script argument order. Where the event brings a group object, its id is not among them and
  // texts[0] is the argument after the id.
  std::string texts[3];
  // The group is held here, not its id: idOf reads the id when the arguments are built.
  Group group;
  std::vector<Group> groups;
  Names members;
  // The leave reason for LEAVE_GROUP, the mute expiry for ADD_MUTES.
  long long number = 0;
  std::shared_ptr<QVMucSharedFile> sharedFile;
};

class QVNGroupManagerListenerPart::EventRecord : public QVNListenerRecord {
 public:
  // The base is initialized before mData, so the kind is read before data is moved from.
  EventRecord(std::shared_ptr<QVNListenerFunctions> functions, GroupCbData data)
      : QVNListenerRecord(std::move(functions), data.kind), mData(std::move(data)) {}

 protected:
  // Appends the arguments in the order the script function takes them. The && chains run left to
  // right and stop at the first value that cannot be added, and the result is then false.
  bool arguments(Napi::Env env, std::vector<napi_value>& out) override {
    const GroupCbData& d = mData;
    switch (d.kind) {
      // The invite has no group object; its id is texts[0], so three plain texts give (groupId,
      // inviter, message).
      case RECEIVE_INVITE:
        return texts(env, out, 3);
      case RECEIVE_REJECTION:
        return texts(env, out, 2);
      case RECEIVE_ACCEPTION:
        return withId(env, out, 0);
      case RECEIVE_INVITE_ACCEPTION:
      case ADD_ADMIN:
      case REMOVE_ADMIN:
      case MEMBER_JOINED:
      case MEMBER_LEFT:
      case UPDATE_ANNOUNCEMENT:
      case DELETE_SHARED_FILE:
        // For ADD_ADMIN with group "g1" and admin "bob" this yields ("g1", "bob").
        return withId(env, out, 1);
      case RECEIVE_INVITE_DECLINE:
      case AUTO_ACCEPT_INVITATION:
      case RECEIVE_JOIN_APPLICATION:
      case ASSIGN_OWNER:
        return withId(env, out, 2);
      case LEAVE_GROUP:
        return withId(env, out, 0) && add(out, QVNValue::toScript(env, d.number));
      case UPDATE_MY_GROUP_LIST: {
        // The whole list becomes one array argument. A null entry contributes "", so the array
        // keeps the length and order of the core's list.
        std::vector<std::string> ids;
        ids.reserve(d.groups.size());
        for (const Group& group : d.groups) ids.push_back(idOf(group));
        return add(out, QVNWrapperList::strings(env, ids));
      }
      case ADD_MUTES:
        return withId(env, out, 0) && add(out, QVNWrapperList::strings(env, d.members)) &&
               add(out, QVNValue::toScript(env, d.number));
      case REMOVE_MUTES:
        return withId(env, out, 0) && add(out, QVNWrapperList::strings(env, d.members));
      case UPLOAD_SHARED_FILE: {
        // Made before the other arguments.
        const Napi::Value file =
            QVNWrapperList::wrap<&QVNMucSharedFile::setSharedFile>(env, d.sharedFile);
        // The file is created first but added last, and if it could not be made, nothing has been
        // added yet.
        return !file.IsEmpty() && withId(env, out, 0) && add(out, file);
      }
      // Not an event. Naming it instead of writing a default lets a compiler warn when a new kind
      // has no case.
      case GROUP_CB_TYPE_COUNT:
        break;
    }
    return false;
  }

 private:
  static std::string idOf(const Group& group) { return group ? group->groupId() : std::string(); }
  // count must not exceed 3, the size of texts. An empty text is still added as "", so later
  // arguments keep their positions.
  bool texts(Napi::Env env, std::vector<napi_value>& out, int count) const {
    for (int i = 0; i < count; ++i) {
      if (!add(out, QVNValue::toScript(env, mData.texts[i]))) return false;
    }
    return true;
  }
  // The group's id, then that many texts.
  bool withId(Napi::Env env, std::vector<napi_value>& out, int count) const {
    return add(out, QVNValue::toScript(env, idOf(mData.group))) && texts(env, out, count);
  }

  const GroupCbData mData;
};

// The count is passed as the number of functions, so the kinds 0 to 18 are its indexes.
QVNGroupManagerListenerPart::QVNGroupManagerListenerPart(Napi::Object listener,
                                                         std::shared_ptr<QVNEventHandOff> handOff)
    : mFunctions(QVNListenerFunctions::create(listener, GROUP_CB_TYPE_COUNT, std::move(handOff))) {}

// Every event passes through here, on whichever thread the core calls, so nothing on this path may
// touch script values. The record takes its own share of mFunctions and does not depend on this
// part staying alive.
void QVNGroupManagerListenerPart::post(GroupCbData data) {
  mFunctions->post(std::make_unique<EventRecord>(mFunctions, std::move(data)));
}

void QVNGroupManagerListenerPart::onCallback(GroupCbType kind, Group group,
                                             const std::string& first) {
  // The text is copied because the core's reference need not outlive the callback.
  GroupCbData data(kind, std::move(group), first);
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onCallback(GroupCbType kind, Group group,
                                             const std::string& first, const std::string& second) {
  GroupCbData data(kind, std::move(group), first, second);
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onReceiveInviteFromGroup(std::string groupId,
                                                           const std::string& inviter,
                                                           const std::string& message) {
  GroupCbData data(RECEIVE_INVITE, nullptr, std::move(groupId), inviter, message);
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onReceiveInviteAcceptionFromGroup(Group group,
                                                                    const std::string& invitee) {
  onCallback(RECEIVE_INVITE_ACCEPTION, std::move(group), invitee);
}

void QVNGroupManagerListenerPart::onReceiveInviteDeclineFromGroup(Group group,
                                                                  const std::string& invitee,
                                                                  const std::string& reason) {
  onCallback(RECEIVE_INVITE_DECLINE, std::move(group), invitee, reason);
}

void QVNGroupManagerListenerPart::onAutoAcceptInvitationFromGroup(Group group,
                                                                  const std::string& inviter,
                                                                  const std::string& message) {
  onCallback(AUTO_ACCEPT_INVITATION, std::move(group), inviter, message);
}

void QVNGroupManagerListenerPart::onLeaveGroup(Group group, QVMuc::QVMucLeaveReason reason) {
  GroupCbData data(LEAVE_GROUP, std::move(group));
  // Going through uint32_t keeps the number from being negative: reason 1 is sent as 1, while -1
  // would become 4294967295.
  data.number = static_cast<long long>(static_cast<uint32_t>(reason));
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onReceiveJoinGroupApplication(Group group,
                                                                const std::string& applicant,
                                                                const std::string& message) {
  onCallback(RECEIVE_JOIN_APPLICATION, std::move(group), applicant, message);
}

void QVNGroupManagerListenerPart::onReceiveAcceptionFromGroup(Group group) {
  GroupCbData data(RECEIVE_ACCEPTION, std::move(group));
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onReceiveRejectionFromGroup(const std::string& groupId,
                                                              const std::string& reason) {
  // The group is null because the core names it only by id, which takes the first text position,
  // as for an invite.
  GroupCbData data(RECEIVE_REJECTION, nullptr, groupId, reason);
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onUpdateMyGroupList(const std::vector<Group>& groups) {
  GroupCbData data(UPDATE_MY_GROUP_LIST);
  // A copy of the list, since the record is read after the core's call may have returned.
  data.groups = groups;
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onAddMutesFromGroup(Group group, const Names& members,
                                                      long long muteExpire) {
  GroupCbData data(ADD_MUTES, std::move(group));
  data.members = members;
  // Passed on unchanged, with no conversion of its unit.
  data.number = muteExpire;
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onRemoveMutesFromGroup(Group group, const Names& members) {
  GroupCbData data(REMOVE_MUTES, std::move(group));
  // The number stays 0 and is not sent for this kind.
  data.members = members;
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onAddAdminFromGroup(Group group, const std::string& admin) {
  onCallback(ADD_ADMIN, std::move(group), admin);
}

void QVNGroupManagerListenerPart::onRemoveAdminFromGroup(Group group, const std::string& admin) {
  onCallback(REMOVE_ADMIN, std::move(group), admin);
}

void QVNGroupManagerListenerPart::onAssignOwnerFromGroup(Group group, const std::string& newOwner,
                                                         const std::string& oldOwner) {
  // The new owner goes first; script receives (id, newOwner, oldOwner) in this order.
  onCallback(ASSIGN_OWNER, std::move(group), newOwner, oldOwner);
}

void QVNGroupManagerListenerPart::onMemberJoinedGroup(Group group, const std::string& member) {
  onCallback(MEMBER_JOINED, std::move(group), member);
}

void QVNGroupManagerListenerPart::onMemberLeftGroup(Group group, const std::string& member) {
  onCallback(MEMBER_LEFT, std::move(group), member);
}

void QVNGroupManagerListenerPart::onUpdateAnnouncementFromGroup(Group group,
                                                                const std::string& announcement) {
  onCallback(UPDATE_ANNOUNCEMENT, std::move(group), announcement);
}

void QVNGroupManagerListenerPart::onUploadSharedFileFromGroup(
    Group group, std::shared_ptr<QVMucSharedFile> file) {
  GroupCbData data(UPLOAD_SHARED_FILE, std::move(group));
  // Only the core's record is stored. Its script object has to be made on the loop thread, which
  // arguments does at delivery.
  data.sharedFile = std::move(file);
  post(std::move(data));
}

void QVNGroupManagerListenerPart::onDeleteSharedFileFromGroup(Group group,
                                                              const std::string& fileId) {
  onCallback(DELETE_SHARED_FILE, std::move(group), fileId);
}

}  // namespace quorvex
