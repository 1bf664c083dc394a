'use strict';
// "QVChatroomManager" against the fake service: its methods, the tests of its arguments, the
// rooms, lists and results it answers, and room events from the service reaching a
// "QVChatroomManagerListener".
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, turn, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');

const addon = loadTestAddon();
const {
  QVChatroom, QVChatroomManager, QVChatroomManagerListener, QVCursorResult, QVError, QVGroup,
  QVMessage, QVMucSetting, QVPageResult, QVStringCursorResult,
} = addon;
const hooks = addon.__testHooks;
const service = useFakeService();

const rooms = '/org/app/chatrooms';
const methods = ['addListener', 'removeListener', 'clearListeners', 'chatroomWithId',
  'fetchAllChatrooms', 'createChatroom', 'destroyChatroom', 'changeChatroomSubject',
  'changeChatroomDescription', 'changeChatroomExtension', 'fetchChatroomSpecification',
  'fetchChatroomMembers', 'joinChatroom', 'leaveChatroom', 'fetchChatroomsWithCursor',
  'fetchChatroomsWithPage', 'joinedChatroomById', 'transferChatroomOwner', 'addChatroomAdmin',
  'removeChatroomAdmin', 'muteChatroomMembers', 'unmuteChatroomMembers', 'fetchChatroomMutes',
  'removeChatroomMembers', 'blockChatroomMembers', 'unblockChatroomMembers', 'fetchChatroomBans',
  'fetchChatroomAnnouncement', 'updateChatroomAnnouncement'];

// A client of its own, logged in as a user of its own.
async function loggedIn(prefix = 'room') {
  const { client, user } = await loggedInNewUser(addon, service, prefix);
  return { fake: await service, client, name: user, manager: client.getChatroomManager() };
}

const json = (data, more = {}) => JSON.stringify({ data, ...more });
// One answer of the service to the next request of the method on the path.
const answer = (fake, method, path, data, more) => fake.script({
  method, path, status: 200, body: json(data, more), contentType: 'application/json', times: 1,
});
const bodyOf = (request) => JSON.parse(request.body);
const after = async (fake, path) => (await fake.requests()).filter((r) => r.path === path);

test('"QVChatroomManager" has its 29 methods in order; an unbound one answers undefined', () => {
  const names = Object.getOwnPropertyNames(QVChatroomManager.prototype)
    .filter((n) => n !== 'constructor');
  assert.deepStrictEqual(names, methods);
  const unbound = new QVChatroomManager();
  const error = new QVError();
  for (const method of methods) {
    assert.strictEqual(unbound[method]('r1', 'two', error, error, error, error), undefined, method);
  }
  assert.strictEqual(error.errorCode, 0, 'the error untouched');
});

test('each "getChatroomManager" is a new object over the one core manager', async () => {
  const { client, manager } = await loggedIn();
  const second = client.getChatroomManager();
  assert.ok(manager instanceof QVChatroomManager);
  assert.notStrictEqual(manager, second);
  manager.chatroomWithId('r-shared').chatroomSetting();
  assert.strictEqual(second.chatroomWithId('r-shared').chatroomId(), 'r-shared');
  client.logout();
});

test('"createChatroom": five arguments or no member array give undefined; members as texts', async () => {
  const { fake, client, manager } = await loggedIn();
  const error = new QVError();
  const setting = new QVMucSetting(0, 100, false, '');
  await fake.requests({ clear: true });
  assert.strictEqual(manager.createChatroom('s', 'd', 'w', setting, ['b']), undefined);
  assert.strictEqual(manager.createChatroom('s', 'd', 'w', setting, 'b', error), undefined);
  assert.strictEqual(manager.createChatroom('s', 'd', 'w', new QVMucSetting(), ['b'], error),
    undefined, 'a setting object holding none');
  assert.throws(() => manager.createChatroom('s', 'd', 'w', new QVMessage(), ['b'], error), TypeError);
  assert.throws(() => manager.createChatroom('s', 'd', 'w', setting, ['b'], new QVGroup()), TypeError);
  assert.deepStrictEqual(await after(fake, rooms), [], 'nothing sent');

  await answer(fake, 'POST', rooms, { id: 'r-new' });
  const room = manager.createChatroom('s', 'd', 'welcome', setting, [1, 'b'], error);
  assert.ok(room instanceof QVChatroom);
  const [sent] = await after(fake, rooms);
  assert.deepStrictEqual(bodyOf(sent).members, ['1', 'b']);
  assert.strictEqual(bodyOf(sent).welcome, 'welcome');
  client.logout();
});

test('"joinChatroom" with a number as id gives undefined and sends nothing', async () => {
  const { fake, client, manager } = await loggedIn();
  const error = new QVError();
  await fake.requests({ clear: true });
  assert.strictEqual(manager.joinChatroom(5, error), undefined);
  assert.deepStrictEqual(await fake.requests(), []);
  assert.strictEqual(error.errorCode, 0);
  client.logout();
});

test('"fetchChatroomsWithPage"(1.9, 20.2) asks for page 1 of 20; its elements are rooms', async () => {
  const { fake, client, manager } = await loggedIn();
  const error = new QVError();
  await fake.requests({ clear: true });
  await answer(fake, 'GET', rooms, [{ id: 'p1', name: 'one' }, { id: 'p2', name: 'two' }],
    { count: 7 });
  const page = manager.fetchChatroomsWithPage(1.9, 20.2, error);
  assert.strictEqual(error.errorCode, 0, error.description);
  assert.ok(page instanceof QVPageResult);
  const [sent] = await after(fake, rooms);
  assert.match(sent.query, /pagenum=1(&|$)/);
  assert.match(sent.query, /pagesize=20(&|$)/);
  assert.strictEqual(page.count(), 7);
  const list = page.result();
  assert.ok(list.every((r) => r instanceof QVChatroom));
  assert.deepStrictEqual(list.map((r) => [r.chatroomId(), r.chatroomSubject()]),
    [['p1', 'one'], ['p2', 'two']]);
  client.logout();
});

test('"fetchChatroomsWithCursor" answers a cursor result of "QVChatroom" objects', async () => {
  const { fake, client, manager } = await loggedIn();
  const error = new QVError();
  await answer(fake, 'GET', rooms, [{ id: 'c1', name: 'first' }], { cursor: 'next-1' });
  const page = manager.fetchChatroomsWithCursor('', 10, error);
  assert.strictEqual(error.errorCode, 0, error.description);
  assert.ok(page instanceof QVCursorResult);
  assert.strictEqual(page.nextPageCursor(), 'next-1');
  const [room] = page.result();
  assert.ok(room instanceof QVChatroom);
  assert.strictEqual(room.chatroomSubject(), 'first');
  client.logout();
});

test('"muteChatroomMembers" passes a duration above 2**31 unchanged', async () => {
  const { fake, client, manager } = await loggedIn();
  const error = new QVError();
  await answer(fake, 'GET', `${rooms}/m1`, [{ id: 'm1', name: 'n', permission: 'owner', roles: [] }]);
  await answer(fake, 'GET', `${rooms}/m1/roles`, []);
  manager.fetchChatroomSpecification('m1', error);
  assert.strictEqual(error.errorCode, 0, error.description);
  await fake.requests({ clear: true });
  await answer(fake, 'POST', `${rooms}/m1/mute`, [{ result: true, user: 'bob', expire: 1 }]);
  const room = manager.muteChatroomMembers('m1', ['bob'], 2 ** 31 + 5, error);
  assert.ok(room instanceof QVChatroom);
  const [sent] = await after(fake, `${rooms}/m1/mute`);
  assert.strictEqual(bodyOf(sent).mute_duration, 2 ** 31 + 5);
  client.logout();
});

test('"fetchAllChatrooms": undefined without an error object; logged out [] and 201', async () => {
  const { client, manager } = await loggedIn();
  assert.strictEqual(manager.fetchAllChatrooms(), undefined);
  client.logout();
  const error = new QVError();
  assert.deepStrictEqual(manager.fetchAllChatrooms(error), []);
  assert.strictEqual(error.errorCode, 201);
});

test('a room not joined is empty; a room before any fetch has role -1', async () => {
  const { client, manager } = await loggedIn();
  const notJoined = manager.joinedChatroomById('nowhere');
  assert.ok(notJoined instanceof QVChatroom);
  assert.strictEqual(notJoined.chatroomId(), undefined);
  const room = manager.chatroomWithId('fresh');
  assert.strictEqual(room.chatroomId(), 'fresh');
  assert.strictEqual(room.chatroomMemberType(), -1);
  assert.deepStrictEqual(room.chatroomMutes(), []);
  client.logout();
});

test('after "fetchChatroomSpecification" the 13 readers answer what the service said', async () => {
  const { fake, client, manager } = await loggedIn();
  const error = new QVError();
  const id = 's1';
  await answer(fake, 'GET', `${rooms}/${id}`, [{
    id, name: 'lobby', description: 'the lobby', owner: 'olga', maxusers: 500,
    affiliations_count: 3, permission: 'admin', public: true, custom: '{"x":1}', roles: [],
  }]);
  await answer(fake, 'GET', `${rooms}/${id}/roles`,
    [{ role: 'admin', username: 'carol', online: true }, { role: 'admin', username: 'dan' }]);
  await answer(fake, 'GET', `${rooms}/${id}/users`, ['olga', 'carol', 'erin']);
  await answer(fake, 'GET', `${rooms}/${id}/blocks/users`, ['mallory']);
  await answer(fake, 'GET', `${rooms}/${id}/mute`, [{ user: 'erin', expire: 2 ** 40 }]);
  await answer(fake, 'GET', `${rooms}/${id}/announcement`, { announcement: 'welcome all' });

  const room = manager.fetchChatroomSpecification(id, error, true);
  assert.strictEqual(error.errorCode, 0, error.description);
  assert.deepStrictEqual(manager.fetchChatroomBans(id, 1, 10, error), ['mallory']);
  assert.deepStrictEqual(manager.fetchChatroomMutes(id, 1, 10, error),
    [{ key: 'erin', value: 2 ** 40 }]);
  assert.strictEqual(manager.fetchChatroomAnnouncement(id, error), 'welcome all');
  assert.strictEqual(error.errorCode, 0, error.description);

  const expected = {
    chatroomId: id, chatroomSubject: 'lobby', chatroomDescription: 'the lobby', owner: 'olga',
    chatroomMemberCount: 3, chatroomMemberMaxCount: 500,
    chatroomMembers: ['carol', 'erin', 'olga'], chatroomBans: ['mallory'],
    chatroomAdmins: ['carol'], chatroomMutes: [{ key: 'erin', value: 2 ** 40 }],
    chatroomMemberType: 1, chatroomAnnouncement: 'welcome all',
  };
  for (const [reader, value] of Object.entries(expected)) {
    assert.deepStrictEqual(room[reader](), value, reader);
  }
  const setting = room.chatroomSetting();
  assert.ok(setting instanceof QVMucSetting);
  assert.deepStrictEqual([setting.maxUserCount(), setting.extension()], [500, '{"x":1}']);

  const second = room.chatroomSetting();
  assert.notStrictEqual(setting, second, 'two objects');
  setting.setStyle(3);
  assert.strictEqual(second.style(), 3, 'one record');
  assert.ok(manager.joinedChatroomById(id).chatroomId(), id);
  client.logout();
});

test('"fetchChatroomMembers" and "fetchChatroomSpecification"\'s optional flag', async () => {
  const { fake, client, manager } = await loggedIn();
  const error = new QVError();
  const id = 'f1';
  await answer(fake, 'GET', `${rooms}/${id}`, [{ id, name: 'n', permission: 'member', roles: [] }]);
  await answer(fake, 'GET', `${rooms}/${id}/roles`, []);
  await fake.requests({ clear: true });
  manager.fetchChatroomSpecification(id, error, 'yes');
  assert.deepStrictEqual(await after(fake, `${rooms}/${id}/users`), [], 'a text is no flag');
  await answer(fake, 'GET', `${rooms}/${id}/users`, ['a', 'b'], { cursor: 'c2' });
  const page = manager.fetchChatroomMembers(id, '', 2, error);
  assert.strictEqual(error.errorCode, 0, error.description);
  assert.ok(page instanceof QVStringCursorResult);
  assert.deepStrictEqual([page.result(), page.nextPageCursor()], [['a', 'b'], 'c2']);
  client.logout();
});

// --- Room events ---

function recordingListener() {
  const listener = new QVChatroomManagerListener();
  const calls = [];
  listener.onLeaveChatroom = (...args) => calls.push(['onLeaveChatroom', ...args]);
  listener.onAddMutesFromChatroom = (...args) => calls.push(['onAddMutesFromChatroom', ...args]);
  listener.onMemberJoinedChatroom = (...args) => calls.push(['onMemberJoinedChatroom', ...args]);
  return { listener, calls };
}

async function join(fake, manager, id) {
  await answer(fake, 'POST', `${rooms}/${id}/apply`, { result: true });
  const error = new QVError();
  const room = manager.joinChatroom(id, error);
  assert.strictEqual(error.errorCode, 0, error.description);
  return room;
}

test('listener arguments of another class throw; nothing is registered', async () => {
  const { client, manager } = await loggedIn();
  assert.throws(() => manager.addListener(new QVGroup()), TypeError);
  assert.throws(() => manager.removeListener(new QVError()), TypeError);
  assert.strictEqual(manager.addListener(), undefined);
  client.logout();
});

test('kicks and a mute from the service reach the listener with the room first', async () => {
  const { fake, client, name, manager } = await loggedIn('kicked');
  const { listener, calls } = recordingListener();
  manager.addListener(listener);
  const ids = ['100000000000101', '100000000000102', '100000000000103'];
  for (const id of ids) await join(fake, manager, id);

  const push = (fields) => fake.push(name, 'muc', { chatroom: true, from: 'admin', ...fields });
  await push({ operation: 'KICK', muc: ids[0], to: [name], reason: 'chatroom kick offline user' });
  await push({ operation: 'KICK', muc: ids[1], to: [name], reason: 'too loud' });
  await push({ operation: 'ADD_MUTE', muc: ids[2], to: ['bob'] });
  await waitFor(() => calls.length === 3, 'three events');
  const byName = Object.fromEntries(calls.map(([event, room, ...args]) =>
    [`${event} ${room.chatroomId()}`, [room instanceof QVChatroom, ...args]]));
  assert.deepStrictEqual(byName, {
    [`onLeaveChatroom ${ids[0]}`]: [true, 2],
    [`onLeaveChatroom ${ids[1]}`]: [true, 0],
    [`onAddMutesFromChatroom ${ids[2]}`]: [true, ['bob'], 4638873600000],
  });
  client.logout();
});

test('a listener cleared through a second manager object hears nothing more', async () => {
  const { fake, client, name, manager } = await loggedIn('cleared');
  const { listener, calls } = recordingListener();
  manager.addListener(listener);
  const id = '100000000000201';
  await join(fake, manager, id);
  await fake.push(name, 'muc', { chatroom: true, operation: 'PRESENCE', muc: id, from: 'first' });
  await waitFor(() => calls.length === 1, 'the first join');

  client.getChatroomManager().clearListeners();
  // A listener registered after the clear hears what the cleared one must not.
  const witness = recordingListener();
  manager.addListener(witness.listener);
  await fake.push(name, 'muc', { chatroom: true, operation: 'PRESENCE', muc: id, from: 'second' });
  await waitFor(() => witness.calls.length === 1, 'the witness');
  await turn();
  assert.deepStrictEqual(calls.map(([event, , member]) => [event, member]),
    [['onMemberJoinedChatroom', 'first']]);
  client.logout();
});

test('events about one room of the manager give a new "QVChatroom" each time', async () => {
  const { client, manager } = await loggedIn();
  const { listener, calls } = recordingListener();
  hooks.fireChatroomEvents(listener, [
    ['onMemberJoinedChatroom', 'same', 'a'],
    ['onMemberJoinedChatroom', 'same', 'b'],
  ], manager);
  await waitFor(() => calls.length === 2, 'two events');
  const [[, first], [, second]] = calls;
  assert.notStrictEqual(first, second);
  manager.chatroomWithId('same').chatroomSetting();
  assert.deepStrictEqual([first.chatroomId(), second.chatroomId()], ['same', 'same']);
  client.logout();
});
