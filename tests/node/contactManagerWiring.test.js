'use strict';
// Each of the 16 methods of "QVContactManager" called once on alice's client, each row naming
// the frames or REST requests that must reach the service, or the core result where nothing
// does (tests/node/support/wiring.js). bob accepts alice's invitation along the way, so the
// lists have something in them.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');
const { runTable, listening, hears, requests: { GET } } = require('./support/wiring');

const addon = loadTestAddon();
const { QVContactListener, QVContactManager, QVError } = addon;
const service = useFakeService();

async function context() {
  const fake = await service;
  const alice = await loggedInNewUser(addon, fake, 'alice');
  const bob = await loggedInNewUser(addon, fake, 'bob');
  const subject = alice.client.getContactManager();
  const c = {
    fake, subject, user: alice.user, bob: bob.user, bobs: bob.client.getContactManager(),
    get err() { return new QVError(); },
  };
  c.heard = listening({
    Class: QVContactListener,
    event: 'onContactRefused',
    register: (listener) => subject.registerContactListener(listener),
    provoke: () => fake.push(alice.user, 'roster', { operation: 'REMOTE_DECLINE', from: 'zed' }),
  });
  return c;
}

const roster = (operation, targets, more = {}) => ({ meta: { ns: 'ROSTER', operation, targets, ...more } });
const noError = (error) => assert.strictEqual(error.errorCode, 0, error.description);
const is = (expected) => (r, c) => assert.deepStrictEqual(r, expected(c));

const rows = [
  { method: 'registerContactListener', args: (c) => [c.heard.listener], gives: hears(true) },
  { method: 'removeContactListener', args: (c) => [c.heard.listener], gives: hears(false) },
  // bob accepts, so that the lists hold him.
  { method: 'inviteContact', args: (c) => [c.bob, 'be my contact', c.err],
    frames: (c) => [roster('ADD', [c.bob], { reason: 'be my contact' })],
    gives: (r, c) => {
      const error = new QVError();
      c.bobs.acceptInvitation(c.user, error);
      noError(error);
    } },
  { method: 'getContactsFromServer', args: (c) => [c.err], sent: (c) => [GET(`users/${c.user}/rosters/`)],
    gives: is((c) => [c.bob]) },
  { method: 'allContacts', args: (c) => [c.err], gives: is((c) => [c.bob]) },
  { method: 'getContactsFromDB', args: (c) => [c.err], gives: is((c) => [c.bob]) },
  { method: 'acceptInvitation', args: (c) => ['carol', c.err], frames: () => [roster('ACCEPT', ['carol'])] },
  { method: 'declineInvitation', args: (c) => ['dave', c.err], frames: () => [roster('DECLINE', ['dave'])] },
  { method: 'deleteContact', args: (c) => [c.bob, c.err, true], frames: (c) => [roster('REMOVE', [c.bob])] },
  { method: 'saveBlackList', args: (c) => [['x', 'y'], c.err], frames: () => [roster('BAN', ['x', 'y'])] },
  { method: 'getBlackListFromServer', args: (c) => [c.err],
    sent: (c) => [GET(`users/${c.user}/blocks/users`)], gives: is(() => ['x', 'y']) },
  { method: 'blacklist', args: (c) => [c.err], gives: is(() => ['x', 'y']) },
  { method: 'getBlackListFromDB', args: (c) => [c.err], gives: is(() => ['x', 'y']) },
  { method: 'addToBlackList', args: (c) => ['z', true, c.err],
    frames: () => [roster('BAN', ['z'], { biDirection: true })] },
  { method: 'removeFromBlackList', args: (c) => ['z', c.err], frames: () => [roster('ALLOW', ['z'])] },
  // Every device of the user but this one.
  { method: 'getSelfIdsOnOtherPlatform', args: (c) => [c.err],
    before: (c) => c.fake.script({
      method: 'GET', path: `/org/app/users/${c.user}/resources`, status: 200, times: 1,
      body: JSON.stringify({ data: [{ res: 'mobile' }, { res: 'desk' }] }),
    }),
    sent: (c) => [GET(`users/${c.user}/resources`)], gives: is((c) => [`${c.user}/desk`]) },
];

test('"QVContactManager": each method reaches its own core call', async (t) => {
  await runTable(t, await service, { Class: QVContactManager, context: await context(), rows });
});
