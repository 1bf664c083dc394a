'use strict';
// Each of the 23 methods of "QVClient" called once, in an order that takes one client through
// a whole session: accounts and the application key logged out, the login, its listeners,
// managers and devices, the connection dropped and made again, the logout and a login with
// the token. Each row names the REST requests that must reach the service, or what the
// service or the core must show (tests/node/support/wiring.js).
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { makeClient } = require('./support/clients');
const { runTable, listening, hears, requests: { GET, POST, DELETE } } = require('./support/wiring');

const addon = loadTestAddon();
const { QVChatManager, QVChatroomManager, QVClient, QVConnectionListener, QVContactManager, QVDeviceInfo,
  QVError, QVGroupManager, QVMultiDevicesListener, __testHooks: hooks } = addon;
const service = useFakeService();

async function context() {
  const fake = await service;
  const stamp = process.pid;
  const c = {
    fake, user: `carl${stamp}`, other: `dora${stamp}`, pw: 'pw',
    get err() { return new QVError(); },
  };
  for (const user of [c.user, c.other]) await fake.addUser(user, c.pw);
  ({ client: c.subject, configs: c.configs } = makeClient(addon, fake));
  c.second = makeClient(addon, fake).client;
  c.asyncLogin = new Promise((resolve) => { c.answer = resolve; });
  c.connections = async () => (await fake.connections()).filter((entry) => entry.user === c.user);
  c.connection = listening({
    Class: QVConnectionListener,
    event: 'onPong',
    register: (listener) => c.subject.addConnectionListener(listener),
    provoke: () => hooks.ping(c.subject),
  });
  c.devices = listening({
    Class: QVMultiDevicesListener,
    event: 'onContactMultiDevicesEvent',
    register: (listener) => c.subject.addMultiDevicesListener(listener),
    provoke: () => fake.push(c.user, 'multiDevice',
      { event: 'contact', operation: 'REMOVE', target: 'zed' }),
  });
  return c;
}

const noError = (error) => assert.strictEqual(error.errorCode, 0, error.description);
const loggingIn = (user) => [POST('token', { username: user }), GET('security')];
// Until the service has seen the client close every connection of its user.
const allClosed = (c) =>
  waitFor(async () => (await c.connections()).every((e) => e.clientClosed), 'the client closes');
const count = async (c) => { c.counted = (await c.connections()).length; };
const oneMoreOpen = (c) => waitFor(async () => {
  const now = await c.connections();
  return now.length > c.counted && now[now.length - 1].open;
}, 'a new connection');
// A manager of its class, bound: an unbound one answers undefined.
const bound = (Class, call) => (r) => assert.ok(r instanceof Class && call(r) !== undefined);

const rows = [
  { method: 'createAccount', args: (c) => [`${c.user}-new`, 'pw'],
    sent: (c) => [POST('users', { username: `${c.user}-new` })],
    gives: noError },
  // Logged out the key changes: the next request goes under it.
  { method: 'changeAppkey', args: () => ['org#other'],
    gives: async (r, c) => {
      noError(r);
      c.subject.createAccount(`${c.user}-other`, 'pw');
      const paths = (await c.fake.requests({ clear: true })).map((q) => q.path);
      assert.deepStrictEqual(paths, ['/org/other/users']);
      noError(c.subject.changeAppkey('org#app'));
    } },
  { method: 'login', args: (c) => [c.user, c.pw], sent: (c) => loggingIn(c.user),
    gives: async (r, c) => {
      noError(r);
      assert.ok((await c.connections()).some((e) => e.open));
      c.token = c.subject.getLoginInfo().loginToken();
    } },
  { method: 'getLoginInfo', gives: (r, c) => assert.strictEqual(r.loginUser(), c.user) },
  { method: 'getChatConfigs', gives: (r, c) => assert.strictEqual(r, c.configs) },
  { method: 'getChatManager', gives: bound(QVChatManager, (r) => r.getConversations()) },
  { method: 'getContactManager', gives: bound(QVContactManager, (r) => r.allContacts(new QVError())) },
  { method: 'getGroupManager', gives: bound(QVGroupManager, (r) => r.loadAllMyGroupsFromDB()) },
  { method: 'getChatroomManager', gives: bound(QVChatroomManager, (r) => r.joinedChatroomById('r')) },
  { method: 'addConnectionListener', args: (c) => [c.connection.listener], gives: hears(true, 'connection') },
  { method: 'removeConnectionListener', args: (c) => [c.connection.listener],
    gives: hears(false, 'connection') },
  { method: 'addMultiDevicesListener', args: (c) => [c.devices.listener], gives: hears(true, 'devices') },
  { method: 'removeMultiDevicesListener', args: (c) => [c.devices.listener], gives: hears(false, 'devices') },
  { method: 'clearAllMultiDevicesListeners',
    before: (c) => c.subject.addMultiDevicesListener(c.devices.listener),
    gives: hears(false, 'devices') },
  { method: 'getLoggedInDevicesFromServer', args: (c) => [c.user, c.pw, c.err],
    sent: (c) => [GET(`users/${c.user}/resources`)],
    gives: (r) => assert.deepStrictEqual(r.map((d) => [d instanceof QVDeviceInfo, d.resource]),
      [[true, 'mobile']]) },
  { method: 'kickDevice', args: (c) => [c.user, c.pw, 'elsewhere', c.err],
    sent: (c) => [DELETE(`users/${c.user}/disconnect/elsewhere`)] },
  // Another user's devices: this client's own login stays.
  { method: 'kickAllDevices', user: (c) => c.other, args: (c) => [c.other, c.pw, c.err],
    sent: (c) => [POST('token', { username: c.other }), DELETE(`users/${c.other}/disconnect`)] },
  { method: 'onNetworkChanged', args: () => [0, false], gives: (r, c) => allClosed(c) },
  { method: 'reconnect', before: count, gives: (r, c) => oneMoreOpen(c) },
  { method: 'disconnect', gives: (r, c) => allClosed(c) },
  { method: 'logout', gives: (r, c) => assert.strictEqual(c.subject.getLoginInfo().loginUser(), '') },
  // The token alone: no token request, and the connection's login carries it.
  { method: 'loginWithToken', args: (c) => [c.user, c.token],
    gives: async (r, c) => {
      noError(r);
      const logins = (await c.fake.frames()).filter((f) => f.user === c.user && f.command === 'PROVISION');
      assert.deepStrictEqual(logins.map((f) => [f.token, f.hasPassword]).pop(), [c.token, false]);
    } },
  { method: 'asyncLogin', on: (c) => c.second, user: (c) => c.other, args: (c) => [c.other, c.pw, c.answer],
    sent: (c) => loggingIn(c.other), gives: async (r, c) => noError(await c.asyncLogin) },
];

test('"QVClient": each method reaches its own core call', async (t) => {
  const c = await context();
  await runTable(t, await service, { Class: QVClient, context: c, rows });
  c.subject.logout();
  c.second.logout();
});
