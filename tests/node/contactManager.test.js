'use strict';
// "QVContactManager" against the fake service, and "QVContactListener" events end to end:
// each row's arguments in its own order, and listeners kept per core manager.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor, turn } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');

const addon = loadTestAddon();
const { QVError, QVContactManager, QVContactListener, QVGroup, __testHooks: hooks } = addon;
const service = useFakeService();

async function loggedIn(prefix) {
  const { client, user } = await loggedInNewUser(addon, service, prefix);
  return { client, name: user, contacts: client.getContactManager() };
}

// The contact operations the service has received so far.
const rosterFrames = async () =>
  (await (await service).frames()).filter((f) => f.meta && f.meta.ns === 'ROSTER').map((f) => f.meta);

const methods = ['registerContactListener', 'removeContactListener', 'allContacts',
  'getContactsFromServer', 'getContactsFromDB', 'inviteContact', 'deleteContact',
  'acceptInvitation', 'declineInvitation', 'blacklist', 'getBlackListFromServer',
  'getBlackListFromDB', 'saveBlackList', 'addToBlackList', 'removeFromBlackList',
  'getSelfIdsOnOtherPlatform'];

test('"QVContactManager" has its 16 methods in order; an unbound one answers undefined', () => {
  assert.deepStrictEqual(Object.getOwnPropertyNames(QVContactManager.prototype)
    .filter((n) => n !== 'constructor'), methods);
  const unbound = new QVContactManager();
  for (const name of methods) assert.strictEqual(unbound[name]('u', new QVError()), undefined, name);
});

test('an invitation and its acceptance reach both sides\' listeners', async () => {
  const alice = await loggedIn('alice');
  const bob = await loggedIn('bob');
  const heard = { alice: [], bob: [] };
  for (const [who, user] of [['alice', alice], ['bob', bob]]) {
    const listener = new QVContactListener();
    for (const event of ['onContactAdded', 'onContactInvited', 'onContactAgreed']) {
      listener[event] = (...args) => heard[who].push([event, ...args]);
    }
    user.contacts.registerContactListener(listener);
    user.contacts.registerContactListener(listener);
  }
  const error = new QVError();
  bob.contacts.inviteContact(alice.name, 'be my contact', error);
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  await waitFor(() => heard.alice.length > 0, 'the invitation');
  assert.deepStrictEqual(heard.alice, [['onContactInvited', bob.name, 'be my contact']], 'once, though registered twice');

  alice.contacts.acceptInvitation(bob.name, error);
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  await waitFor(() => heard.alice.length > 1 && heard.bob.length > 0, 'the acceptance');
  assert.deepStrictEqual(heard.alice[1], ['onContactAdded', bob.name]);
  assert.ok(heard.bob.some(([event, user]) => event === 'onContactAgreed' && user === alice.name));
  assert.deepStrictEqual(alice.contacts.allContacts(error), [bob.name]);
});

test('an event queued before the listener is removed still reaches it', async () => {
  const alice = await loggedIn('alice');
  const listener = new QVContactListener();
  const seen = [];
  listener.onContactDeleted = (user) => seen.push(user);
  listener.onContactDeleted = null;
  alice.contacts.registerContactListener(listener);
  hooks.fireContactEvents(listener, [['onContactDeleted', 'bob']]);
  alice.client.getContactManager().removeContactListener(listener);
  await waitFor(() => seen.length === 1, 'the queued event');
  assert.deepStrictEqual(seen, ['bob']);
  assert.throws(() => alice.contacts.registerContactListener(new QVGroup()), TypeError);
  assert.strictEqual(alice.contacts.registerContactListener(5), undefined);
});

test('the error argument where each row puts it', async () => {
  const alice = await loggedIn('alice');
  const error = new QVError();
  const before = (await rosterFrames()).length;
  alice.contacts.deleteContact('bob', error);
  alice.contacts.deleteContact('bob', true, error);
  alice.contacts.addToBlackList('bob', error, true);
  assert.strictEqual((await rosterFrames()).length, before, 'nothing sent');

  alice.contacts.addToBlackList('bob', true, error);
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  const [ban] = (await rosterFrames()).slice(before);
  assert.deepStrictEqual([ban.operation, ban.targets, ban.biDirection], ['BAN', ['bob'], true]);

  alice.contacts.saveBlackList([1, 2], error);
  const saved = (await rosterFrames()).slice(-1)[0];
  assert.deepStrictEqual([saved.operation, saved.targets], ['BAN', ['1', '2']]);

  const invite = new QVError();
  alice.contacts.inviteContact('', 'r', invite);
  assert.strictEqual(invite.errorCode, 101);

  alice.client.logout();
  const loggedOut = new QVError();
  assert.deepStrictEqual(alice.contacts.allContacts(loggedOut), []);
  assert.strictEqual(loggedOut.errorCode, 201);
  assert.strictEqual(alice.contacts.allContacts(), undefined);
  await turn();
});
