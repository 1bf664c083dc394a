'use strict';
// "QVConnectionListener" and "QVMultiDevicesListener" registered with a client logged in to
// the fake service: the connection coming up, keep-alive answers, a kick from another
// device, operations made on other devices, and what keeps a registered listener alive.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor, collectUntil, turn } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { makeClient } = require('./support/clients');

const addon = loadTestAddon();
const { QVConnectionListener, QVMultiDevicesListener, QVError, __testHooks: hooks } = addon;
const service = useFakeService();

let serial = 0;
async function loggedIn(listeners = {}) {
  const fake = await service;
  const name = `l${++serial}`;
  await fake.addUser(name, 'pw');
  const { client } = makeClient(addon, fake);
  if (listeners.connection) client.addConnectionListener(listeners.connection);
  if (listeners.multiDevices) client.addMultiDevicesListener(listeners.multiDevices);
  const error = client.login(name, 'pw');
  assert.strictEqual(error.errorCode, 0);
  return { client, name, fake };
}

// A listener whose functions record their calls: [event, arguments] pairs.
function recording(Class, events) {
  const listener = new Class();
  const calls = [];
  for (const event of events) listener[event] = (...args) => calls.push([event, args]);
  return { listener, calls };
}

test('the accessors are write-only; only functions are kept', () => {
  for (const [Class, names] of [
    [QVConnectionListener, ['onConnect', 'onDisconnect', 'onPong']],
    [QVMultiDevicesListener, ['onContactMultiDevicesEvent', 'onGroupMultiDevicesEvent']],
  ]) {
    assert.deepStrictEqual(Object.getOwnPropertyNames(Class.prototype).filter((n) => n !== 'constructor'), names);
    const listener = new Class();
    for (const name of names) {
      const descriptor = Object.getOwnPropertyDescriptor(Class.prototype, name);
      assert.strictEqual(descriptor.get, undefined, name);
      listener[name] = () => {};
      listener[name] = 'not a function';
      assert.strictEqual(listener[name], undefined, name);
    }
  }
});

test('"onConnect" at login and "onPong" after a keep-alive, both without arguments', async () => {
  const { listener, calls } = recording(QVConnectionListener, ['onConnect', 'onPong']);
  const { client } = await loggedIn({ connection: listener });
  await waitFor(() => calls.some(([event]) => event === 'onConnect'), 'onConnect');
  hooks.ping(client);
  await waitFor(() => calls.some(([event]) => event === 'onPong'), 'onPong');
  for (const [event, args] of calls) assert.deepStrictEqual(args, [], event);
  client.logout();
});

test('a kick pushed from another device reaches "onDisconnect" as a "QVError" 206', async () => {
  const { listener, calls } = recording(QVConnectionListener, ['onDisconnect']);
  const { client, name, fake } = await loggedIn({ connection: listener });
  assert.strictEqual((await fake.push(name, 'disconnect', { reason: 'USER_LOGIN_ANOTHER_DEVICE' })).told, 1);
  await waitFor(() => calls.length > 0, 'onDisconnect');
  const [[event, [error, ...rest]]] = calls;
  assert.strictEqual(event, 'onDisconnect');
  assert.deepStrictEqual(rest, []);
  assert.ok(error instanceof QVError);
  assert.strictEqual(error.errorCode, 206);
  client.logout();
});

test('operations on other devices: a group event without users gives [], a contact event "" as ext', async () => {
  const { listener, calls } = recording(QVMultiDevicesListener,
    ['onContactMultiDevicesEvent', 'onGroupMultiDevicesEvent']);
  const { client, name, fake } = await loggedIn({ multiDevices: listener });
  await fake.push(name, 'multiDevice', { event: 'group', operation: 'DESTROY', target: '100000000000009' });
  await waitFor(() => calls.length === 1, 'the group event');
  await fake.push(name, 'multiDevice', { event: 'contact', operation: 'REMOVE', target: 'carol' });
  await waitFor(() => calls.length === 2, 'the contact event');
  assert.deepStrictEqual(calls, [
    ['onGroupMultiDevicesEvent', [11, '100000000000009', []]],
    ['onContactMultiDevicesEvent', [2, 'carol', '']],
  ]);

  client.clearAllMultiDevicesListeners();
  await fake.push(name, 'multiDevice', { event: 'contact', operation: 'REMOVE', target: 'dave' });
  hooks.ping(client);
  const pong = recording(QVConnectionListener, ['onPong']);
  client.addConnectionListener(pong.listener);
  hooks.ping(client);
  await waitFor(() => pong.calls.length > 0, 'a later event');
  assert.strictEqual(calls.length, 2, 'cleared listeners hear nothing more');
  client.logout();
});

test('a listener dropped by script still hears while registered; a removed one does not', async () => {
  const heard = [];
  const fake = await service;
  const { client, name } = await (async () => {
    const kept = new QVConnectionListener();
    kept.onDisconnect = (error) => heard.push(['kept', error.errorCode]);
    const removed = new QVConnectionListener();
    removed.onDisconnect = (error) => heard.push(['removed', error.errorCode]);
    const session = await loggedIn({ connection: kept });
    session.client.addConnectionListener(removed);
    session.client.removeConnectionListener(removed);
    session.client.removeConnectionListener(removed);
    return session;
  })();
  const live = () => hooks.liveCount('QVConnectionListener');
  const before = live();
  await collectUntil(() => live() < before, 'the removed listener');
  await fake.push(name, 'disconnect', { reason: 'USER_LOGIN_ANOTHER_DEVICE' });
  await waitFor(() => heard.length > 0, 'onDisconnect');
  await turn();
  assert.deepStrictEqual(heard, [['kept', 206]]);
  client.logout();
});

test('listener arguments: other classes throw the TypeError, other values are ignored', async () => {
  const { client } = await loggedIn();
  assert.throws(() => client.addConnectionListener(new QVMultiDevicesListener()), TypeError);
  assert.throws(() => client.addMultiDevicesListener(new QVConnectionListener()), TypeError);
  assert.throws(() => client.removeConnectionListener(new QVError()), TypeError);
  assert.strictEqual(client.addConnectionListener(), undefined);
  assert.strictEqual(client.addConnectionListener(null), undefined);
  assert.strictEqual(client.addMultiDevicesListener('x'), undefined);
  client.logout();
});
