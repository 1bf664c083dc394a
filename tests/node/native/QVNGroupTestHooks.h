// The hooks of the test build that stand in for the group and contact managers' side of the
// group view and the listeners.
//
// - makeGroup(spec): a new "QVGroup" over a core group filled from spec: {id, subject,
//   description, owner, announcement, membersCount, memberType, messageBlocked, members[],
//   bans[], admins[], mutes[[name, time]], sharedFiles[[id, name, owner, create, size]],
//   setting: [style, maxUserCount, inviteNeedConfirm, extension]}; every field optional.
// - storeGroup(client, spec): a group made as makeGroup makes one, written as a row into the
//   logged-in client's store only (its group manager's cache does not hear of it); whether
//   the row was written.
// - fireGroupEvents(listener, events): one std::thread calls, in order, the core listener
//   operation each event names, through the core's own interface, e.g.
//   ["onAssignOwnerFromGroup", groupId, newOwner, oldOwner], ["onLeaveGroup", groupId, 1],
//   ["onUpdateMyGroupList", [groupId, ...]], ["onAddMutesFromGroup", groupId, [m, ...], time],
//   ["onUploadSharedFileFromGroup", groupId, [id, name, owner, create, size]]. A group id of
//   null passes no group; the white-list and whole-group mute operations are named as the
//   core names them. The thread is joined before the hook returns.
// - fireContactEvents(listener, events): the same for a "QVContactListener", e.g.
//   ["onContactInvited", user, reason].
#ifndef QUORVEX_QVNGROUPTESTHOOKS_H
#define QUORVEX_QVNGROUPTESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNGroupTestHooks {
 public:
  static void addTo(Napi::Env env, Napi::Object hooks);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNGROUPTESTHOOKS_H
