'use strict';
// "QVChatConfigs" and "QVChatPrivateConfigs": construction, every option, and the views of
// the private-deployment settings.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, useScratchFolder, collectUntil } = require('./support/testAddon');

useScratchFolder('qv-configs-');

const { QVChatConfigs, QVChatPrivateConfigs, QVLog, QVError, __testHooks: hooks } =
  loadTestAddon();

const make = () => new QVChatConfigs('res', 'work', 'org#app');

const methodOrder = [
  'setUsingHttps', 'getUsingHttps', 'setSortMessageByServerTime', 'getSortMessageByServerTime',
  'getResourcePath', 'getWorkPath', 'setLogPath', 'getLogPath', 'setDownloadPath',
  'getDownloadPath', 'setAppKey', 'getAppKey', 'setIsSandboxMode', 'getIsSandboxMode',
  'setEnableConsoleLog', 'getEnableConsoleLog', 'setAutoAcceptFriend', 'getAutoAcceptFriend',
  'setAutoAcceptGroup', 'getAutoAcceptGroup', 'setRequireReadAck', 'getRequireReadAck',
  'setRequireDeliveryAck', 'getRequireDeliveryAck', 'setAutoConversationLoaded',
  'getAutoConversationLoaded', 'setDeleteMessageAsExitGroup', 'getDeleteMessageAsExitGroup',
  'setIsChatroomOwnerLeaveAllowed', 'getIsChatroomOwnerLeaveAllowed', 'setNumOfMessageLoaded',
  'getNumOfMessageLoaded', 'setOs', 'getOs', 'setOsVersion', 'getOsVersion', 'setSdkVersion',
  'getSdkVersion', 'getDeviceID', 'setClientResource', 'clientResource', 'setLogLevel',
  'deviceUuid', 'setDeviceName', 'getDeviceName', 'privateConfigs',
  'setDeleteMessageAsExitChatRoom', 'getDeleteMessageAsExitChatRoom', 'setUsingHttpsOnly',
  'getUsingHttpsOnly', 'setDnsURL', 'getDnsURL', 'setTransferAttachments',
  'getTransferAttachments', 'setAutoDownloadThumbnail', 'getAutoDownloadThumbnail',
];

// Every setter with its getter, its default and a value it can take.
const pairs = [
  ['setUsingHttps', 'getUsingHttps', true, false],
  ['setSortMessageByServerTime', 'getSortMessageByServerTime', true, false],
  ['setLogPath', 'getLogPath', '', '/tmp/qv-logs'],
  ['setDownloadPath', 'getDownloadPath', '', '/tmp/qv-downloads'],
  ['setAppKey', 'getAppKey', 'org#app', 'org2#app2'],
  ['setIsSandboxMode', 'getIsSandboxMode', false, true],
  ['setEnableConsoleLog', 'getEnableConsoleLog', false, true],
  ['setAutoAcceptFriend', 'getAutoAcceptFriend', false, true],
  ['setAutoAcceptGroup', 'getAutoAcceptGroup', true, false],
  ['setRequireReadAck', 'getRequireReadAck', true, false],
  ['setRequireDeliveryAck', 'getRequireDeliveryAck', false, true],
  ['setAutoConversationLoaded', 'getAutoConversationLoaded', true, false],
  ['setDeleteMessageAsExitGroup', 'getDeleteMessageAsExitGroup', true, false],
  ['setIsChatroomOwnerLeaveAllowed', 'getIsChatroomOwnerLeaveAllowed', true, false],
  ['setNumOfMessageLoaded', 'getNumOfMessageLoaded', 20, 35],
  ['setOs', 'getOs', 2, 16],
  ['setOsVersion', 'getOsVersion', '', '12.1'],
  ['setSdkVersion', 'getSdkVersion', '', '9.9.9'],
  ['setClientResource', 'clientResource', '', 'desk_1'],
  ['setDeviceName', 'getDeviceName', '', 'lab machine'],
  ['setDeleteMessageAsExitChatRoom', 'getDeleteMessageAsExitChatRoom', true, false],
  ['setUsingHttpsOnly', 'getUsingHttpsOnly', false, true],
  ['setDnsURL', 'getDnsURL', '', 'https://dns.example.test/server.json'],
  ['setTransferAttachments', 'getTransferAttachments', true, false],
  ['setAutoDownloadThumbnail', 'getAutoDownloadThumbnail', true, false],
];

const readAll = (configs) => Object.fromEntries(pairs.map(([, get]) => [get, configs[get]()]));

test('the class has its 56 methods in their order', () => {
  const members = (cls) =>
    Object.getOwnPropertyNames(cls.prototype).filter((name) => name !== 'constructor');
  assert.deepStrictEqual(members(QVChatConfigs), methodOrder);
  assert.deepStrictEqual(members(QVChatPrivateConfigs),
    ['enableDns', 'chatServer', 'chatPort', 'restServer', 'resolverServer', 'chatDomain',
      'groupDomain']);
});

test('the constructor takes three strings and an optional device identifier', () => {
  const configs = make();
  assert.strictEqual(configs.getResourcePath(), 'res');
  assert.strictEqual(configs.getWorkPath(), 'work');
  assert.strictEqual(configs.getDeviceID(), 0);
  assert.strictEqual(configs.deviceUuid(), '');
  assert.strictEqual(new QVChatConfigs('r', 'w', 'k', 7).getDeviceID(), 7);
  assert.strictEqual(new QVChatConfigs('r', 'w', 'k', '7').getDeviceID(), 0);
  assert.strictEqual(new QVChatConfigs('r', 'w', 'k', -1).getDeviceID(), 4294967295);
  for (const args of [['r', 'w'], ['r', 5, 'k'], [], [1, 2, 3]]) {
    assert.throws(() => new QVChatConfigs(...args),
      (e) => e instanceof Error && e.message === 'Invalid params numbers.', JSON.stringify(args));
  }
});

test('every setter reaches its own getter and no other', () => {
  assert.strictEqual(pairs.length, 25);
  const defaults = readAll(make());
  assert.deepStrictEqual(defaults, Object.fromEntries(pairs.map(([, get, d]) => [get, d])));
  for (const [set, get, , value] of pairs) {
    const configs = make();
    assert.strictEqual(configs[set](value), undefined);
    assert.deepStrictEqual(readAll(configs), { ...defaults, [get]: value }, set);
  }
});

test('a setter given the wrong type or nothing changes nothing', () => {
  for (const [set, , byDefault] of pairs) {
    const configs = make();
    const wrong = typeof byDefault === 'boolean' ? 1 : typeof byDefault === 'number' ? '30' : 5;
    configs[set](wrong);
    configs[set]();
    assert.deepStrictEqual(readAll(configs), readAll(make()), set);
  }
});

test('numbers cross as 32-bit values', () => {
  const configs = make();
  const loaded = [];
  for (const value of [0, -5, 30.9]) {
    configs.setNumOfMessageLoaded(value);
    loaded.push(configs.getNumOfMessageLoaded());
  }
  assert.deepStrictEqual(loaded, [20, 20, 30]);
  configs.setOs(-1);
  assert.strictEqual(configs.getOs(), 4294967295);
});

test("setLogLevel sets the main log's level, 0 to 2 only", () => {
  const configs = make();
  const log = new QVLog();
  configs.setLogLevel(2);
  assert.strictEqual(log.getLogLevel(), 2);
  for (const ignored of [-1, 3, '1']) {
    configs.setLogLevel(ignored);
    assert.strictEqual(log.getLogLevel(), 2, String(ignored));
  }
  configs.setLogLevel(0);
  assert.strictEqual(log.getLogLevel(), 0);
});

test('two privateConfigs views share one record and outlive the configuration', async () => {
  await collectUntil(() => hooks.liveCount('QVChatConfigs') === 0, 'earlier configurations');
  const [first, second] = (() => {
    const configs = make();
    return [configs.privateConfigs(), configs.privateConfigs()];
  })();
  assert.notStrictEqual(first, second);
  assert.ok(first instanceof QVChatPrivateConfigs);
  assert.deepStrictEqual(
    [first.enableDns, first.chatServer, first.chatPort, first.restServer, first.resolverServer,
      first.chatDomain, first.groupDomain],
    [true, '', -1, '', '', '', '']);
  await collectUntil(() => hooks.liveCount('QVChatConfigs') === 0, 'the configuration');
  first.enableDns = false;
  first.chatServer = 'im.private.test';
  first.chatPort = 2 ** 32 + 6717;
  first.restServer = 'https://rest.private.test:8443';
  first.resolverServer = 'dns.private.test';
  first.chatDomain = 'chat.private.test';
  first.groupDomain = 'groups.private.test';
  second.chatPort = '1';
  second.enableDns = 0;
  second.chatServer = 7;
  assert.deepStrictEqual(
    [second.enableDns, second.chatServer, second.chatPort, second.restServer,
      second.resolverServer, second.chatDomain, second.groupDomain],
    [false, 'im.private.test', 6717, 'https://rest.private.test:8443', 'dns.private.test',
      'chat.private.test', 'groups.private.test']);
});

test('a QVChatPrivateConfigs made by script shows nothing', () => {
  const view = new QVChatPrivateConfigs();
  view.chatServer = 'x';
  for (const name of ['enableDns', 'chatServer', 'chatPort', 'restServer', 'resolverServer',
    'chatDomain', 'groupDomain']) {
    assert.strictEqual(view[name], undefined, name);
  }
});

test('methods refuse an object of another class as receiver', () => {
  assert.throws(() => QVChatConfigs.prototype.getAppKey.call(new QVError()), TypeError);
  const getter = Object.getOwnPropertyDescriptor(QVChatPrivateConfigs.prototype, 'chatServer').get;
  assert.throws(() => getter.call(make()), TypeError);
});
