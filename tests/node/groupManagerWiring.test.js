'use strict';
// Each of the 44 methods of "QVGroupManager" called once on alice's client, each row naming
// the REST requests that must reach the service, or the core result where nothing does
// (tests/node/support/wiring.js). alice owns one group with bob; bob owns public groups
// (style 3 joins at once, style 2 needs approval) and a private one that alice has not
// joined. A group written into alice's file behind her manager's back tells the cache of
// her groups from the file.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadTestAddon } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser, workFolder } = require('./support/clients');
const { runTable, listening, hears, requests: { GET, POST, DELETE } } = require('./support/wiring');
const { administrationRows, at, carol, page } = require('./support/mucRows');

const addon = loadTestAddon();
const { QVCallback, QVCallbackObserverHandle, QVError, QVGroup, QVGroupManager,
  QVGroupManagerListener, QVMucSetting, QVMucSharedFile, __testHooks: hooks } = addon;
const service = useFakeService();

async function context() {
  const fake = await service;
  const alice = await loggedInNewUser(addon, fake, 'alice');
  const bob = await loggedInNewUser(addon, fake, 'bob');
  const subject = alice.client.getGroupManager();
  const created = new QVError();
  const setting = (style) => new QVMucSetting(style, 200, false, 'ext');
  const create = (manager, style, members) =>
    manager.createGroup('team', 'about', 'hi', setting(style), members, created).groupId();
  const bobs = bob.client.getGroupManager();
  const c = {
    subject,
    user: alice.user,
    bob: bob.user,
    collection: 'chatgroups',
    id: create(subject, 0, [bob.user]),
    client: alice.client,
    open: create(bobs, 3, []),
    approval: create(bobs, 2, []),
    hidden: create(bobs, 0, []),
    fileOnly: '100000000000077',
    get err() { return new QVError(); },
    file: path.join(workFolder(), 'plan.txt'),
    callback: new QVCallback(new QVCallbackObserverHandle()),
  };
  assert.strictEqual(created.errorCode, 0, created.description);
  fs.writeFileSync(c.file, 'the plan');
  c.heard = listening({
    Class: QVGroupManagerListener,
    event: 'onAddMutesFromGroup',
    register: (listener) => subject.addListener(listener),
    provoke: () => fake.push(alice.user, 'muc',
      { operation: 'ADD_MUTE', muc: c.id, from: bob.user, to: [alice.user] }),
  });
  return c;
}

const ids = (groups) => groups.map((group) => group.groupId());

const rows = [
  { method: 'addListener', args: (c) => [c.heard.listener], gives: hears(true) },
  { method: 'removeListener', args: (c) => [c.heard.listener], gives: hears(false) },
  { method: 'clearListeners', before: (c) => c.subject.addListener(c.heard.listener), gives: hears(false) },
  { method: 'groupWithId', args: (c) => [c.id],
    gives: (r, c) => assert.deepStrictEqual([r.groupId(), r.groupOwner()], [c.id, c.user]) },
  // The cache, loaded first, then a row its manager never hears of: the cache goes on
  // without it, and reading the file takes it in.
  { method: 'allMyGroups', args: (c) => [c.err],
    before: (c) => {
      c.subject.loadAllMyGroupsFromDB();
      assert.ok(hooks.storeGroup(c.client, { id: c.fileOnly, subject: 'only in the file' }));
    },
    gives: (r, c) => assert.deepStrictEqual(ids(r), [c.id]) },
  { method: 'loadAllMyGroupsFromDB', gives: (r, c) => assert.deepStrictEqual(ids(r).sort(), [c.id, c.fileOnly].sort()) },
  { method: 'fetchAllMyGroups', args: (c) => [c.err],
    sent: (c) => [GET(`users/${c.user}/joined_chatgroups?pagenum=1&pagesize=200`)] },
  { method: 'fetchAllMyGroupsWithPage', args: (c) => [2, 7, c.err],
    sent: (c) => [GET(`users/${c.user}/joined_chatgroups${page}`)] },
  { method: 'fetchPublicGroupsWithCursor', args: (c) => ['c9', 7, c.err],
    sent: () => [GET('publicchatgroups?limit=7&cursor=c9')] },
  { method: 'fetchPublicGroupsWithPage', args: (c) => [2, 7, c.err],
    sent: () => [GET(`publicchatgroups${page}`)] },
  { method: 'createGroup',
    args: (c) => ['wired', 'about', 'welcome all', new QVMucSetting(1, 50, true, 'x'), carol, c.err],
    sent: (c, r) => [
      POST('chatgroups', { name: 'wired', members: carol, welcome: 'welcome all', maxusers: 50 }),
      GET(at(c, '', r.groupId()))],
    gives: (r, c) => { c.created = r.groupId(); } },
  // A private group: its specification is fetched, but it is no public group to find.
  { method: 'searchPublicGroup', args: (c) => [c.hidden, c.err],
    sent: (c) => [GET(at(c, '', c.hidden))],
    gives: (r, c, [, error]) => assert.deepStrictEqual([r.groupId(), error.errorCode], [undefined, 605]) },
  { method: 'joinPublicGroup', args: (c) => [c.open, c.err],
    sent: (c) => [GET(at(c, '', c.open)), POST(at(c, '/apply', c.open), { nickname: c.user })] },
  { method: 'applyJoinPublicGroup', args: (c) => [c.approval, 'nick', 'let me in', c.err],
    sent: (c) => [GET(at(c, '', c.approval)),
      POST(at(c, '/apply', c.approval), { nickname: 'nick', message: 'let me in' })] },
  { method: 'leaveGroup', args: (c) => [c.open, c.err], sent: (c) => [DELETE(at(c, '/quit', c.open))] },
  { method: 'addGroupMembers', args: (c) => [c.id, carol, 'welcome carol', c.err],
    sent: (c) => [POST(at(c, '/invite'), { usernames: carol, welcome: 'welcome carol' })] },
  ...administrationRows('Group'),
  { method: 'fetchGroupSpecification', args: (c) => [c.id, c.err, true],
    sent: (c) => [GET(at(c)), GET(at(c, '/users?limit=200'))] },
  { method: 'blockGroupMessage', args: (c) => [c.id, c.err], sent: (c) => [POST(at(c, '/shield'))] },
  { method: 'unblockGroupMessage', args: (c) => [c.id, c.err], sent: (c) => [DELETE(at(c, '/shield'))] },
  { method: 'acceptJoinGroupApplication', args: (c) => [c.id, 'carol', c.err],
    sent: (c) => [POST(at(c, '/apply_verify'), { applicant: 'carol', verifyResult: true })] },
  { method: 'declineJoinGroupApplication', args: (c) => [c.id, 'carol', 'full', c.err],
    sent: (c) => [POST(at(c, '/apply_verify'), { applicant: 'carol', verifyResult: false, reason: 'full' })] },
  { method: 'acceptInvitationFromGroup', args: (c) => ['invited', 'carol', c.err],
    sent: (c) => [POST(at(c, '/invite_verify', 'invited'), { invitee: c.user, verifyResult: true })] },
  { method: 'declineInvitationFromGroup', args: (c) => ['invited', 'carol', 'no thanks', c.err],
    sent: (c) => [POST(at(c, '/invite_verify', 'invited'),
      { invitee: c.user, verifyResult: false, reason: 'no thanks' })] },
  { method: 'uploadGroupSharedFile', args: (c) => [c.id, c.file, c.callback, c.err],
    sent: (c) => [POST(at(c, '/share_files'))],
    gives: (r) => assert.ok(r instanceof QVMucSharedFile) },
  { method: 'fetchGroupSharedFiles', args: (c) => [c.id, 2, 7, c.err],
    sent: (c) => [GET(at(c, `/share_files${page}`))] },
  { method: 'downloadGroupSharedFile', args: (c) => [c.id, `${c.file}.copy`, 'f1', c.callback, c.err],
    sent: (c) => [GET(at(c, '/share_files/f1'))], gives: (r) => assert.ok(r instanceof QVGroup) },
  { method: 'deleteGroupSharedFile', args: (c) => [c.id, 'f1', c.err],
    sent: (c) => [DELETE(at(c, '/share_files/f1'))] },
  // Last: the service tells the group's members of its end.
  { method: 'destroyGroup', args: (c) => [c.created, c.err], sent: (c) => [DELETE(at(c, '', c.created))] },
];

test('"QVGroupManager": each method reaches its own core call', async (t) => {
  await runTable(t, await service, { Class: QVGroupManager, context: await context(), rows });
});
