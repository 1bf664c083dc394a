'use strict';
// Each of the 29 methods of "QVChatroomManager" called once on alice's client, each row naming
// the REST requests that must reach the service, or the core result where nothing does
// (tests/node/support/wiring.js). alice owns one room, as the service's scripted answers say.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');
const { runTable, listening, hears, requests: { GET, POST, PUT, DELETE } } = require('./support/wiring');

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
  const c = { subject, user: alice.user, room: 'r-owned', joined: 'r-joined',
    get err() { return new QVError(); } };
  await answer(fake, 'GET', `/${c.room}`,
    [{ id: c.room, name: 'lobby', owner: alice.user, permission: 'owner', roles: [] }]);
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
    provoke: () => fake.push(alice.user, 'muc',
      { chatroom: true, operation: 'PRESENCE', muc: c.room, from: 'walker' }),
  });
  return c;
}

// The path of alice's room, or of one named, and what follows it.
const at = (c, rest = '', id = c.room) => `chatrooms/${id}${rest}`;
const carol = ['carol'];

const rows = [
  { method: 'addListener', args: (c) => [c.heard.listener], gives: hears(true) },
  { method: 'removeListener', args: (c) => [c.heard.listener], gives: hears(false) },
  { method: 'clearListeners', before: (c) => c.subject.addListener(c.heard.listener), gives: hears(false) },
  // Any room, joined or not; then only a joined one: the room just met is none.
  { method: 'chatroomWithId', args: () => ['r-elsewhere'],
    gives: (r) => assert.strictEqual(r.chatroomId(), 'r-elsewhere') },
  { method: 'joinedChatroomById', args: () => ['r-elsewhere'],
    gives: (r) => assert.deepStrictEqual([r instanceof QVChatroom, r.chatroomId()], [true, undefined]) },
  { method: 'fetchAllChatrooms', args: (c) => [c.err], sent: () => [GET('chatrooms')] },
  { method: 'createChatroom',
    args: (c) => ['wired', 'about', 'welcome all', new QVMucSetting(0, 50, false, ''), carol, c.err],
    sent: () => [POST('chatrooms', { name: 'wired', members: carol, welcome: 'welcome all', maxusers: 50 }),
      GET('chatrooms/r-new')] },
  { method: 'changeChatroomSubject', args: (c) => [c.room, 'renamed', c.err],
    sent: (c) => [PUT(at(c), { name: 'renamed' })] },
  { method: 'changeChatroomDescription', args: (c) => [c.room, 'told', c.err],
    sent: (c) => [PUT(at(c), { description: 'told' })] },
  { method: 'changeChatroomExtension', args: (c) => [c.room, 'ext2', c.err],
    sent: (c) => [PUT(at(c), { custom: 'ext2' })] },
  { method: 'fetchChatroomSpecification', args: (c) => [c.room, c.err, true],
    sent: (c) => [GET(at(c)), GET(at(c, '/roles')), GET(at(c, '/users?limit=200'))] },
  { method: 'fetchChatroomMembers', args: (c) => [c.room, 'c9', 7, c.err],
    sent: (c) => [GET(at(c, '/users?limit=7&cursor=c9'))] },
  { method: 'joinChatroom', args: (c) => [c.joined, c.err],
    sent: (c) => [POST(at(c, '/apply', c.joined), { nickname: c.user })] },
  { method: 'leaveChatroom', args: (c) => [c.joined, c.err],
    sent: (c) => [DELETE(at(c, '/quit', c.joined))] },
  { method: 'fetchChatroomsWithCursor', args: (c) => ['c9', 7, c.err],
    sent: () => [GET('chatrooms?limit=7&cursor=c9')] },
  { method: 'fetchChatroomsWithPage', args: (c) => [2, 7, c.err],
    sent: () => [GET('chatrooms?pagenum=2&pagesize=7')] },
  { method: 'transferChatroomOwner', args: (c) => [c.room, 'carol', c.err],
    sent: (c) => [PUT(at(c), { newowner: 'carol' })] },
  { method: 'addChatroomAdmin', args: (c) => [c.room, 'carol', c.err],
    sent: (c) => [POST(at(c, '/admin'), { newadmin: 'carol' })] },
  { method: 'removeChatroomAdmin', args: (c) => [c.room, 'carol', c.err],
    sent: (c) => [DELETE(at(c, '/admin/carol'))] },
  { method: 'muteChatroomMembers', args: (c) => [c.room, carol, 2 ** 31 + 5, c.err],
    sent: (c) => [POST(at(c, '/mute'), { usernames: carol, mute_duration: 2 ** 31 + 5 })] },
  { method: 'unmuteChatroomMembers', args: (c) => [c.room, carol, c.err],
    sent: (c) => [DELETE(at(c, '/mute/carol'))] },
  { method: 'fetchChatroomMutes', args: (c) => [c.room, 2, 7, c.err],
    sent: (c) => [GET(at(c, '/mute?pagenum=2&pagesize=7'))] },
  { method: 'removeChatroomMembers', args: (c) => [c.room, carol, c.err],
    sent: (c) => [DELETE(at(c, '/users/carol'))] },
  { method: 'blockChatroomMembers', args: (c) => [c.room, carol, c.err],
    sent: (c) => [POST(at(c, '/blocks/users'), { usernames: carol })] },
  { method: 'unblockChatroomMembers', args: (c) => [c.room, carol, c.err],
    sent: (c) => [DELETE(at(c, '/blocks/users/carol'))] },
  { method: 'fetchChatroomBans', args: (c) => [c.room, 2, 7, c.err],
    sent: (c) => [GET(at(c, '/blocks/users?pagenum=2&pagesize=7'))] },
  { method: 'fetchChatroomAnnouncement', args: (c) => [c.room, c.err],
    sent: (c) => [GET(at(c, '/announcement'))] },
  { method: 'updateChatroomAnnouncement', args: (c) => [c.room, 'read me', c.err],
    sent: (c) => [POST(at(c, '/announcement'), { announcement: 'read me' })] },
  { method: 'destroyChatroom', args: (c) => [c.room, c.err], sent: (c) => [DELETE(at(c))] },
];

test('"QVChatroomManager": each method reaches its own core call', async (t) => {
  await runTable(t, await service, { Class: QVChatroomManager, context: await context(), rows });
});
