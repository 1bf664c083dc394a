'use strict';
// "QVGroup" (the read-only group view) and "QVGroupManagerListener" (group events from a core
// thread), through the test build's hooks standing in for the group manager.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, turn, waitFor, collectUntil } = require('./support/testAddon');
const { workFolder } = require('./support/clients');

const addon = loadTestAddon();
const { QVGroup, QVGroupManagerListener, QVMucSetting, QVMucSharedFile } = addon;
const hooks = addon.__testHooks;

const readers = ['groupId', 'groupSubject', 'groupDescription', 'groupOwner', 'groupSetting',
  'groupMembersCount', 'groupMemberType', 'isPushEnabled', 'isMessageBlocked', 'groupMembers',
  'groupBans', 'groupAdmins', 'groupMutes', 'groupSharedFiles', 'groupAnnouncement'];

const accessors = ['onReceiveInviteFromGroup', 'onReceiveInviteAcceptionFromGroup',
  'onReceiveInviteDeclineFromGroup', 'onAutoAcceptInvitationFromGroup', 'onLeaveGroup',
  'onReceiveJoinGroupApplication', 'onReceiveAcceptionFromGroup', 'onReceiveRejectionFromGroup',
  'onUpdateMyGroupList', 'onAddMutesFromGroup', 'onRemoveMutesFromGroup', 'onAddAdminFromGroup',
  'onRemoveAdminFromGroup', 'onAssignOwnerFromGroup', 'onMemberJoinedGroup', 'onMemberLeftGroup',
  'onUpdateAnnouncementFromGroup', 'onUploadSharedFileFromGroup', 'onDeleteSharedFileFromGroup'];

const ownNames = (cls) =>
  Object.getOwnPropertyNames(cls.prototype).filter((n) => n !== 'constructor');

test('"QVGroup" has its 15 readers in order; one made by script answers undefined from all', () => {
  assert.deepStrictEqual(ownNames(QVGroup), readers);
  const empty = new QVGroup('ignored', 1);
  for (const reader of readers) assert.strictEqual(empty[reader](), undefined, reader);
});

const spec = {
  id: '100000000000001', subject: 'team', description: 'the team', owner: 'alice',
  announcement: 'hello all', membersCount: 3, memberType: 2, messageBlocked: true,
  members: ['bob', 'carol'], bans: ['mallory'], admins: ['carol'],
  mutes: [['bob', 2 ** 40]],
  sharedFiles: [['f1', 'old.txt', 'bob', 1000, 10], ['f2', 'new.txt', 'carol', 2000, 20]],
  setting: [2, 200, true, '{"k":1}'],
};

test('every reader answers the group it holds', () => {
  const group = hooks.makeGroup(spec);
  const expected = {
    groupId: spec.id, groupSubject: 'team', groupDescription: 'the team', groupOwner: 'alice',
    groupMembersCount: 3, groupMemberType: 2, isPushEnabled: false, isMessageBlocked: true,
    groupMembers: ['bob', 'carol'], groupBans: ['mallory'], groupAdmins: ['carol'],
    groupMutes: [{ key: 'bob', value: 2 ** 40 }], groupAnnouncement: 'hello all',
  };
  for (const [reader, value] of Object.entries(expected)) {
    assert.deepStrictEqual(group[reader](), value, reader);
  }
  const setting = group.groupSetting();
  assert.ok(setting instanceof QVMucSetting);
  assert.deepStrictEqual([setting.style(), setting.maxUserCount(), setting.inviteNeedConfirm(),
    setting.extension()], [2, 200, true, '{"k":1}']);

  const files = group.groupSharedFiles();
  assert.ok(files.every((f) => f instanceof QVMucSharedFile));
  assert.deepStrictEqual(files.map((f) => [f.fileId(), f.create(), f.fileSize()]),
    [['f2', 2000, 20], ['f1', 1000, 10]], 'the newest file first');
  assert.notStrictEqual(group.groupMembers(), group.groupMembers(), 'a new array each call');
});

test('a group nothing has filled: role -1, no mutes, a setting object holding none', () => {
  const group = hooks.makeGroup({ id: 'g0' });
  assert.strictEqual(group.groupMemberType(), -1);
  assert.deepStrictEqual(group.groupMutes(), []);
  assert.deepStrictEqual(group.groupSharedFiles(), []);
  const setting = group.groupSetting();
  assert.ok(setting instanceof QVMucSetting, 'an object, not undefined');
  assert.strictEqual(setting.style(), undefined);
});

test('two "groupSetting" objects share the group\'s one record', () => {
  const group = hooks.makeGroup({ id: 'g1', setting: [0, 10, false, ''] });
  const first = group.groupSetting();
  const second = group.groupSetting();
  assert.notStrictEqual(first, second);
  first.setStyle(3);
  first.setExtension('changed');
  assert.strictEqual(second.style(), 3);
  assert.strictEqual(group.groupSetting().extension(), 'changed');
});

test('"QVGroupManagerListener" has 19 write-only accessors in order', () => {
  const listener = new QVGroupManagerListener();
  assert.deepStrictEqual(ownNames(QVGroupManagerListener), accessors);
  for (const name of accessors) {
    const descriptor = Object.getOwnPropertyDescriptor(QVGroupManagerListener.prototype, name);
    assert.strictEqual(descriptor.get, undefined, name);
    listener[name] = () => {};
    assert.strictEqual(listener[name], undefined, name);
  }
});

// Records every call of every accessor as [name, ...arguments].
function recordingListener() {
  const listener = new QVGroupManagerListener();
  const calls = [];
  for (const name of accessors) {
    listener[name] = (...args) => calls.push([name, ...args]);
  }
  return { listener, calls };
}

const file = ['f9', 'plan.pdf', 'bob', 5000, 77];

// What the core calls, and what script receives, in table order.
const events = [
  [['onReceiveInviteFromGroup', 'g1', 'alice', 'join us'], ['g1', 'alice', 'join us']],
  [['onReceiveInviteAcceptionFromGroup', 'g1', 'bob'], ['g1', 'bob']],
  [['onReceiveInviteDeclineFromGroup', 'g1', 'bob', 'busy'], ['g1', 'bob', 'busy']],
  [['onAutoAcceptInvitationFromGroup', 'g1', 'alice', 'hi'], ['g1', 'alice', 'hi']],
  [['onLeaveGroup', 'g1', 1], ['g1', 1]],
  [['onReceiveJoinGroupApplication', 'g1', 'carol', 'let me in'], ['g1', 'carol', 'let me in']],
  [['onReceiveAcceptionFromGroup', 'g1'], ['g1']],
  [['onReceiveRejectionFromGroup', 'g2', 'no'], ['g2', 'no']],
  [['onUpdateMyGroupList', ['g1', 'g2']], [['g1', 'g2']]],
  [['onAddMutesFromGroup', 'g1', ['bob', 'carol'], 4638873600000],
    ['g1', ['bob', 'carol'], 4638873600000]],
  [['onRemoveMutesFromGroup', 'g1', ['bob']], ['g1', ['bob']]],
  [['onAddAdminFromGroup', 'g1', 'carol'], ['g1', 'carol']],
  [['onRemoveAdminFromGroup', 'g1', 'carol'], ['g1', 'carol']],
  [['onAssignOwnerFromGroup', 'g1', 'newOwner', 'oldOwner'], ['g1', 'newOwner', 'oldOwner']],
  [['onMemberJoinedGroup', 'g1', 'dave'], ['g1', 'dave']],
  [['onMemberLeftGroup', 'g1', 'dave'], ['g1', 'dave']],
  [['onUpdateAnnouncementFromGroup', 'g1', 'news'], ['g1', 'news']],
  [['onUploadSharedFileFromGroup', 'g1', file], ['g1', 'file']],
  [['onDeleteSharedFileFromGroup', 'g1', 'f9'], ['g1', 'f9']],
];

test('the 19 events from a core thread reach their functions with the table\'s arguments', async () => {
  const { listener, calls } = recordingListener();
  hooks.fireGroupEvents(listener, events.map(([fired]) => fired));
  await waitFor(() => calls.length === events.length, 'every event');
  events.forEach(([fired, expected], i) => {
    const [name, ...args] = calls[i];
    assert.strictEqual(name, fired[0]);
    if (name === 'onUploadSharedFileFromGroup') {
      assert.strictEqual(args[0], 'g1');
      assert.ok(args[1] instanceof QVMucSharedFile);
      assert.deepStrictEqual([args[1].fileId(), args[1].fileName(), args[1].fileOwner(),
        args[1].create(), args[1].fileSize()], file);
      return;
    }
    assert.deepStrictEqual(args, expected, name);
  });
});

test('an empty group list is [], an empty member list too; no group gives ""', async () => {
  const { listener, calls } = recordingListener();
  hooks.fireGroupEvents(listener, [
    ['onUpdateMyGroupList', []],
    ['onRemoveMutesFromGroup', 'g1', []],
    ['onLeaveGroup', null, 0],
    ['onMemberJoinedGroup', null, 'dave'],
  ]);
  await waitFor(() => calls.length === 4, 'four events');
  assert.deepStrictEqual(calls, [
    ['onUpdateMyGroupList', []],
    ['onRemoveMutesFromGroup', 'g1', []],
    ['onLeaveGroup', '', 0],
    ['onMemberJoinedGroup', '', 'dave'],
  ]);
});

test('white-list and whole-group mute changes call nothing', async () => {
  const { listener, calls } = recordingListener();
  hooks.fireGroupEvents(listener, [
    ['onAddWhiteListFromGroup', 'g1', ['bob']],
    ['onRemoveWhiteListFromGroup', 'g1', ['bob']],
    ['onAllMembersMuteChangedFromGroup', 'g1', true],
    ['onMemberLeftGroup', 'g1', 'end'],
  ]);
  await waitFor(() => calls.length > 0, 'the last event');
  await turn();
  assert.deepStrictEqual(calls, [['onMemberLeftGroup', 'g1', 'end']]);
});

test('null assigned keeps the function; an unassigned event is dropped', async () => {
  const listener = new QVGroupManagerListener();
  const seen = [];
  listener.onMemberJoinedGroup = (id, member) => seen.push(member);
  listener.onMemberJoinedGroup = null;
  listener.onMemberJoinedGroup = 'not a function';
  hooks.fireGroupEvents(listener, [['onMemberLeftGroup', 'g1', 'x'],
    ['onMemberJoinedGroup', 'g1', 'dave']]);
  await waitFor(() => seen.length === 1, 'the assigned event');
  assert.deepStrictEqual(seen, ['dave']);
});

test('the function assigned when an event arrives is the one called', async () => {
  const listener = new QVGroupManagerListener();
  const seen = [];
  listener.onAddAdminFromGroup = () => seen.push('before');
  hooks.fireGroupEvents(listener, [['onAddAdminFromGroup', 'g1', 'carol']]);
  listener.onAddAdminFromGroup = () => seen.push('after');
  await waitFor(() => seen.length === 1, 'the event');
  assert.deepStrictEqual(seen, ['after']);
});

test('events queued for a registered listener script has dropped arrive, also once removed', async () => {
  const work = workFolder();
  const client = addon.createQVClient(new addon.QVChatConfigs(work, work, 'org#app'));
  const manager = client.getGroupManager();
  const seen = [];
  (() => {
    const listener = new QVGroupManagerListener();
    listener.onMemberJoinedGroup = (id, member) => seen.push(member);
    manager.addListener(listener);
    hooks.fireGroupEvents(listener, [['onMemberJoinedGroup', 'g1', 'dave']]);
    manager.removeListener(listener);
  })();
  global.gc();
  await waitFor(() => seen.length === 1, 'the queued event');
  await collectUntil(() => hooks.pendingRecords() === 0, 'the records');
  assert.deepStrictEqual(seen, ['dave']);
});
