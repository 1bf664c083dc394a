'use strict';
// Each of the 29 methods of "QVChatroomManager" called once on alice's client, each row naming
// the REST requests that must reach the service, or the core result where nothing does
// (tests/node/support/wiring.js). alice owns one room, as the service's scripted answers say.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');
const { runTable, listening } = require('./support/wiring');

const addon = loadTestAddon();
const { QVChatroom, QVChatroomManager, QVChatroomManagerListener, QVError, QVMucSetting } = addon;
const service = useFakeService();

const rooms = '/org/app/chatrooms';
const answer = (fake, method, path, data) => fake.script({
  method, path: `${rooms}${path}`, status: 200, body: JSON.stringify({ data }), times: 0,
});

async function context() {
  const fake = await service;
  const alice = await loggedInNewUser(addon, fake, 'alice');
  const subject = alice.client.getChatroomManager();
  const c = { subject, user: alice.user, room: 'r-owned', joined: 'r-joined', get err() { return new QVError(); } };
  await answer(fake, 'GET', `/${c.room}`, [{ id: c.room, name: 'lobby', owner: alice.user, permission: 'owner', roles: [] }]);
  await answer(fake, 'GET', `/${c.room}/roles`, []);
  await answer(fake, 'POST', '', { id: 'r-new' });
  await answer(fake, 'POST', `/${c.joined}/apply`, { result: true });
  const error = new QVError();
  subject.fetchChatroomSpecification(c.room, error);
  assert.strictEqual(error.errorCode, 0, error.description);
  c.heard = listening({
    Class: QVChatroomManagerListener,
    event: 'onMemberJoinedChatroom',
    register: (listener) => subject.addListener(listener),
    provoke: () => fake.push(alice.user, 'muc', { chatroom: true, operation: 'PRESENCE', muc: c.room, from: 'walker' }),
  });
  return c;
}

const rows = [
  { method: 'addListener', args: (c) => [c.heard.listener], gives: async (r, c) => assert.ok(await c.heard.hears()) },
  { method: 'removeListener', args: (c) => [c.heard.listener], gives: async (r, c) => assert.ok(!(await c.heard.hears())) },
  { method: 'clearListeners', before: (c) => c.subject.addListener(c.heard.listener),
    gives: async (r, c) => assert.ok(!(await c.heard.hears())) },
  // Any room, joined or not; then only a joined one: the room just met is none.
  { method: 'chatroomWithId', args: () => ['r-elsewhere'], gives: (r) => assert.strictEqual(r.chatroomId(), 'r-elsewhere') },
  { method: 'joinedChatroomById', args: () => ['r-elsewhere'],
    gives: (r) => assert.deepStrictEqual([r instanceof QVChatroom, r.chatroomId()], [true, undefined]) },
  { method: 'fetchAllChatrooms', args: (c) => [c.err], sent: () => [['GET', 'chatrooms']] },
  { method: 'createChatroom', args: (c) => ['wired', 'about', 'welcome all', new QVMucSetting(0, 50, false, ''), ['carol'], c.err],
    sent: () => [['POST', 'chatrooms', { name: 'wired', members: ['carol'], welcome: 'welcome all', maxusers: 50 }],
      ['GET', 'chatrooms/r-new']] },
  { method: 'changeChatroomSubject', args: (c) => [c.room, 'renamed', c.err],
    sent: (c) => [['PUT', `chatrooms/${c.room}`, { name: 'renamed' }]] },
  { method: 'changeChatroomDescription', args: (c) => [c.room, 'told', c.err],
    sent: (c) => [['PUT', `chatrooms/${c.room}`, { description: 'told' }]] },
  { method: 'changeChatroomExtension', args: (c) => [c.room, 'ext2', c.err],
    sent: (c) => [['PUT', `chatrooms/${c.room}`, { custom: 'ext2' }]] },
  { method: 'fetchChatroomSpecification', args: (c) => [c.room, c.err, true],
    sent: (c) => [['GET', `chatrooms/${c.room}`], ['GET', `chatrooms/${c.room}/roles`],
      ['GET', `chatrooms/${c.room}/users?limit=200`]] },
  { method: 'fetchChatroomMembers', args: (c) => [c.room, 'c9', 7, c.err],
    sent: (c) => [['GET', `chatrooms/${c.room}/users?limit=7&cursor=c9`]] },
  { method: 'joinChatroom', args: (c) => [c.joined, c.err],
    sent: (c) => [['POST', `chatrooms/${c.joined}/apply`, { nickname: c.user }]] },
  { method: 'leaveChatroom', args: (c) => [c.joined, c.err], sent: (c) => [['DELETE', `chatrooms/${c.joined}/quit`]] },
  { method: 'fetchChatroomsWithCursor', args: (c) => ['c9', 7, c.err], sent: () => [['GET', 'chatrooms?limit=7&cursor=c9']] },
  { method: 'fetchChatroomsWithPage', args: (c) => [2, 7, c.err], sent: () => [['GET', 'chatrooms?pagenum=2&pagesize=7']] },
  { method: 'transferChatroomOwner', args: (c) => [c.room, 'carol', c.err],
    sent: (c) => [['PUT', `chatrooms/${c.room}`, { newowner: 'carol' }]] },
  { method: 'addChatroomAdmin', args: (c) => [c.room, 'carol', c.err],
    sent: (c) => [['POST', `chatrooms/${c.room}/admin`, { newadmin: 'carol' }]] },
  { method: 'removeChatroomAdmin', args: (c) => [c.room, 'carol', c.err], sent: (c) => [['DELETE', `chatrooms/${c.room}/admin/carol`]] },
  { method: 'muteChatroomMembers', args: (c) => [c.room, ['carol'], 2 ** 31 + 5, c.err],
    sent: (c) => [['POST', `chatrooms/${c.room}/mute`, { usernames: ['carol'], mute_duration: 2 ** 31 + 5 }]] },
  { method: 'unmuteChatroomMembers', args: (c) => [c.room, ['carol'], c.err], sent: (c) => [['DELETE', `chatrooms/${c.room}/mute/carol`]] },
  { method: 'fetchChatroomMutes', args: (c) => [c.room, 2, 7, c.err],
    sent: (c) => [['GET', `chatrooms/${c.room}/mute?pagenum=2&pagesize=7`]] },
  { method: 'removeChatroomMembers', args: (c) => [c.room, ['carol'], c.err],
    sent: (c) => [['DELETE', `chatrooms/${c.room}/users/carol`]] },
  { method: 'blockChatroomMembers', args: (c) => [c.room, ['carol'], c.err],
    sent: (c) => [['POST', `chatrooms/${c.room}/blocks/users`, { usernames: ['carol'] }]] },
  { method: 'unblockChatroomMembers', args: (c) => [c.room, ['carol'], c.err],
    sent: (c) => [['DELETE', `chatrooms/${c.room}/blocks/users/carol`]] },
  { method: 'fetchChatroomBans', args: (c) => [c.room, 2, 7, c.err],
    sent: (c) => [['GET', `chatrooms/${c.room}/blocks/users?pagenum=2&pagesize=7`]] },
  { method: 'fetchChatroomAnnouncement', args: (c) => [c.room, c.err], sent: (c) => [['GET', `chatrooms/${c.room}/announcement`]] },
  { method: 'updateChatroomAnnouncement', args: (c) => [c.room, 'read me', c.err],
    sent: (c) => [['POST', `chatrooms/${c.room}/announcement`, { announcement: 'read me' }]] },
  { method: 'destroyChatroom', args: (c) => [c.room, c.err], sent: (c) => [['DELETE', `chatrooms/${c.room}`]] },
];

test('"QVChatroomManager": each method reaches its own core call', async (t) => {
  await runTable(t, await service, { Class: QVChatroomManager, context: await context(), rows });
});
