// The script class "QVGroupManager": script's handle on the group manager of one client. Script
// gets one from "getGroupManager" of a "QVClient" (each call a new object over the same
// manager) and creates, finds, joins, leaves and administers groups through it, pages through
// group lists and transfers a group's shared files.
//
//   const groups = client.getGroupManager();
//   const error = new QVError();
//   const group = groups.createGroup("team", "", "welcome", setting, ["bob"], error);
//   group.groupId();                          // the service's id, or undefined after a failure
//
// 44 methods in registration order: "addListener", "removeListener", "clearListeners",
// "groupWithId", "allMyGroups", "loadAllMyGroupsFromDB", "fetchAllMyGroups",
// "fetchAllMyGroupsWithPage", "fetchPublicGroupsWithCursor", "fetchPublicGroupsWithPage",
// "createGroup", "joinPublicGroup", "applyJoinPublicGroup", "leaveGroup", "destroyGroup",
// "addGroupMembers", "removeGroupMembers", "blockGroupMembers", "unblockGroupMembers",
// "changeGroupSubject", "changeGroupDescription", "changeGroupExtension",
// "fetchGroupSpecification", "fetchGroupMembers", "fetchGroupBans", "searchPublicGroup",
// "blockGroupMessage", "unblockGroupMessage", "acceptJoinGroupApplication",
// "declineJoinGroupApplication", "acceptInvitationFromGroup", "declineInvitationFromGroup",
// "transferGroupOwner", "addGroupAdmin", "removeGroupAdmin", "muteGroupMembers",
// "unmuteGroupMembers", "fetchGroupMutes", "uploadGroupSharedFile", "fetchGroupSharedFiles",
// "downloadGroupSharedFile", "deleteGroupSharedFile", "fetchGroupAnnouncement",
// "updateGroupAnnouncement".
//
// An object not bound to a manager (one made by script) answers undefined to all of them and
// does nothing; so does a call with too few arguments or one of the wrong kind, and a
// "QVMucSetting" that holds no setting. An object argument of another class throws a TypeError
// and reaches no core call; "addListener" and "removeListener" throw one for a missing
// argument too. Core failures are only in the "QVError" argument; the method still answers its
// kind of value (an object holding no group, an empty array, "").
//
// Ownership: the object borrows the core manager, which belongs to the client, and keeps the
// client's script object alive while it lives. A registered listener is kept alive by the
// client's store for this manager until it leaves the manager's listener set, through any
// "QVGroupManager" of the client. The callback of the latest transfer is shared: this object
// holds one share of it beside the script object and the running transfer.
//
// Thread safety: loop thread only; every method waits for the core call, and most core calls
// wait for the service.
#ifndef QUORVEX_QVNGROUPMANAGER_H
#define QUORVEX_QVNGROUPMANAGER_H

#include <napi.h>

#include <memory>
#include <string>

#include "QVCallback.h"
#include "QVGroupManager.h"
#include "QVNCallbackPart.h"
#include "QVNClientHold.h"
#include "QVNGroupAdapters.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNGroupManager : public QVNObjectWrap<QVNGroupManager> {
 public:
  static constexpr const char* kClassName = "QVGroupManager";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An unbound object, for setGroupManager to bind.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNGroupManager(const Napi::CallbackInfo& info);

  // Binds the object to manager when it is the group manager of this system (a manager of
  // another implementation leaves it unbound); client is the client it belongs to.
  void setGroupManager(QVGroupManagerInterface& manager, QVNClientHold client);

 private:
  // The bound manager; null while unbound or once the client has ended.
  QVGroupManager* manager() const;

  // --- Listeners ---
  void addListener(const Napi::CallbackInfo& info);
  void removeListener(const Napi::CallbackInfo& info);
  void clearListeners(const Napi::CallbackInfo& info);

  // --- Groups and lists ---
  Napi::Value groupWithId(const Napi::CallbackInfo& info);
  template <QVGroupManager::Groups (QVGroupManager::*Op)(QVError&)>
  Napi::Value groupsWithError(const Napi::CallbackInfo& info);
  Napi::Value loadAllMyGroupsFromDB(const Napi::CallbackInfo& info);
  Napi::Value fetchAllMyGroupsWithPage(const Napi::CallbackInfo& info);
  Napi::Value fetchPublicGroupsWithCursor(const Napi::CallbackInfo& info);
  Napi::Value fetchPublicGroupsWithPage(const Napi::CallbackInfo& info);

  // --- Membership and administration ---
  Napi::Value createGroup(const Napi::CallbackInfo& info);
  template <void (QVGroupManager::*Op)(const std::string&, QVError&)>
  void withId(const Napi::CallbackInfo& info);
  Napi::Value addGroupMembers(const Napi::CallbackInfo& info);
  Napi::Value blockGroupMembers(const Napi::CallbackInfo& info);
  Napi::Value fetchGroupSpecification(const Napi::CallbackInfo& info);
  Napi::Value fetchGroupMembers(const Napi::CallbackInfo& info);
  void declineInvitationFromGroup(const Napi::CallbackInfo& info);
  Napi::Value muteGroupMembers(const Napi::CallbackInfo& info);
  Napi::Value fetchGroupBans(const Napi::CallbackInfo& info);
  Napi::Value fetchGroupMutes(const Napi::CallbackInfo& info);
  Napi::Value fetchGroupAnnouncement(const Napi::CallbackInfo& info);

  // The rows that are one group adapter over one core operation.
  template <QVGroupPtr (QVGroupManager::*Op)(const std::string&, QVError&)>
  Napi::Value groupOfId(const Napi::CallbackInfo& info);
  template <QVGroupPtr (QVGroupManager::*Op)(const std::string&, const std::string&, QVError&)>
  Napi::Value groupOfIdText(const Napi::CallbackInfo& info);
  template <QVGroupPtr (QVGroupManager::*Op)(const std::string&, const std::string&,
                                             const std::string&, QVError&)>
  Napi::Value groupOfIdTwoTexts(const Napi::CallbackInfo& info);
  template <QVGroupPtr (QVGroupManager::*Op)(const std::string&,
                                             const QVGroupManager::Names&, QVError&)>
  Napi::Value groupOfIdMembers(const Napi::CallbackInfo& info);

  // --- Shared files (QVNGroupManagerFiles.cpp) ---
  Napi::Value uploadGroupSharedFile(const Napi::CallbackInfo& info);
  Napi::Value fetchGroupSharedFiles(const Napi::CallbackInfo& info);
  Napi::Value downloadGroupSharedFile(const Napi::CallbackInfo& info);
  // Replaces this object's share of the latest transfer's callback and answers the share
  // the core's transfer gets.
  std::shared_ptr<QVCallback> startTransfer(const std::shared_ptr<QVNCallbackPart>& callback);

  // Not owned; null while unbound.
  QVGroupManager* mManager = nullptr;
  std::shared_ptr<QVCallback> mTransferCallback;
  QVNClientHold mClient;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNGROUPMANAGER_H
