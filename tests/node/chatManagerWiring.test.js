'use strict';
// Each of the 23 methods of "QVChatManager" called once on alice's client, each row naming
// the frames or REST requests that must reach the service, or the core result where nothing
// does (tests/node/support/wiring.js). bob sends alice a text, erin an image whose thumbnail
// and file the service serves at paths of their own; ivy's message is stored by script.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');
const { runTable, listening, hears, requests: { GET, POST } } = require('./support/wiring');

const addon = loadTestAddon();
const { QVCallback, QVCallbackObserverHandle, QVChatManager, QVChatManagerListener, QVError,
  QVTextMessageBody, createReceiveMessage, createSendMessage } = addon;
const service = useFakeService();

// Later than every message of the test: the searches look back from it.
const kLater = 2 ** 50;

// A message from alice whose outcome the promise gives: 0, or the failure's code.
function outgoing(from, to, text) {
  const message = createSendMessage(from, to, new QVTextMessageBody(text));
  const callback = new QVCallback(new QVCallbackObserverHandle());
  const outcome = new Promise((resolve) => {
    callback.onSuccess = () => resolve(0);
    callback.onFail = (error) => resolve(error.errorCode);
  });
  message.setCallback(callback);
  return { message, outcome };
}

async function context() {
  const fake = await service;
  const alice = await loggedInNewUser(addon, fake, 'alice');
  const subject = alice.client.getChatManager();
  const received = [];
  const inbox = new QVChatManagerListener();
  inbox.onReceiveMessages = (messages) => received.push(...messages);
  subject.addListener(inbox);
  const arrival = async (message) => {
    const { id } = await fake.send(message);
    await waitFor(() => received.some((m) => m.msgId() === id), `message ${id}`);
    return received.find((m) => m.msgId() === id);
  };
  const thumb = await fake.serveFile('/files/thumb.jpg', 'small', 'image/jpeg');
  const full = await fake.serveFile('/files/full.jpg', 'large', 'image/jpeg');
  const c = {
    subject,
    user: alice.user,
    fromBob: await arrival({ from: 'bob', to: alice.user, text: 'hello alice' }),
    image: await arrival({ from: 'erin', to: alice.user, contents: [
      { type: 'IMAGE', remotePath: full.url, thumbnailRemotePath: thumb.url, displayName: 'full.jpg' }] }),
    sent: outgoing(alice.user, 'nina', 'wired send'),
    resent: outgoing(alice.user, 'mia', 'wired resend'),
    stored: createReceiveMessage('ivy', alice.user, new QVTextMessageBody('apple pie'), 0, 'ivy-1'),
    history: [{ id: 31, from: 'hana', to: alice.user, text: 'old news' }],
    get err() { return new QVError(); },
  };
  // The thumbnail comes on its own with the image; the rows ask for it again.
  const thumbnailAsked = async () => (await fake.requests()).some((r) => r.path === '/files/thumb.jpg');
  await waitFor(thumbnailAsked, 'the thumbnail');
  await fake.history({ user: alice.user, conversation: 'hana', messages: c.history });
  subject.getConversations();
  c.heard = listening({
    Class: QVChatManagerListener,
    event: 'onReceiveMessages',
    register: (listener) => subject.addListener(listener),
    provoke: () => fake.send({ from: 'lily', to: alice.user, text: 'are you there' }),
  });
  return c;
}

const chat = (words, to) =>
  ({ meta: { ns: 'CHAT', type: 'CHAT', bodyTo: to, contents: [{ type: 'TEXT', text: words }] } });
const answering = (type, message) => ({ meta: { ns: 'CHAT', type, ackMessageId: message.msgId() } });
const ids = (list) => list.map((item) => (item.msgId ? item.msgId() : item.conversationId()));
const conversation = (c, id) => c.subject.conversationWithType(id, 0, false);
// The id of the conversation's latest message; undefined when it holds none, or there is none.
const latestId = (c, id) => conversation(c, id).latestMessage()?.msgId();
const is = (expected) => (r, c) => assert.deepStrictEqual(r, expected(c));
// A list of conversations holding some ids and not others.
const listing = (present, absent = []) => (r) => {
  const listed = (wanted) => wanted.filter((id) => ids(r).includes(id));
  assert.deepStrictEqual([listed(present), listed(absent)], [present, []], ids(r).join());
};

const rows = [
  // A first send stores the message: the conversation with nina begins.
  { method: 'sendMessage', args: (c) => [c.sent.message], frames: () => [chat('wired send', 'nina')],
    gives: async (r, c) => {
      assert.strictEqual(await c.sent.outcome, 0);
      assert.strictEqual(latestId(c, 'nina'), c.sent.message.msgId());
    } },
  { method: 'sendReadAckForMessage', args: (c) => [c.fromBob],
    frames: (c) => [answering('READ_ACK', c.fromBob)] },
  { method: 'recallMessage', args: (c) => [c.sent.message, c.err],
    frames: (c) => [answering('RECALL', c.sent.message)],
    gives: (r, c, [, error]) => assert.strictEqual(error.errorCode, 0, error.description) },
  // Unlike a first send, a resend stores nothing: no message with mia.
  { method: 'resendMessage', args: (c) => [c.resent.message], frames: () => [chat('wired resend', 'mia')],
    gives: async (r, c) => {
      assert.strictEqual(await c.resent.outcome, 0);
      assert.strictEqual(latestId(c, 'mia'), undefined);
    } },
  { method: 'downloadMessageThumbnail', args: (c) => [c.image], sent: () => [GET('/files/thumb.jpg')] },
  { method: 'downloadMessageAttachments', args: (c) => [c.image], sent: () => [GET('/files/full.jpg')] },
  { method: 'insertMessages', args: (c) => [[c.stored]],
    gives: (r, c) => assert.deepStrictEqual([r, c.subject.getMessage('ivy-1').msgId()], [true, 'ivy-1']) },
  { method: 'getMessage', args: () => ['ivy-1'],
    gives: (r) => assert.strictEqual(r.bodies()[0].text(), 'apple pie') },
  { method: 'loadMoreMessageByKeywords', args: () => [kLater, 'apple', 10, '', 0],
    gives: (r) => assert.deepStrictEqual(ids(r), ['ivy-1']) },
  { method: 'loadMoreMessageByType', args: () => [kLater, 1, 10, '', 0],
    gives: (r, c) => assert.deepStrictEqual(ids(r), [c.image.msgId()]) },
  // The messages move to the new id's conversation.
  { method: 'updateParticipant', args: () => ['ivy', 'ivan'],
    gives: (r, c) => {
      const moved = c.subject.conversationWithType('ivan', 0).loadMoreMessages(3, 'apple');
      assert.deepStrictEqual([r, ids(moved)], [true, ['ivy-1']]);
    } },
  // The conversations are loaded (the context lists them once): a conversation made now is
  // cached, and only its messages would take it into the store.
  { method: 'conversationWithType', args: () => ['june', 0],
    gives: (r, c) => assert.deepStrictEqual([r.conversationId(), conversation(c, 'june').conversationId()],
      ['june', 'june']) },
  { method: 'getConversations', gives: listing(['bob', 'erin', 'june']) },
  { method: 'loadAllConversationsFromDB', gives: listing(['bob', 'erin'], ['june']) },
  { method: 'removeConversation', args: () => ['bob'],
    gives: (r, c) => assert.strictEqual(conversation(c, 'bob').conversationId(), undefined) },
  { method: 'removeConversations', args: (c) => [[conversation(c, 'erin')]],
    gives: (r, c) => assert.strictEqual(conversation(c, 'erin').conversationId(), undefined) },
  { method: 'fetchHistoryMessages', args: (c) => ['hana', 0, c.err, 7, ''],
    frames: () => [{ queue: 'hana', roam: true }],
    gives: (r) => assert.deepStrictEqual(ids(r.result()), ['31']) },
  { method: 'uploadLog', sent: () => [POST('/quorvex/logger/chatfiles')] },
  { method: 'setEncryptProvider', args: () => [{}], gives: is(() => undefined) },
  { method: 'getEncryptProvider', gives: is(() => undefined) },
  { method: 'addListener', args: (c) => [c.heard.listener], gives: hears(true) },
  { method: 'removeListener', args: (c) => [c.heard.listener], gives: hears(false) },
  { method: 'clearListeners', before: (c) => c.subject.addListener(c.heard.listener), gives: hears(false) },
];

test('"QVChatManager": each method reaches its own core call', async (t) => {
  await runTable(t, await service, { Class: QVChatManager, context: await context(), rows });
});
