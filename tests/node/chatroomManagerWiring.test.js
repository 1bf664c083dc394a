'use strict';
// Each of the 29 methods of "QVChatroomManager" called once on alice's client, each row naming
// the REST requests that must reach the service, or the core result where nothing does
// (tests/node/support/wiring.js). alice owns one room, as the service's scripted answers say.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');
const { runTable, listening, hears, requests: { GET, POST, DELETE } } = require('./support/wiring');
const { administrationRows, at, carol, page } = require('./support/mucRows');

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
  const c = { subject, user: alice.user, collection: 'chatrooms', id: 'r-owned', joined: 'r-joined',
    get err() { return new QVError(); } };
  await answer(fake, 'GET', `/${c.id}`,
    [{ id: c.id, name: 'lobby', owner: alice.user, permission: 'owner', roles: [] }]);
  await answer(fake, 'GET', `/${c.id}/roles`, []);
  await answer(fake, 'POST', '', { id: 'r-new' });
  await answer(fake, 'POST', `/${c.joined}/apply`, { result: true });
  const error = new QVError();
  subject.fetchChatroomSpecification(c.id, error);
  assert.strictEqual(error.errorCode, 0, error.description);
  c.heard = listening({
    Class: QVChatroomManagerListener,
    event: 'onMemberJoinedChatroom',
    register: (listener) => subject.addListener(listener),
    provoke: () => fake.push(alice.user, 'muc',
      { chatroom: true, operation: 'PRESENCE', muc: c.id, from: 'walker' }),
  });
  return c;
}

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
  { method: 'fetchChatroomSpecification', args: (c) => [c.id, c.err, true],
    sent: (c) => [GET(at(c)), GET(at(c, '/roles')), GET(at(c, '/users?limit=200'))] },
  { method: 'joinChatroom', args: (c) => [c.joined, c.err],
    sent: (c) => [POST(at(c, '/apply', c.joined), { nickname: c.user })] },
  { method: 'leaveChatroom', args: (c) => [c.joined, c.err],
    sent: (c) => [DELETE(at(c, '/quit', c.joined))] },
  { method: 'fetchChatroomsWithCursor', args: (c) => ['c9', 7, c.err],
    sent: () => [GET('chatrooms?limit=7&cursor=c9')] },
  { method: 'fetchChatroomsWithPage', args: (c) => [2, 7, c.err], sent: () => [GET(`chatrooms${page}`)] },
  ...administrationRows('Chatroom'),
  { method: 'destroyChatroom', args: (c) => [c.id, c.err], sent: (c) => [DELETE(at(c))] },
];

test('"QVChatroomManager": each method reaches its own core call', async (t) => {
  await runTable(t, await service, { Class: QVChatroomManager, context: await context(), rows });
});
