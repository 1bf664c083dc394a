'use strict';
// "QVChatManagerListener": the eight events raised from a core thread (the test build's hook)
// reach the functions assigned at delivery, with new objects over the core's own records.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor } = require('./support/testAddon');

const {
  QVChatManagerListener, QVMessage, QVError, QVTextMessageBody, createSendMessage,
  __testHooks: hooks,
} = loadTestAddon();

const accessors = ['onReceiveMessages', 'onReceiveCmdMessages', 'onMessageStatusChanged',
  'onMessageAttachmentsStatusChanged', 'onReceiveHasReadAcks', 'onReceiveHasDeliveredAcks',
  'onReceiveRecallMessages', 'onUpdateConversationList'];
const listKinds = [0, 1, 4, 5, 6];
const messageKinds = [2, 3];

const message = (text) => createSendMessage('alice', 'bob', new QVTextMessageBody(text));

// A listener whose every accessor records (kind, arguments) into calls.
function recordingListener(calls) {
  const listener = new QVChatManagerListener();
  accessors.forEach((name, kind) => {
    listener[name] = (...args) => calls.push({ kind, args });
  });
  return listener;
}

test('the eight accessors are write-only, in order', () => {
  const names = Object.getOwnPropertyNames(QVChatManagerListener.prototype)
    .filter((n) => n !== 'constructor');
  assert.deepStrictEqual(names, accessors);
  const listener = new QVChatManagerListener();
  listener.onReceiveMessages = () => {};
  for (const name of accessors) assert.strictEqual(listener[name], undefined, name);
});

test('each list event gives one array of new "QVMessage" objects, in order', async () => {
  const calls = [];
  const listener = recordingListener(calls);
  const sent = [message('a'), message('b')];
  for (const kind of listKinds) hooks.fireChatEvent(listener, kind, { messages: sent });
  await waitFor(() => calls.length === listKinds.length, 'the list events');
  assert.deepStrictEqual(calls.map((c) => c.kind), listKinds);
  for (const { kind, args } of calls) {
    assert.strictEqual(args.length, 1, `kind ${kind}`);
    assert.ok(Array.isArray(args[0]), `kind ${kind}`);
    assert.ok(args[0].every((m) => m instanceof QVMessage), `kind ${kind}`);
    assert.deepStrictEqual(args[0].map((m) => m.bodies()[0].text()), ['a', 'b'], `kind ${kind}`);
  }
});

test('an empty list still calls the function, with []', async () => {
  const calls = [];
  const listener = recordingListener(calls);
  for (const kind of [...listKinds, 7]) hooks.fireChatEvent(listener, kind, {});
  await waitFor(() => calls.length === listKinds.length + 1, 'the empty events');
  for (const { kind, args } of calls) assert.deepStrictEqual(args, [[]], `kind ${kind}`);
});

test('status and attachment events give the message first, then a "QVError"', async () => {
  const calls = [];
  const listener = recordingListener(calls);
  const sent = message('m');
  hooks.fireChatEvent(listener, 2, { message: sent, error: { code: 0, description: '' } });
  hooks.fireChatEvent(listener, 3, { message: sent, error: { code: 400, description: 'gone' } });
  await waitFor(() => calls.length === 2, 'the two events');
  const [status, attachments] = calls;
  assert.strictEqual(status.kind, 2);
  assert.ok(status.args[0] instanceof QVMessage);
  assert.ok(status.args[1] instanceof QVError);
  assert.strictEqual(status.args[1].errorCode, 0);
  assert.strictEqual(attachments.kind, 3);
  assert.strictEqual(attachments.args[0].msgId(), sent.msgId());
  assert.deepStrictEqual([attachments.args[1].errorCode, attachments.args[1].description],
    [400, 'gone']);
});

test('two events about one message: two objects over one record', async () => {
  const calls = [];
  const listener = recordingListener(calls);
  const sent = message('shared');
  hooks.fireChatEvent(listener, 0, { messages: [sent] });
  hooks.fireChatEvent(listener, 2, { message: sent, error: { code: 0, description: '' } });
  await waitFor(() => calls.length === 2, 'both events');
  const first = calls[0].args[0][0];
  const second = calls[1].args[0];
  assert.notStrictEqual(first, second);
  assert.notStrictEqual(first, sent);
  first.setMsgId('renamed');
  assert.strictEqual(second.msgId(), 'renamed');
  assert.strictEqual(sent.msgId(), 'renamed');
});

test('null or a number assigned keeps the function; an unassigned event calls nothing', async () => {
  const calls = [];
  const listener = new QVChatManagerListener();
  listener.onReceiveMessages = (messages) => calls.push(messages.length);
  listener.onReceiveMessages = null;
  listener.onReceiveMessages = 7;
  hooks.fireChatEvent(listener, 1, { messages: [message('cmd')] });
  hooks.fireChatEvent(listener, 0, { messages: [message('x')] });
  await waitFor(() => calls.length === 1, 'the kept function');
  await waitFor(() => hooks.pendingRecords() === 0, 'every record delivered');
  assert.deepStrictEqual(calls, [1]);
});

test('the function assigned at delivery is the one called', async () => {
  const calls = [];
  const listener = new QVChatManagerListener();
  listener.onReceiveRecallMessages = () => calls.push('old');
  hooks.fireChatEvent(listener, 6, { messages: [] });
  listener.onReceiveRecallMessages = () => calls.push('new');
  await waitFor(() => calls.length === 1, 'the event');
  assert.deepStrictEqual(calls, ['new']);
});
