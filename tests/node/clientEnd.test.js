'use strict';
// The end of a client while an asynchronous login runs: a login that outlasts the end's wait
// keeps the core, and with it every listener the core can still call; a login the host
// refuses to queue is not waited for and holds nothing.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor, collectUntil } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { makeClient, configsFor } = require('./support/clients');

const addon = loadTestAddon();
const hooks = addon.__testHooks;
const service = useFakeService();

const kListenerKinds = ['QVConnectionListener', 'QVMultiDevicesListener', 'QVChatManagerListener',
  'QVGroupManagerListener', 'QVChatroomManagerListener', 'QVContactListener'];
const liveListeners = () => kListenerKinds.map((kind) => hooks.liveCount(kind));

// Registers one listener of every kind with the client, each with a function assigned.
function registerEveryKind(client) {
  const register = (listener, on, add) => {
    listener[on] = () => {};
    add(listener);
    return listener;
  };
  return [
    register(new addon.QVConnectionListener(), 'onConnect', (l) => client.addConnectionListener(l)),
    register(new addon.QVMultiDevicesListener(), 'onGroupMultiDevicesEvent',
      (l) => client.addMultiDevicesListener(l)),
    register(new addon.QVChatManagerListener(), 'onReceiveMessages',
      (l) => client.getChatManager().addListener(l)),
    register(new addon.QVGroupManagerListener(), 'onReceiveInviteFromGroup',
      (l) => client.getGroupManager().addListener(l)),
    register(new addon.QVChatroomManagerListener(), 'onLeaveChatroom',
      (l) => client.getChatroomManager().addListener(l)),
    register(new addon.QVContactListener(), 'onContactDeleted',
      (l) => client.getContactManager().registerContactListener(l)),
  ];
}

test('a login that outlasts the end\'s wait keeps the core, and every listener part with it', async () => {
  const fake = await service;
  const none = kListenerKinds.map(() => 0);
  await collectUntil(() => hooks.liveClients() === 0 &&
    liveListeners().every((count) => count === 0), 'clients and listeners of earlier tests');
  let finalised = 0;
  const registry = new FinalizationRegistry(() => { finalised++; });
  (() => {
    const { client } = makeClient(addon, fake);
    for (const listener of registerEveryKind(client)) registry.register(listener, null);
    registry.register(client, null);
    hooks.setLoginStopBound(client, 100);
    hooks.holdLoginRunning(client, 2000);
  })();
  // The client's end asks the login to stop, waits 100 ms for it and gives up.
  await collectUntil(() => finalised === kListenerKinds.length + 1, 'the client and its listeners');
  assert.strictEqual(hooks.liveClients(), 1, 'the login still holds the core');
  assert.deepStrictEqual(liveListeners(), kListenerKinds.map(() => 1),
    'the core can still call each listener: none is freed before it');
  await waitFor(() => hooks.liveClients() === 0, 'the core, once the login has ended');
  await waitFor(() => liveListeners().every((count) => count === 0), 'the listener parts');
  assert.deepStrictEqual(liveListeners(), none);
});

test('a login the host refuses to queue throws, is not waited for and keeps nothing', async () => {
  const fake = await service;
  await collectUntil(() => hooks.liveClients() === 0, 'clients of earlier tests');
  let called = false;
  (() => {
    const { client } = makeClient(addon, fake);
    assert.throws(() => hooks.refusedAsyncLogin(client, 'nobody', 'pw', () => { called = true; }),
      { message: 'the login could not be queued' });
  })();
  const started = Date.now();
  await collectUntil(() => hooks.liveClients() === 0, 'the client and its core');
  assert.ok(Date.now() - started < 15000, 'the end did not wait for the login');
  assert.strictEqual(called, false);
});
