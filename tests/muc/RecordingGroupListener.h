// A group listener for tests that writes every event into its journal (CallJournal.h) as
// one line: the event's name, the group's id (or the id passed), then the other arguments,
// separated by single blanks ("onUpdateMyGroupList g1 g2", "onLeaveGroup g1 1",
// "onAddMutesFromGroup g1 4638873600000 bob carol"), with the thread it came on. The
// joined-group lists are also kept as the objects passed. Safe from any thread.
#ifndef QUORVEX_TESTS_RECORDINGGROUPLISTENER_H
#define QUORVEX_TESTS_RECORDINGGROUPLISTENER_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CallJournal.h"
#include "QVGroup.h"
#include "QVGroupManagerListener.h"
#include "QVMucSharedFile.h"

namespace quorvex {
namespace test {

class RecordingGroupListener : public QVGroupManagerListener, public CallJournal {
 public:
  using Groups = std::vector<Group>;

  void onReceiveInviteFromGroup(std::string groupId, const std::string& inviter,
                                const std::string& message) override {
    record("onReceiveInviteFromGroup", {groupId, inviter, message});
  }
  void onReceiveInviteAcceptionFromGroup(Group group, const std::string& invitee) override {
    record("onReceiveInviteAcceptionFromGroup", {idOf(group), invitee});
  }
  void onReceiveInviteDeclineFromGroup(Group group, const std::string& invitee,
                                       const std::string& reason) override {
    record("onReceiveInviteDeclineFromGroup", {idOf(group), invitee, reason});
  }
  void onAutoAcceptInvitationFromGroup(Group group, const std::string& inviter,
                                       const std::string& message) override {
    record("onAutoAcceptInvitationFromGroup", {idOf(group), inviter, message});
  }
  void onLeaveGroup(Group group, QVMuc::QVMucLeaveReason reason) override {
    record("onLeaveGroup", {idOf(group), std::to_string(static_cast<int>(reason))});
  }
  void onReceiveJoinGroupApplication(Group group, const std::string& applicant,
                                     const std::string& message) override {
    record("onReceiveJoinGroupApplication", {idOf(group), applicant, message});
  }
  void onReceiveAcceptionFromGroup(Group group) override {
    record("onReceiveAcceptionFromGroup", {idOf(group)});
  }
  void onReceiveRejectionFromGroup(const std::string& groupId, const std::string& reason) override {
    record("onReceiveRejectionFromGroup", {groupId, reason});
  }
  void onUpdateMyGroupList(const Groups& groups) override {
    Names ids;
    for (const Group& group : groups) ids.push_back(idOf(group));
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mGroupLists.push_back(groups);
    }
    record("onUpdateMyGroupList", ids);
  }
  void onAddMutesFromGroup(Group group, const Names& members, long long muteExpire) override {
    record("onAddMutesFromGroup", withNames({idOf(group), std::to_string(muteExpire)}, members));
  }
  void onRemoveMutesFromGroup(Group group, const Names& members) override {
    record("onRemoveMutesFromGroup", withNames({idOf(group)}, members));
  }
  void onAddWhiteListFromGroup(Group group, const Names& members) override {
    record("onAddWhiteListFromGroup", withNames({idOf(group)}, members));
  }
  void onRemoveWhiteListFromGroup(Group group, const Names& members) override {
    record("onRemoveWhiteListFromGroup", withNames({idOf(group)}, members));
  }
  void onAllMembersMuteChangedFromGroup(Group group, bool isAllMuted) override {
    record("onAllMembersMuteChangedFromGroup", {idOf(group), isAllMuted ? "true" : "false"});
  }
  void onAddAdminFromGroup(Group group, const std::string& admin) override {
    record("onAddAdminFromGroup", {idOf(group), admin});
  }
  void onRemoveAdminFromGroup(Group group, const std::string& admin) override {
    record("onRemoveAdminFromGroup", {idOf(group), admin});
  }
  void onAssignOwnerFromGroup(Group group, const std::string& newOwner,
                              const std::string& oldOwner) override {
    record("onAssignOwnerFromGroup", {idOf(group), newOwner, oldOwner});
  }
  void onMemberJoinedGroup(Group group, const std::string& member) override {
    record("onMemberJoinedGroup", {idOf(group), member});
  }
  void onMemberLeftGroup(Group group, const std::string& member) override {
    record("onMemberLeftGroup", {idOf(group), member});
  }
  void onUpdateAnnouncementFromGroup(Group group, const std::string& announcement) override {
    record("onUpdateAnnouncementFromGroup", {idOf(group), announcement});
  }
  void onUploadSharedFileFromGroup(Group group, std::shared_ptr<QVMucSharedFile> file) override {
    Names values{idOf(group)};
    if (file) {
      values.insert(values.end(),
                    {file->fileId(), file->fileName(), file->fileOwner(),
                     std::to_string(file->create()), std::to_string(file->fileSize())});
    }
    record("onUploadSharedFileFromGroup", values);
  }
  void onDeleteSharedFileFromGroup(Group group, const std::string& fileId) override {
    record("onDeleteSharedFileFromGroup", {idOf(group), fileId});
  }

  // The lists of every onUpdateMyGroupList call, as passed.
  std::vector<Groups> groupLists() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mGroupLists;
  }

 private:
  void record(const std::string& event, const Names& values) {
    std::string line = event;
    for (const std::string& value : values) line += " " + value;
    add(line);
  }
  static std::string idOf(const Group& group) { return group ? group->groupId() : "<null>"; }
  static Names withNames(Names values, const Names& names) {
    values.insert(values.end(), names.begin(), names.end());
    return values;
  }

  mutable std::mutex mMutex;
  std::vector<Groups> mGroupLists;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_RECORDINGGROUPLISTENER_H
