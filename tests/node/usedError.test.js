'use strict';
// A "QVError" object that still holds the failure of an earlier call is a fresh start for the
// next operation given it: the operation does its work, and the object then reads its
// outcome (0 for success), whichever manager, adapter or client row takes it. A call refused
// before it reaches the core leaves the object as it was.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');

const addon = loadTestAddon();
const { QVCallback, QVCallbackObserverHandle, QVChatroom, QVError, QVGroup, QVMucSetting,
  QVTextMessageBody, createSendMessage } = addon;
const service = useFakeService();

const setting = (style) => new QVMucSetting(style, 200, false, '');

// A message from the user that the service has taken.
async function sentMessage(chat, from, to) {
  const message = createSendMessage(from, to, new QVTextMessageBody('to be recalled'));
  const callback = new QVCallback(new QVCallbackObserverHandle());
  const outcome = new Promise((resolve) => {
    callback.onSuccess = () => resolve(0);
    callback.onFail = (error) => resolve(error.errorCode);
  });
  message.setCallback(callback);
  chat.sendMessage(message);
  assert.strictEqual(await outcome, 0, 'sent');
  return message;
}

async function context() {
  const fake = await service;
  const alice = await loggedInNewUser(addon, fake, 'alice');
  const bob = await loggedInNewUser(addon, fake, 'bob');
  const groups = alice.client.getGroupManager();
  const error = new QVError();
  const create = (manager, style, members) =>
    manager.createGroup('team', '', '', setting(style), members, error).groupId();
  const room = `r-${alice.user}`;
  const roomAnswer = (path, data) => fake.script({ method: 'GET', path: `/org/app/chatrooms/${room}${path}`,
    status: 200, body: JSON.stringify({ data }), times: 0 });
  await roomAnswer('', [{ id: room, name: 'lobby', owner: alice.user, permission: 'owner', roles: [] }]);
  await roomAnswer('/roles', []);
  const c = {
    fake, user: alice.user, bob: bob.user, client: alice.client, groups,
    chat: alice.client.getChatManager(), rooms: alice.client.getChatroomManager(),
    contacts: alice.client.getContactManager(),
    owned: create(groups, 0, [bob.user]),
    doomed: create(groups, 0, []),
    open: create(bob.client.getGroupManager(), 3, []),
    room,
  };
  assert.strictEqual(error.errorCode, 0, error.description);
  c.sent = await sentMessage(c.chat, alice.user, bob.user);
  return c;
}

// A "QVError" holding what a refused call left in it.
function usedError(c) {
  const error = new QVError();
  c.groups.destroyGroup('', error);
  assert.notStrictEqual(error.errorCode, 0, 'an earlier failure');
  return error;
}

const rows = [
  ['destroyGroup', (c, e) => c.groups.destroyGroup(c.doomed, e),
    (r, c) => assert.deepStrictEqual(c.groups.loadAllMyGroupsFromDB().map((g) => g.groupId()).includes(c.doomed), false)],
  ['fetchGroupSpecification', (c, e) => c.groups.fetchGroupSpecification(c.owned, e),
    (r) => assert.deepStrictEqual([r instanceof QVGroup, r.groupMemberType()], [true, 2])],
  ['fetchGroupMembers', (c, e) => c.groups.fetchGroupMembers(c.owned, '', 20, e),
    (r, c) => assert.deepStrictEqual(r.result(), [c.bob])],
  ['joinPublicGroup', (c, e) => c.groups.joinPublicGroup(c.open, e),
    (r, c) => assert.ok(c.groups.allMyGroups(new QVError()).some((g) => g.groupId() === c.open))],
  ['leaveGroup', (c, e) => c.groups.leaveGroup(c.open, e),
    (r, c) => assert.ok(!c.groups.allMyGroups(new QVError()).some((g) => g.groupId() === c.open))],
  ['fetchChatroomSpecification', (c, e) => c.rooms.fetchChatroomSpecification(c.room, e),
    (r) => assert.deepStrictEqual([r instanceof QVChatroom, r.chatroomSubject()], [true, 'lobby'])],
  ['inviteContact', (c, e) => c.contacts.inviteContact(c.bob, 'hello', e)],
  ['getContactsFromServer', (c, e) => c.contacts.getContactsFromServer(e),
    (r) => assert.ok(Array.isArray(r))],
  ['recallMessage', (c, e) => c.chat.recallMessage(c.sent, e)],
  ['fetchHistoryMessages', (c, e) => c.chat.fetchHistoryMessages(c.bob, 0, e),
    (r) => assert.ok(Array.isArray(r.result()))],
  ['getLoggedInDevicesFromServer', (c, e) => c.client.getLoggedInDevicesFromServer(c.user, 'secret-pw', e),
    (r) => assert.strictEqual(r.length, 1)],
];

test('every operation given a used "QVError" starts from a clear one', async (t) => {
  const c = await context();
  for (const [what, call, gives] of rows) {
    await t.test(what, () => {
      const error = usedError(c);
      const result = call(c, error);
      assert.deepStrictEqual([error.errorCode, error.description], [0, 'No error']);
      if (gives) gives(result, c);
    });
  }
  await t.test('a call refused before the core', () => {
    const error = usedError(c);
    const before = [error.errorCode, error.description];
    assert.strictEqual(c.groups.fetchGroupBans(c.owned, 'one', 20, error), undefined, 'a page that is no number');
    assert.throws(() => c.chat.recallMessage(new addon.QVMessage(), error), TypeError);
    assert.deepStrictEqual([error.errorCode, error.description], before);
  });
});
