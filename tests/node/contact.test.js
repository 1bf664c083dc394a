'use strict';
// "QVContactListener": contact events from a core thread, through the test build's hooks.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor } = require('./support/testAddon');

const addon = loadTestAddon();
const { QVContactListener } = addon;
const hooks = addon.__testHooks;

const accessors = ['onContactAdded', 'onContactDeleted', 'onContactInvited', 'onContactAgreed',
  'onContactRefused'];

test('"QVContactListener" has five write-only accessors in order', () => {
  assert.deepStrictEqual(Object.getOwnPropertyNames(QVContactListener.prototype)
    .filter((n) => n !== 'constructor'), accessors);
  const listener = new QVContactListener();
  listener.onContactAdded = () => {};
  assert.strictEqual(listener.onContactAdded, undefined);
});

test('each event reaches its function: the user, and for an invitation the reason', async () => {
  const listener = new QVContactListener();
  const calls = [];
  for (const name of accessors) listener[name] = (...args) => calls.push([name, ...args]);
  const events = [
    ['onContactInvited', 'bob', 'be my contact'],
    ['onContactAdded', 'bob'],
    ['onContactDeleted', 'bob'],
    ['onContactAgreed', 'carol'],
    ['onContactRefused', 'dave'],
    ['onContactInvited', 'erin', ''],
  ];
  hooks.fireContactEvents(listener, events);
  await waitFor(() => calls.length === events.length, 'every event');
  assert.deepStrictEqual(calls, events, 'the user, and the reason only for an invitation');
});

test('null assigned keeps the function; an unassigned event is dropped', async () => {
  const listener = new QVContactListener();
  const seen = [];
  listener.onContactAdded = (user) => seen.push(user);
  listener.onContactAdded = null;
  listener.onContactAdded = 5;
  hooks.fireContactEvents(listener, [['onContactDeleted', 'x'], ['onContactAdded', 'bob']]);
  await waitFor(() => seen.length === 1, 'the assigned event');
  assert.deepStrictEqual(seen, ['bob']);
});
