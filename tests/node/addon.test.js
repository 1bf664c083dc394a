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
test('the exports are the four functions and the 39 classes, in the order the module defines them', () => {
  assert.deepStrictEqual(Object.keys(require(addonPath)), exportOrder);
});

test('the module functions: a client needs a configuration; messages to send and received', () => {
  const addon = require(addonPath);
  assert.throws(() => addon.createQVClient(), { message: 'Invalid params numbers.' });
  const sent = addon.createSendMessage('alice', 'bob', new addon.QVTextMessageBody('hi'));
  assert.ok(sent instanceof addon.QVMessage);
  assert.strictEqual(sent.chatType(), 0);
  const received = addon.createReceiveMessage('alice', 'bob', new addon.QVTextMessageBody('hi'), 0, 'm-1');
  assert.ok(received instanceof addon.QVMessage);
  assert.strictEqual(received.msgId(), 'm-1');
});

// A worker whose load finds the module already loaded by another gets its classes through the
// module's exported entry; several at once make that the common case.
test('four worker threads loading the module at once each get working classes', () => {
  const out = execFileSync(process.execPath, ['-e', `
    const { Worker } = require('node:worker_threads');
    const source = \`
      const { parentPort } = require('node:worker_threads');
      const addon = require(\${JSON.stringify(${JSON.stringify(addonPath)})});
      const error = new addon.QVError(2);
      const message = addon.createSendMessage('a', 'b', new addon.QVTextMessageBody('t'));
      parentPort.postMessage([Object.keys(addon).length, error.errorCode, message.from()]);
    \`;
    const runs = [0, 1, 2, 3].map(() => new Promise((resolve, reject) => {
      const worker = new Worker(source, { eval: true });
      worker.once('message', resolve);
      worker.once('error', reject);
    }));
    Promise.all(runs).then((answers) => console.log(JSON.stringify(answers)));
  `], { encoding: 'utf8', timeout: 60000 });
  assert.deepStrictEqual(JSON.parse(out), Array(4).fill([43, 2, 'a']));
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
