'use strict';
// "QVGroupManager" against the fake service: arguments tested and converted as each row says,
// groups, lists, results and shared files coming back as script objects, and listeners kept
// per core manager.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadTestAddon, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser, workFolder } = require('./support/clients');

const addon = loadTestAddon();
const { QVError, QVGroup, QVGroupManager, QVGroupManagerListener, QVMucSetting, QVMucSharedFile,
  QVCallback, QVCallbackObserverHandle, QVCursorResult, QVPageResult, QVStringCursorResult } = addon;
const service = useFakeService();

// A logged-in client of a new user of its own.
async function loggedIn(prefix) {
  const { client, user, work } = await loggedInNewUser(addon, service, prefix);
  return { client, name: user, work, groups: client.getGroupManager() };
}

const groupRequests = async (filter = () => true) =>
  (await (await service).requests({ clear: true }))
    .filter((r) => r.path.includes('/chatgroups') && filter(r));

const setting = () => new QVMucSetting(3, 200, false, '{"k":1}');

const readers = ['groupId', 'groupSubject', 'groupDescription', 'groupOwner', 'groupSetting',
  'groupMembersCount', 'groupMemberType', 'isPushEnabled', 'isMessageBlocked', 'groupMembers',
  'groupBans', 'groupAdmins', 'groupMutes', 'groupSharedFiles', 'groupAnnouncement'];

test('"QVGroupManager" has its 44 methods; an unbound one answers undefined to all', () => {
  const names = Object.getOwnPropertyNames(QVGroupManager.prototype).filter((n) => n !== 'constructor');
  assert.strictEqual(names.length, 44);
  assert.deepStrictEqual(names.slice(0, 4), ['addListener', 'removeListener', 'clearListeners', 'groupWithId']);
  assert.strictEqual(names[43], 'updateGroupAnnouncement');
  const unbound = new QVGroupManager();
  for (const name of names) assert.strictEqual(unbound[name]('g', new QVError()), undefined, name);
});

test('createGroup: the arguments as the row says; the group answers the service in every reader', async () => {
  const alice = await loggedIn('alice');
  const bob = await loggedIn('bob');
  const error = new QVError();
  await groupRequests();
  assert.strictEqual(alice.groups.createGroup('team', 'd', 'hi', setting(), [bob.name], undefined), undefined);
  assert.strictEqual(alice.groups.createGroup('team', 'd', 'hi', setting(), [bob.name]), undefined, 'five');
  assert.strictEqual(alice.groups.createGroup('team', 'd', 'hi', setting(), 'bob', error), undefined);
  assert.strictEqual(alice.groups.createGroup('team', 'd', 'hi', new QVMucSetting(1, 2), [], error),
    undefined, 'a setting holding none');
  assert.throws(() => alice.groups.createGroup('team', 'd', 'hi', new QVError(), [], error), TypeError);
  assert.deepStrictEqual(await groupRequests(), [], 'nothing sent');

  const group = alice.groups.createGroup('team', 'the team', 'welcome all', setting(), [1, bob.name], error);
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  const [created] = await groupRequests((r) => r.method === 'POST');
  const body = JSON.parse(created.body);
  assert.deepStrictEqual(body.members, ['1', bob.name]);
  assert.strictEqual(body.welcome, 'welcome all');

  assert.ok(group instanceof QVGroup);
  const fetched = alice.groups.fetchGroupSpecification(group.groupId(), error, true);
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  const expected = {
    groupSubject: 'team', groupDescription: 'the team', groupOwner: alice.name,
    groupMembersCount: 3, groupMemberType: 2, isPushEnabled: false, isMessageBlocked: false,
    groupMembers: ['1', bob.name], groupBans: [], groupAdmins: [], groupMutes: [], groupSharedFiles: [],
    groupAnnouncement: '',
  };
  for (const [reader, value] of Object.entries(expected)) {
    assert.deepStrictEqual(fetched[reader](), value, reader);
  }
  assert.match(fetched.groupId(), /^\d+$/);
  const read = fetched.groupSetting();
  assert.deepStrictEqual([read.style(), read.maxUserCount(), read.inviteNeedConfirm(), read.extension()],
    [3, 200, false, '{"k":1}']);
  assert.strictEqual(readers.length, 15);
});

test('fetchGroupSpecification: an escaped id, an empty one, and the members flag', async () => {
  const alice = await loggedIn('alice');
  const error = new QVError();
  await groupRequests();
  alice.groups.fetchGroupSpecification('a/b?c', error);
  const [asked] = await groupRequests();
  assert.match(asked.path, /\/chatgroups\/a%2[Ff]b%3[Ff]c$/, 'one escaped segment');

  const none = alice.groups.fetchGroupSpecification('', error);
  assert.ok(none instanceof QVGroup);
  assert.strictEqual(none.groupId(), undefined, 'holds no group');
  assert.strictEqual(error.errorCode, 600);

  const group = alice.groups.createGroup('g', '', '', setting(), [], error);
  await groupRequests();
  alice.groups.fetchGroupSpecification(group.groupId(), error, 'x');
  assert.deepStrictEqual((await groupRequests()).map((r) => r.method + ' ' + r.path.split('/').slice(-1)[0]),
    [`GET ${group.groupId()}`], '"x" fetches no members');
  alice.groups.fetchGroupSpecification(group.groupId(), error, true);
  assert.ok((await groupRequests()).some((r) => r.path.endsWith('/users')), 'true fetches them');
});

test('groupWithId: an unknown group has role -1 and a setting object holding none; settings are shared', async () => {
  const alice = await loggedIn('alice');
  const unknown = alice.groups.groupWithId('999999');
  assert.strictEqual(unknown.groupMemberType(), -1);
  const empty = unknown.groupSetting();
  assert.ok(empty instanceof QVMucSetting);
  assert.strictEqual(empty.style(), undefined);
  assert.strictEqual(alice.groups.groupWithId(5), undefined);

  const error = new QVError();
  const id = alice.groups.createGroup('g', '', '', setting(), [], error).groupId();
  const group = alice.groups.fetchGroupSpecification(id, error);
  const first = group.groupSetting();
  const second = alice.groups.groupWithId(id).groupSetting();
  first.setStyle(1);
  assert.strictEqual(second.style(), 1, 'one record');
});

test('argument tables against the recorded requests', async () => {
  const alice = await loggedIn('alice');
  const error = new QVError();
  const id = alice.groups.createGroup('g', '', '', setting(), [], error).groupId();
  await (await service).script({ method: 'POST', path: `/org/app/chatgroups/${id}/blocks/users`,
    status: 200, body: JSON.stringify({ data: [{ result: true, user: 'm1', groupid: id }] }) });
  await groupRequests();

  for (const args of [[id, ['m1'], error], [id, ['m1'], error, 7], [id, ['m1'], error, 'spam']]) {
    assert.ok(alice.groups.blockGroupMembers(...args) instanceof QVGroup);
    assert.strictEqual((await groupRequests()).length, 1, `block sent with ${args.length} arguments`);
  }

  alice.groups.muteGroupMembers(id, ['m1'], 2 ** 31 + 5, error);
  const [mute] = await groupRequests();
  assert.strictEqual(JSON.parse(mute.body).mute_duration, 2 ** 31 + 5);


  assert.strictEqual(alice.groups.fetchGroupBans(id, 1, 20), undefined);
  assert.strictEqual(alice.groups.fetchGroupMutes(id, 1, 20), undefined);
  assert.deepStrictEqual(await groupRequests(), [], 'nothing sent');

  assert.strictEqual(alice.groups.allMyGroups(), undefined);
  for (const method of ['leaveGroup', 'destroyGroup']) {
    assert.strictEqual(alice.groups[method]('404', error), undefined, method);
  }
  assert.strictEqual(alice.groups.declineInvitationFromGroup('404', 'x', 'no', error), undefined);
  const destroyed = new QVError();
  assert.strictEqual(alice.groups.destroyGroup(id, destroyed), undefined);
  assert.strictEqual(destroyed.errorCode, 0, 'destroyed');

  await (await service).requests({ clear: true });
  alice.groups.fetchAllMyGroupsWithPage(1.9, 20.2, error);
  const [page] = await (await service).requests({ clear: true });
  assert.match(page.query, /pagenum=1&pagesize=20$/);

  alice.client.logout();
  const mine = alice.groups.allMyGroups(error);
  assert.deepStrictEqual(mine, []);
  assert.strictEqual(error.errorCode, 201);
});

test('public groups: cursor and page results of "QVGroup" objects', async () => {
  const alice = await loggedIn('alice');
  const fake = await service;
  const error = new QVError();
  const list = { data: [{ id: '11', name: 'one' }, { id: '12', name: 'two' }] };
  await fake.script({ method: 'GET', path: '/org/app/publicchatgroups', status: 200,
    body: JSON.stringify({ ...list, cursor: '' }), times: 1 });
  const cursor = alice.groups.fetchPublicGroupsWithCursor('', 2, error);
  assert.ok(cursor instanceof QVCursorResult);
  assert.strictEqual(cursor.nextPageCursor(), '');
  assert.deepStrictEqual(cursor.result().map((g) => [g instanceof QVGroup, g.groupId()]),
    [[true, '11'], [true, '12']]);

  await fake.script({ method: 'GET', path: '/org/app/publicchatgroups', status: 200,
    body: JSON.stringify({ ...list, count: 7 }), times: 1 });
  const page = alice.groups.fetchPublicGroupsWithPage(1, 2, error);
  assert.ok(page instanceof QVPageResult);
  assert.strictEqual(page.count(), 7, 'the service\'s count, whatever the list\'s length');

  const created = alice.groups.createGroup('g', '', '', setting(), [], error).groupId();
  const members = alice.groups.fetchGroupMembers(created, '', 20, error);
  assert.ok(members instanceof QVStringCursorResult);
  assert.deepStrictEqual(members.result(), []);
});

test('shared files: two uploads, a refused path, the list newest first, and a download', async () => {
  const alice = await loggedIn('alice');
  const fake = await service;
  const error = new QVError();
  const id = alice.groups.createGroup('g', '', '', setting(), [], error).groupId();
  const folder = workFolder();
  const file = path.join(folder, 'plan.txt');
  fs.writeFileSync(file, 'x'.repeat(4096));

  const progress = [[], []];
  const callbacks = progress.map((seen) => {
    const cb = new QVCallback(new QVCallbackObserverHandle());
    cb.onProgress = (p) => seen.push(p);
    return cb;
  });
  const uploaded = (fileId) => JSON.stringify({ data: { file_id: fileId, file_name: 'plan.txt',
    file_owner: alice.name, created: 1000, file_size: 4096 } });
  await fake.script({ method: 'POST', path: `/org/app/chatgroups/${id}/share_files`, status: 200,
    body: uploaded('f1'), times: 1 });
  await fake.script({ method: 'POST', path: `/org/app/chatgroups/${id}/share_files`, status: 200,
    body: uploaded('f2'), times: 1 });
  const first = alice.groups.uploadGroupSharedFile(id, file, callbacks[0], error);
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  const second = alice.groups.uploadGroupSharedFile(id, file, callbacks[1], error);
  assert.ok(first instanceof QVMucSharedFile);
  assert.deepStrictEqual([first.fileId(), second.fileId()], ['f1', 'f2']);
  await waitFor(() => progress[0].includes(100) && progress[1].includes(100), 'both callbacks');

  const never = [];
  const refusedCallback = new QVCallback(new QVCallbackObserverHandle());
  refusedCallback.onFail = () => never.push('fail');
  refusedCallback.onProgress = () => never.push('progress');
  const refused = alice.groups.uploadGroupSharedFile(id, path.join(folder, 'missing'), refusedCallback, error);
  assert.ok(refused instanceof QVMucSharedFile);
  assert.strictEqual(refused.fileId(), undefined);
  assert.notStrictEqual(error.errorCode, 0);

  await fake.script({ method: 'GET', path: `/org/app/chatgroups/${id}/share_files`, status: 200,
    body: JSON.stringify({ data: [
      { file_id: 'old', file_name: 'a', file_owner: 'x', created: 1000, file_size: 1 },
      { file_id: 'new', file_name: 'b', file_owner: 'x', created: 2000, file_size: 2 }] }), times: 1 });
  const files = alice.groups.fetchGroupSharedFiles(id, 1, 10, new QVError());
  assert.deepStrictEqual(files.map((f) => f.fileId()).sort(), ['new', 'old']);
  assert.deepStrictEqual(alice.groups.groupWithId(id).groupSharedFiles().map((f) => f.create()), [2000, 1000]);

  await fake.script({ method: 'GET', path: `/org/app/chatgroups/${id}/share_files/new`, status: 200,
    body: 'served bytes', times: 1 });
  const target = path.join(folder, 'down.txt');
  const done = [];
  const downloadCallback = new QVCallback(new QVCallbackObserverHandle());
  downloadCallback.onSuccess = () => done.push('ok');
  const group = alice.groups.downloadGroupSharedFile(id, target, 'new', downloadCallback, new QVError());
  assert.ok(group instanceof QVGroup);
  await waitFor(() => done.length === 1, 'the download\'s success');
  assert.strictEqual(fs.readFileSync(target, 'utf8'), 'served bytes');
  assert.deepStrictEqual(never, [], 'no callback for a refused path');
});

test('listeners: a wrong class throws; one added through one manager and cleared through another hears nothing more', async () => {
  const alice = await loggedIn('alice');
  assert.throws(() => alice.groups.addListener(), TypeError);
  assert.throws(() => alice.groups.addListener(new QVGroup()), TypeError);
  const listener = new QVGroupManagerListener();
  const heard = [];
  listener.onUpdateMyGroupList = (ids) => heard.push(ids);
  alice.groups.addListener(listener);
  const error = new QVError();
  const id = alice.groups.createGroup('g', '', '', setting(), [], error).groupId();
  alice.groups.fetchAllMyGroups(error);
  await waitFor(() => heard.some((ids) => ids.includes(id)), 'the new list');
  alice.client.getGroupManager().clearListeners();
  const before = heard.length;
  alice.groups.createGroup('h', '', '', setting(), [], error);
  alice.groups.fetchAllMyGroups(error);
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.strictEqual(heard.length, before);
});

test('alice creates a group with bob and posts to it: bob hears a group message', async () => {
  const alice = await loggedIn('alice');
  const bob = await loggedIn('bob');
  const heard = [];
  const listener = new addon.QVChatManagerListener();
  listener.onReceiveMessages = (messages) => heard.push(...messages);
  bob.client.getChatManager().addListener(listener);
  const error = new QVError();
  const id = alice.groups.createGroup('team', '', 'hi', setting(), [bob.name], error).groupId();
  assert.strictEqual(error.errorCode, 0, error.errorDescription);

  const message = addon.createSendMessage(alice.name, id, new addon.QVTextMessageBody('hello team'));
  message.setChatType(1);
  const sent = new Promise((resolve) => {
    const callback = new QVCallback(new QVCallbackObserverHandle());
    callback.onSuccess = () => resolve(0);
    callback.onFail = (failure) => resolve(failure.errorCode);
    message.setCallback(callback);
  });
  alice.client.getChatManager().sendMessage(message);
  assert.strictEqual(await sent, 0);
  await waitFor(() => heard.length > 0, 'bob hears the group message');
  assert.deepStrictEqual([heard[0].chatType(), heard[0].conversationId(), heard[0].bodies()[0].text()],
    [1, id, 'hello team']);
});
