'use strict';
// "QVConversation" over a logged-in client's conversations, and the conversation methods of
// "QVChatManager": creation and look-up, removal with and without the messages, the read
// marks, counts and single messages, and the five ways to page through stored messages.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInClient } = require('./support/clients');

const addon = loadTestAddon();
const {
  QVChatManager, QVChatManagerListener, QVConversation, QVMessage, QVError, QVTextMessageBody,
  QVCustomMessageBody, createReceiveMessage, __testHooks: hooks,
} = addon;

const servicePromise = useFakeService();
let alice;
let chat;
test.before(async () => {
  alice = await loggedInClient(addon, await servicePromise, 'alice');
  chat = alice.client.getChatManager();
});

const conversationMethods = ['conversationId', 'conversationType', 'removeMessage',
  'insertMessage', 'appendMessage', 'updateMessage', 'clearAllMessages', 'markMessageAsRead',
  'markAllMessagesAsRead', 'unreadMessagesCount', 'messagesCount', 'loadMessage',
  'latestMessage', 'latestMessageFromOthers', 'loadMoreMessages', 'extField', 'setExtField',
  'lastSyncedMsgId'];

// A received text (or custom) message from peer in conversation peer, stamped at time.
function received(peer, id, time, { custom = false, text = id } = {}) {
  const body = custom ? new QVCustomMessageBody('event') : new QVTextMessageBody(text);
  const message = createReceiveMessage(peer, 'alice', body, 0, id);
  message.setTimestamp(time);
  message.setLocalTime(time);
  return message;
}
const ids = (messages) => messages.map((m) => m.msgId());

test('"QVConversation" has its 18 methods in order', () => {
  const names = Object.getOwnPropertyNames(QVConversation.prototype).filter((n) => n !== 'constructor');
  assert.deepStrictEqual(names, conversationMethods);
});

test('a conversation that holds none answers undefined to all 18 methods', () => {
  const message = received('bob', 'x1', 1);
  // Arguments each method would take when the object held a conversation.
  const given = {
    removeMessage: ['x1'], insertMessage: [message], appendMessage: [message],
    updateMessage: [message], markMessageAsRead: ['x1', true], markAllMessagesAsRead: [true],
    loadMessage: ['x1'], loadMoreMessages: [1, 0, 2], setExtField: ['ext'],
  };
  for (const empty of [new QVConversation(), chat.conversationWithType('nobody', 0, false)]) {
    assert.ok(empty instanceof QVConversation);
    for (const name of conversationMethods) {
      assert.strictEqual(empty[name](...(given[name] || [])), undefined, name);
    }
  }
});

test('"conversationWithType" creates by default; two calls share one conversation', () => {
  const first = chat.conversationWithType('Carol', 0);
  assert.strictEqual(first.conversationId(), 'carol');
  assert.strictEqual(first.conversationType(), 0);
  assert.ok(first.insertMessage(received('carol', 'c1', 1000)));
  const second = chat.conversationWithType('carol', 0, 'not a boolean');
  assert.notStrictEqual(first, second);
  assert.strictEqual(second.messagesCount(), 1);
  assert.strictEqual(chat.conversationWithType('carol', 0, false).messagesCount(), 1);
  assert.strictEqual(chat.conversationWithType('carol'), undefined);
  assert.strictEqual(chat.conversationWithType(5, 0), undefined);
});

test('"getConversations" and "loadAllConversationsFromDB" list new objects', async () => {
  chat.getConversations();
  chat.conversationWithType('dave', 0).insertMessage(received('dave', 'd1', 1000));
  const listed = chat.getConversations();
  assert.ok(listed.every((c) => c instanceof QVConversation));
  assert.ok(listed.map((c) => c.conversationId()).includes('dave'));
  await waitFor(() => chat.loadAllConversationsFromDB().some((c) => c.conversationId() === 'dave'),
    'dave stored');
});

test('single messages: insert, load, latest, mark as read, update and remove', async () => {
  const conversation = chat.conversationWithType('erin', 0);
  const empty = conversation.latestMessage();
  assert.ok(empty instanceof QVMessage);
  assert.strictEqual(empty.msgId(), undefined);
  assert.strictEqual(conversation.latestMessageFromOthers().msgId(), undefined);
  const first = received('erin', 'e1', 1000);
  assert.strictEqual(conversation.insertMessage(first), true);
  assert.strictEqual(conversation.appendMessage(received('erin', 'e2', 2000)), true);
  assert.strictEqual(conversation.messagesCount(), 2);
  assert.strictEqual(conversation.unreadMessagesCount(), 2);
  assert.strictEqual(conversation.latestMessage().msgId(), 'e2');
  // Read from the store, which the queued writes reach a little later.
  await waitFor(() => conversation.latestMessageFromOthers().msgId() === 'e2', 'the stored latest');
  // A read mark that is not a boolean is the default, true.
  assert.strictEqual(conversation.markMessageAsRead('e1', 'x'), true);
  assert.strictEqual(conversation.unreadMessagesCount(), 1);
  assert.strictEqual(conversation.markAllMessagesAsRead(), true);
  assert.strictEqual(conversation.unreadMessagesCount(), 0);
  assert.strictEqual(conversation.markMessageAsRead(), undefined);
  await waitFor(() => conversation.loadMessage('e1').msgId() === 'e1', 'e1 stored');
  first.setAttribute('k', 'v');
  assert.strictEqual(conversation.updateMessage(first), true);
  assert.strictEqual(conversation.loadMessage('e1').getAttribute('k'), 'v');
  assert.strictEqual(conversation.loadMessage('none').msgId(), undefined);
  assert.strictEqual(conversation.removeMessage(5), undefined);
  assert.strictEqual(conversation.removeMessage('e2'), true);
  assert.strictEqual(conversation.removeMessage(first), true);
  assert.strictEqual(conversation.messagesCount(), 0);
});

test('a message argument that is another object or holds none is refused', () => {
  const conversation = chat.conversationWithType('frank', 0);
  assert.throws(() => conversation.insertMessage(new QVError()), TypeError);
  for (const method of ['insertMessage', 'appendMessage', 'updateMessage']) {
    assert.throws(() => conversation[method](new QVMessage()), TypeError, method);
  }
  assert.throws(() => conversation.removeMessage(new QVMessage()), TypeError);
  assert.throws(() => conversation.removeMessage({}), TypeError);
  assert.strictEqual(conversation.messagesCount(), 0);
});

test('the extension text and the last synchronised id', () => {
  const conversation = chat.conversationWithType('gina', 0);
  assert.strictEqual(conversation.extField(), '');
  assert.strictEqual(conversation.setExtField('{"pin":1}'), true);
  assert.strictEqual(conversation.setExtField(7), undefined);
  assert.strictEqual(chat.conversationWithType('gina', 0).extField(), '{"pin":1}');
  assert.strictEqual(conversation.lastSyncedMsgId(), '');
  assert.strictEqual(conversation.clearAllMessages(), true);
});

test('"removeConversation": with the messages, (id, false) keeps them, (id, "x") as (id)', () => {
  const stamp = 2 ** 40;
  for (const [peer, args, kept] of [['hank', [], false], ['ivy', [false], true], ['jack', ['x'], false]]) {
    const message = received(peer, `${peer}-1`, stamp);
    assert.strictEqual(chat.insertMessages([message]), true);
    chat.conversationWithType(peer, 0);
    assert.strictEqual(chat.removeConversation(peer, ...args), undefined);
    assert.strictEqual(chat.conversationWithType(peer, 0, false).conversationId(), undefined, peer);
    const found = chat.conversationWithType(peer, 0).loadMoreMessages(1, stamp + 1, 5);
    assert.deepStrictEqual(ids(found), kept ? [`${peer}-1`] : [], peer);
  }
});

test('"removeConversations" refuses an element that is not a conversation holding one', () => {
  const kept = chat.conversationWithType('kate', 0);
  assert.throws(() => chat.removeConversations([kept, new QVConversation()]), TypeError);
  assert.throws(() => chat.removeConversations([kept, 5]), TypeError);
  assert.throws(() => chat.removeConversations([kept, new QVError()]), TypeError);
  assert.strictEqual(chat.conversationWithType('kate', 0, false).conversationId(), 'kate');
  assert.strictEqual(chat.removeConversations(kept), undefined);
  chat.removeConversations([kept]);
  assert.strictEqual(chat.conversationWithType('kate', 0, false).conversationId(), undefined);
});

test('"insertMessages": the core\'s boolean; an element holding none is refused', () => {
  assert.strictEqual(chat.insertMessages([]), true);
  assert.strictEqual(chat.insertMessages('x'), undefined);
  const message = received('lena', 'l1', 1000);
  assert.throws(() => chat.insertMessages([message, new QVMessage()]), TypeError);
  assert.throws(() => chat.insertMessages([message, {}]), TypeError);
  const stored = () => ids(chat.conversationWithType('lena', 0).loadMoreMessages(1, 2000, 5));
  assert.deepStrictEqual(stored(), []);
  assert.strictEqual(chat.insertMessages([message]), true);
  assert.deepStrictEqual(stored(), ['l1']);
});

test('"loadMoreMessages": the five modes, their required and optional arguments', () => {
  const base = 2 ** 40;
  const stamp = (k) => base + k * 1000;
  // m0..m5 a second apart; m2 and m4 custom, the others texts, m5 with the word "needle".
  const stored = [0, 1, 2, 3, 4, 5].map((k) => received('mia', `m${k}`, stamp(k),
    { custom: k === 2 || k === 4, text: k === 5 ? 'a needle here' : `text ${k}` }));
  assert.strictEqual(chat.insertMessages(stored), true);
  const conversation = chat.conversationWithType('mia', 0);
  const cases = [
    ['the mode alone', [1], undefined],
    ['mode 0 with a number id', [0, 5, 2], []],
    ['mode 7', [7, 'm1', 2], []],
    ['mode -1', [-1, 'm1', 2], []],
    ['mode 0 without its count', [0, 'm1'], []],
    ['mode 1: the two before, in order', [1, base + 3500, 2], ['m2', 'm3']],
    ['mode 1: a direction of the wrong kind is up', [1, base + 3500, 2, 'down'], ['m2', 'm3']],
    ['mode 1: down', [1, base + 3500, 2, 1], ['m4', 'm5']],
    ['mode 0: the two after', [0, 'm1', 2, 1], ['m2', 'm3']],
    ['mode 0: the two before by default', [0, 'm3', 2], ['m1', 'm2']],
    ['mode 4: the window', [4, stamp(1), stamp(4), 10], ['m2', 'm3']],
    ['mode 4 without its maximum', [4, stamp(1), stamp(4)], []],
    ['mode 2: the newest of the type from now', [2, 7], ['m4']],
    ['mode 2: before a time, two', [2, 0, stamp(5), 2], ['m1', 'm3']],
    ['mode 2: a sender of the wrong kind is any', [2, 7, -1, 5, 9], ['m2', 'm4']],
    ['mode 2: another sender', [2, 0, -1, 5, 'zed'], []],
    ['mode 2 with a string type', [2, '7'], []],
    ['mode 3: the words', [3, 'needle'], ['m5']],
    ['mode 3: a number for the words', [3, 5], []],
  ];
  for (const [what, args, expected] of cases) {
    const page = conversation.loadMoreMessages(...args);
    if (expected === undefined) {
      assert.strictEqual(page, undefined, what);
      continue;
    }
    assert.ok(Array.isArray(page), what);
    assert.ok(page.every((m) => m instanceof QVMessage), what);
    assert.deepStrictEqual(ids(page), expected, what);
  }
});

test('the searches across every conversation test their five arguments', () => {
  assert.strictEqual(chat.loadMoreMessageByKeywords(1, 'words', 10, ''), undefined);
  assert.strictEqual(chat.loadMoreMessageByType('1', 0, 10, '', 0), undefined);
  assert.strictEqual(chat.loadMoreMessageByType(1, 0, 10, 5, 0), undefined);
  assert.ok(Array.isArray(chat.loadMoreMessageByType(1, 0, 10, '', 0)));
  assert.ok(Array.isArray(chat.loadMoreMessageByKeywords(1, 'words', 10, '', 1)));
});

test('the encryption provider is out of reach; an unbound manager answers undefined', () => {
  assert.strictEqual(chat.setEncryptProvider({}), undefined);
  assert.strictEqual(chat.getEncryptProvider(), undefined);
  const unbound = new QVChatManager();
  const names = Object.getOwnPropertyNames(QVChatManager.prototype).filter((n) => n !== 'constructor');
  assert.strictEqual(names.length, 23);
  const message = received('bob', 'u1', 1);
  for (const name of names) {
    assert.strictEqual(unbound[name](message, new QVError(), 0, 'x', 0), undefined, name);
  }
  assert.strictEqual(unbound.getEncryptProvider(), undefined);
});

test('two "getChatManager" calls give two objects over one manager', () => {
  const other = alice.client.getChatManager();
  assert.notStrictEqual(other, chat);
  chat.conversationWithType('pia', 0).setExtField('seen');
  assert.strictEqual(other.conversationWithType('pia', 0, false).extField(), 'seen');
});

test('the conversation-list event gives new "QVConversation" objects over the client\'s own', async () => {
  const mine = [chat.conversationWithType('quinn', 0), chat.conversationWithType('ruth', 0)];
  const lists = [];
  const listener = new QVChatManagerListener();
  listener.onUpdateConversationList = (conversations) => lists.push(conversations);
  hooks.fireChatEvent(listener, 7, { conversations: mine });
  await waitFor(() => lists.length === 1, 'the event');
  const [delivered] = lists;
  assert.ok(delivered.every((c) => c instanceof QVConversation));
  assert.deepStrictEqual(delivered.map((c) => c.conversationId()), ['quinn', 'ruth']);
  assert.notStrictEqual(delivered[0], mine[0]);
  delivered[0].setExtField('through the event');
  assert.strictEqual(mine[0].extField(), 'through the event');
});
