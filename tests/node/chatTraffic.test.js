'use strict';
// Two clients, alice and bob, logged in to the fake service: a message sent by one reaches the
// other's chat listener; recalls accepted and refused by the server.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInClient } = require('./support/clients');

const addon = loadTestAddon();
const {
  QVCallback, QVCallbackObserverHandle, QVChatManagerListener, QVError, QVMessage,
  QVTextMessageBody, createSendMessage,
} = addon;

const servicePromise = useFakeService();
let service;
let aliceChat;
let bobChat;
const bobHeard = { received: [], recalled: [] };
test.before(async () => {
  service = await servicePromise;
  aliceChat = (await loggedInClient(addon, service, 'alice')).client.getChatManager();
  bobChat = (await loggedInClient(addon, service, 'bob')).client.getChatManager();
  const listener = new QVChatManagerListener();
  listener.onReceiveMessages = (messages) => bobHeard.received.push(...messages);
  listener.onReceiveRecallMessages = (messages) => bobHeard.recalled.push(...messages);
  bobChat.addListener(listener);
});

// alice's message to bob, sent; resolves once its callback has heard the outcome.
function send(words) {
  const message = createSendMessage('alice', 'bob', new QVTextMessageBody(words));
  const callback = new QVCallback(new QVCallbackObserverHandle());
  const outcome = new Promise((resolve) => {
    callback.onSuccess = () => resolve(0);
    callback.onFail = (error) => resolve(error.errorCode);
  });
  message.setCallback(callback);
  assert.strictEqual(aliceChat.sendMessage(message), undefined);
  return { message, outcome };
}

test('bob hears alice\'s message; hers then reads status 2', async () => {
  const { message, outcome } = send('hello bob');
  assert.strictEqual(await outcome, 0);
  assert.strictEqual(message.status(), 2);
  await waitFor(() => bobHeard.received.some((m) => m.msgId() === message.msgId()), 'bob hears it');
  const heard = bobHeard.received.filter((m) => m.msgId() === message.msgId());
  assert.strictEqual(heard.length, 1);
  assert.ok(heard[0] instanceof QVMessage);
  assert.strictEqual(heard[0].from(), 'alice');
  assert.strictEqual(heard[0].bodies()[0].text(), 'hello bob');
  assert.strictEqual(bobChat.conversationWithType('alice', 0, false).latestMessage().msgId(),
    message.msgId());
});

test('"recallMessage" accepted: code 0, the message is gone, bob hears the recall', async () => {
  const { message, outcome } = send('take it back');
  assert.strictEqual(await outcome, 0);
  await waitFor(() => bobHeard.received.some((m) => m.msgId() === message.msgId()), 'bob hears it');
  const error = new QVError(7, 'untouched');
  assert.strictEqual(aliceChat.recallMessage(message, error), undefined);
  assert.strictEqual(error.errorCode, 0);
  assert.strictEqual(aliceChat.getMessage(message.msgId()).msgId(), undefined);
  assert.strictEqual(aliceChat.conversationWithType('bob', 0).loadMessage(message.msgId()).msgId(),
    undefined);
  await waitFor(() => bobHeard.recalled.some((m) => m.msgId() === message.msgId()), 'the recall');
});

test('"recallMessage" refused: the service\'s refusal as the error', async () => {
  const { message, outcome } = send('too late');
  assert.strictEqual(await outcome, 0);
  await service.refuse('alice', 1, 'exceed recall time limit');
  const error = new QVError();
  aliceChat.recallMessage(message, error);
  assert.strictEqual(error.errorCode, 504);
  assert.strictEqual(aliceChat.conversationWithType('bob', 0).loadMessage(message.msgId()).msgId(),
    message.msgId());
});

test('"recallMessage" arguments: an empty message or a wrong error is refused unsent', () => {
  const error = new QVError(7, 'untouched');
  assert.throws(() => aliceChat.recallMessage(new QVMessage(), error), TypeError);
  const { message } = send('kept');
  assert.throws(() => aliceChat.recallMessage(message, new QVMessage()), TypeError);
  assert.strictEqual(aliceChat.recallMessage(message, null), undefined);
  assert.strictEqual(aliceChat.recallMessage(message), undefined);
  assert.deepStrictEqual([error.errorCode, error.description], [7, 'untouched']);
});
