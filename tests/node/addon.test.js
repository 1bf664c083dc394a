'use strict';
// Loads the built add-on the way an application does and checks the module's surface.
const { test } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');

const addonPath = process.env.QUORVEX_ADDON;

test('the add-on path is given by the test runner', () => {
  assert.ok(addonPath, 'QUORVEX_ADDON must name the built quorvex.node');
});

test('hello answers its greeting whatever it is given', () => {
  const addon = require(addonPath);
  assert.strictEqual(addon.hello(), 'hello quorvex napi addon world!');
  assert.strictEqual(addon.hello(1, 'two', { three: 3 }), 'hello quorvex napi addon world!');
});

test('a plain require from a fresh node process prints the greeting', () => {
  const out = execFileSync(process.execPath,
    ['-e', `console.log(require(${JSON.stringify(addonPath)}).hello())`],
    { encoding: 'utf8' });
  assert.strictEqual(out, 'hello quorvex napi addon world!\n');
});

// Every name the module exports, in the order it defines them.
const exportOrder = [
  'hello', 'createQVClient', 'createSendMessage', 'createReceiveMessage',
  'QVMessageBody', 'QVTextMessageBody', 'QVLocationMessageBody', 'QVFileMessageBody',
  'QVImageSize', 'QVImageMessageBody', 'QVVoiceMessageBody', 'QVVideoSize',
  'QVVideoMessageBody', 'QVCmdMessageBody', 'QVCustomMessageBody', 'QVMessage',
  'QVCallbackObserverHandle', 'QVCallback', 'QVChatPrivateConfigs', 'QVChatConfigs', 'QVError',
  'QVConnectionListener', 'QVLoginInfo', 'QVMultiDevicesListener', 'QVDeviceInfo',
  'QVConversation', 'QVContactListener', 'QVContactManager', 'QVChatManagerListener',
  'QVChatManager', 'QVStringCursorResult', 'QVCursorResult', 'QVPageResult', 'QVMucSetting',
  'QVMucSharedFile', 'QVGroup', 'QVGroupManagerListener', 'QVGroupManager', 'QVChatroom',
  'QVChatroomManagerListener', 'QVChatroomManager', 'QVClient', 'QVLog',
];
// The names built so far; every one of them must be there.
const built = ['hello', 'createQVClient', 'createSendMessage', 'createReceiveMessage', 'QVMessageBody',
  'QVTextMessageBody', 'QVLocationMessageBody', 'QVFileMessageBody', 'QVImageSize',
  'QVImageMessageBody', 'QVVoiceMessageBody', 'QVVideoSize', 'QVVideoMessageBody',
  'QVCmdMessageBody', 'QVCustomMessageBody', 'QVMessage', 'QVCallbackObserverHandle',
  'QVCallback', 'QVChatPrivateConfigs', 'QVChatConfigs', 'QVError', 'QVConnectionListener',
  'QVLoginInfo', 'QVMultiDevicesListener', 'QVDeviceInfo', 'QVStringCursorResult',
  'QVCursorResult', 'QVPageResult', 'QVMucSetting', 'QVMucSharedFile', 'QVClient', 'QVLog'];

test('the exports hold known names only, in the order the module defines them', () => {
  const keys = Object.keys(require(addonPath));
  const positions = keys.map((key) => exportOrder.indexOf(key));
  assert.ok(positions.every((at) => at >= 0), `unknown exports in ${keys}`);
  assert.deepStrictEqual(positions, [...positions].sort((a, b) => a - b), `order of ${keys}`);
  for (const name of built) assert.ok(keys.includes(name), name);
});

test('the test build adds its hooks after every export of the product', () => {
  const testAddon = require(process.env.QUORVEX_TEST_ADDON);
  assert.deepStrictEqual(Object.keys(testAddon),
    [...Object.keys(require(addonPath)), '__testHooks']);
});

test('every class is usable as soon as the module is loaded', () => {
  const out = execFileSync(process.execPath,
    ['-e', `const { QVError } = require(${JSON.stringify(addonPath)});
            const e = new QVError(2); console.log(e.errorCode, e.description);`],
    { encoding: 'utf8' });
  assert.strictEqual(out, "2 Network isn't avaliable\n");
});
