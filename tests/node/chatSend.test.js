'use strict';
// Sending through "QVChatManager" from a logged-in client: the call returns at once and the
// outcome reaches the message's "QVCallback" later, or the chat listeners when the message
// has none; refused messages, refused arguments, and listeners kept alive while registered.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor, collectUntil } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInClient } = require('./support/clients');

const addon = loadTestAddon();
const {
  QVCallback, QVCallbackObserverHandle, QVChatManagerListener, QVError, QVMessage,
  QVTextMessageBody, createSendMessage, __testHooks: hooks,
} = addon;

const servicePromise = useFakeService();
let service;
let alice;
let chat;
test.before(async () => {
  service = await servicePromise;
  alice = await loggedInClient(addon, service, 'alice');
  chat = alice.client.getChatManager();
});

const text = (from, words) => createSendMessage(from, 'bob', new QVTextMessageBody(words));

// The message with a callback that records what reaches it, in order.
function withCallback(message, events) {
  const callback = new QVCallback(new QVCallbackObserverHandle());
  callback.onSuccess = () => events.push(['success']);
  callback.onFail = (error) => events.push(['fail', error.errorCode, error.description]);
  message.setCallback(callback);
  return message;
}

// The texts of the chat messages alice's connection has sent so far.
async function sentTexts() {
  const frames = await service.frames();
  return frames.filter((f) => f.user === 'alice' && f.meta && f.meta.ns === 'CHAT')
    .map((f) => f.meta.contents.map((c) => c.text).join(''));
}

test('"sendMessage" returns at once; success reaches the callback later, status 2', async () => {
  const events = [];
  const message = withCallback(text('alice', 'hello bob'), events);
  assert.strictEqual(chat.sendMessage(message), undefined);
  events.push(['returned']);
  await waitFor(() => events.length === 2, 'the outcome');
  assert.deepStrictEqual(events, [['returned'], ['success']]);
  assert.strictEqual(message.status(), 2);
  assert.ok((await sentTexts()).includes('hello bob'));
});

test('a message from another sender fails with 500 "Message is invalid"', async () => {
  const events = [];
  chat.sendMessage(withCallback(text('mallory', 'forged'), events));
  await waitFor(() => events.length === 1, 'the failure');
  assert.deepStrictEqual(events, [['fail', 500, 'Message is invalid']]);
});

test('an empty "QVMessage" or a "QVError" sends nothing and throws a TypeError', async () => {
  const before = (await sentTexts()).length;
  for (const method of ['sendMessage', 'resendMessage', 'sendReadAckForMessage',
    'downloadMessageThumbnail', 'downloadMessageAttachments']) {
    assert.throws(() => chat[method](new QVMessage()), { name: 'TypeError', message: /QVMessage/ },
      method);
  }
  assert.throws(() => chat.sendMessage(new QVError()), TypeError);
  assert.strictEqual(chat.sendMessage(), undefined);
  // A message sent after them is the next one the server sees.
  const events = [];
  chat.sendMessage(withCallback(text('alice', 'after the refusals'), events));
  await waitFor(() => events.length === 1, 'the marker');
  const texts = await sentTexts();
  assert.deepStrictEqual(texts.slice(before), ['after the refusals']);
});

test('after logout a send fails with 201 "User is not login"', async () => {
  const dora = await loggedInClient(addon, service, 'dora');
  const doraChat = dora.client.getChatManager();
  dora.client.logout();
  const events = [];
  doraChat.sendMessage(withCallback(createSendMessage('dora', 'bob', new QVTextMessageBody('late')),
    events));
  await waitFor(() => events.length === 1, 'the failure');
  assert.deepStrictEqual(events, [['fail', 201, 'User is not login']]);
});

test('a message without a callback reports to the listeners: the message, then the error', async () => {
  const events = [];
  const listener = new QVChatManagerListener();
  listener.onMessageStatusChanged = (message, error) => events.push([message, error]);
  chat.addListener(listener);
  const message = text('alice', 'no callback');
  chat.sendMessage(message);
  await waitFor(() => events.some(([m]) => m.msgId() === message.msgId()), 'the status event');
  const [reported, error] = events.find(([m]) => m.msgId() === message.msgId());
  assert.ok(reported instanceof QVMessage);
  assert.notStrictEqual(reported, message);
  assert.ok(error instanceof QVError);
  assert.strictEqual(error.errorCode, 0);
  chat.removeListener(listener);
});

test('a listener dropped by script still hears; removed through another wrapper it goes', async () => {
  const live = () => hooks.liveCount('QVChatManagerListener');
  const heard = [];
  let weak;
  (() => {
    const listener = new QVChatManagerListener();
    listener.onMessageStatusChanged = (message) => heard.push(message.bodies()[0].text());
    chat.addListener(listener);
    chat.addListener(listener);
    weak = new WeakRef(listener);
  })();
  await collectUntil(() => true, 'a collection');
  for (let i = 0; i < 3; i++) global.gc();
  assert.ok(weak.deref(), 'held while registered');
  const registered = live();
  chat.sendMessage(text('alice', 'first'));
  await waitFor(() => heard.includes('first'), 'the first event');
  assert.deepStrictEqual(heard, ['first']);

  alice.client.getChatManager().removeListener(weak.deref());
  chat.sendMessage(text('alice', 'second'));
  const events = [];
  chat.sendMessage(withCallback(text('alice', 'marker'), events));
  await waitFor(() => events.length === 1, 'the marker');
  await waitFor(() => hooks.pendingRecords() === 0, 'every record delivered');
  assert.deepStrictEqual(heard, ['first']);
  await collectUntil(() => weak.deref() === undefined && live() < registered, 'the removed listener');
});

test('"clearListeners" through any wrapper lets every listener go', async () => {
  const live = () => hooks.liveCount('QVChatManagerListener');
  const start = live();
  (() => {
    for (let i = 0; i < 3; i++) chat.addListener(new QVChatManagerListener());
  })();
  for (let i = 0; i < 3; i++) global.gc();
  await new Promise((resolve) => setImmediate(resolve));
  assert.strictEqual(live(), start + 3);
  alice.client.getChatManager().clearListeners();
  await collectUntil(() => live() <= start, 'the cleared listeners');
});

test('listener arguments of another class throw; other kinds are ignored', () => {
  assert.throws(() => chat.addListener(new QVError()), TypeError);
  assert.throws(() => chat.removeListener({}), TypeError);
  assert.strictEqual(chat.addListener(5), undefined);
  assert.strictEqual(chat.addListener(), undefined);
});

test('a chat manager keeps its client alive; the client goes with the last of them', async () => {
  const { makeClient } = require('./support/clients');
  await service.addUser('erik', 'pw');
  let weakClient;
  let erikChat = (() => {
    const { client } = makeClient(addon, service);
    assert.strictEqual(client.login('erik', 'pw').errorCode, 0);
    weakClient = new WeakRef(client);
    return client.getChatManager();
  })();
  for (let i = 0; i < 3; i++) global.gc();
  await new Promise((resolve) => setImmediate(resolve));
  assert.ok(weakClient.deref(), 'held by its chat manager');
  assert.strictEqual(erikChat.conversationWithType('bob', 0).conversationId(), 'bob');
  const events = [];
  erikChat.sendMessage(withCallback(createSendMessage('erik', 'bob', new QVTextMessageBody('hi')),
    events));
  await waitFor(() => events.length === 1, 'the outcome');
  assert.deepStrictEqual(events, [['success']]);
  erikChat = null;
  await collectUntil(() => weakClient.deref() === undefined, 'the client');
});
