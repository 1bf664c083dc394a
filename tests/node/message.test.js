'use strict';
// "QVMessage", "createSendMessage" and "createReceiveMessage": the two constructor forms,
// the field accessors, bodies by kind, typed attributes and the operation callback.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, collectUntil } = require('./support/testAddon');

const addon = loadTestAddon();
const {
  QVMessage, QVMessageBody, QVTextMessageBody, QVLocationMessageBody, QVFileMessageBody,
  QVImageMessageBody, QVVoiceMessageBody, QVVideoMessageBody, QVCmdMessageBody,
  QVCustomMessageBody, QVCallback, QVCallbackObserverHandle, QVError, QVImageSize,
  createSendMessage, createReceiveMessage, __testHooks: hooks,
} = addon;

const text = () => new QVTextMessageBody('hi');
const newCallback = () => new QVCallback(new QVCallbackObserverHandle());

const methods = [
  'msgId', 'setMsgId', 'from', 'setFrom', 'to', 'setTo', 'conversationId', 'setConversationId',
  'status', 'setStatus', 'chatType', 'setChatType', 'msgDirection', 'setMsgDirection', 'isRead',
  'setIsRead', 'isListened', 'setIsListened', 'isReadAcked', 'setIsReadAcked', 'isDeliverAcked',
  'setIsDeliverAcked', 'timestamp', 'setTimestamp', 'localTime', 'setLocalTime', 'bodies',
  'clearBodies', 'addBody', 'setAttribute', 'getAttribute', 'setJsonAttribute',
  'getJsonAttribute', 'removeAttribute', 'clearAttributes', 'ext', 'callback', 'setCallback',
  'setProgress', 'getProgress',
];

test('"QVMessage" has its 40 methods in order', () => {
  const names = Object.getOwnPropertyNames(QVMessage.prototype).filter((n) => n !== 'constructor');
  assert.deepStrictEqual(names, methods);
  assert.strictEqual(names.length, 40);
});

// [what, make, expected field values]
const forms = [
  ['(from, to, body)', () => new QVMessage('alice', 'bob', text()),
    { chatType: 0, msgDirection: 0, status: 0, conversationId: 'bob', isRead: true }],
  ['(from, to, body, 2)', () => new QVMessage('alice', 'room7', text(), 2),
    { chatType: 2, msgDirection: 0, conversationId: 'room7' }],
  ['a string 4th argument', () => new QVMessage('alice', 'bob', text(), 'm-1'),
    { chatType: 0, msgDirection: 0, status: 0 }],
  ['selector 1, empty id', () => new QVMessage(1, 'alice', 'group9', text(), 1, ''),
    { chatType: 1, msgDirection: 1, status: 2, conversationId: 'alice', isRead: false }],
  ['selector 1, given id', () => new QVMessage(1, 'alice', 'bob', text(), 0, 'm-7'),
    { msgId: 'm-7', msgDirection: 1, conversationId: 'alice' }],
  ['selector 0 ignores the id', () => new QVMessage(0, 'alice', 'bob', text(), 0, 'm-7'),
    { msgDirection: 0, status: 0, conversationId: 'bob' }],
  ['createSendMessage with three arguments', () => createSendMessage('alice', 'bob', text()),
    { chatType: 0, msgDirection: 0, conversationId: 'bob' }],
  ['createSendMessage with a chat type', () => createSendMessage('alice', 'g', text(), 1, 'x'),
    { chatType: 1, msgDirection: 0 }],
  ['createReceiveMessage with five arguments',
    () => createReceiveMessage('alice', 'bob', text(), 2, 'm-9'),
    { msgId: 'm-9', chatType: 2, msgDirection: 1, status: 2, conversationId: 'alice' }],
  ['createReceiveMessage without an id', () => createReceiveMessage('alice', 'bob', text()),
    { chatType: 0, msgDirection: 1, conversationId: 'alice' }],
];

test('constructor forms: what each makes', () => {
  for (const [what, make, expected] of forms) {
    const message = make();
    assert.ok(message instanceof QVMessage, what);
    for (const [getter, value] of Object.entries(expected)) {
      assert.strictEqual(message[getter](), value, `${what}: ${getter}`);
    }
    assert.deepStrictEqual([message.from(), message.bodies().length], ['alice', 1], what);
    assert.match(message.msgId(), /^\S+$/, what);
  }
  assert.notStrictEqual(new QVMessage(0, 'alice', 'bob', text(), 0, 'm-7').msgId(), 'm-7');
  const a = new QVMessage(1, 'alice', 'bob', text(), 0, '').msgId();
  const b = new QVMessage(1, 'alice', 'bob', text(), 0, '').msgId();
  assert.notStrictEqual(a, b, 'each empty id is replaced by a new one');
});

const emptyMakers = [
  ['no arguments', () => new QVMessage()],
  ['a number as sender', () => new QVMessage(1, 'bob', text())],
  ['no body', () => new QVMessage('alice', 'bob')],
  ['a string selector', () => new QVMessage('0', 'alice', 'bob', text())],
  ['createReceiveMessage with one argument', () => createReceiveMessage('alice')],
  ['createSendMessage without arguments', () => createSendMessage()],
];

test('an empty message: getters answer undefined, setters change nothing', () => {
  for (const [what, make] of emptyMakers) {
    const message = make();
    for (const name of methods) {
      const argument = name.startsWith('set') ? (name === 'setCallback' ? newCallback() : 'x') : undefined;
      const args = name === 'setAttribute' || name === 'setJsonAttribute' ? ['k', 'v'] : [argument];
      assert.strictEqual(message[name](...args), undefined, `${what}: ${name}`);
    }
    message.addBody(text());
    assert.strictEqual(message.bodies(), undefined, what);
  }
});

test('a body or callback of another class throws a TypeError and changes nothing', () => {
  assert.throws(() => new QVMessage('alice', 'bob', new QVError(1)),
    { name: 'TypeError', message: 'Expected a QVMessageBody object' });
  assert.throws(() => createSendMessage('alice', 'bob', {}), TypeError);
  assert.throws(() => createReceiveMessage('alice', 'bob', new QVImageSize(1, 2)), TypeError);

  const message = new QVMessage('alice', 'bob', text());
  const cb = newCallback();
  message.setCallback(cb);
  for (const foreign of [new QVError(1), {}, Object.create(QVTextMessageBody.prototype), newCallback()]) {
    assert.throws(() => message.addBody(foreign), TypeError);
  }
  assert.strictEqual(message.bodies().length, 1);
  for (const foreign of [new QVMessage('a', 'b', text()), text(), {}]) {
    assert.throws(() => message.setCallback(foreign), { name: 'TypeError', message: /QVCallback/ });
  }
  message.setCallback('not an object');
  assert.strictEqual(message.callback(), cb);
});

test('a message with all eight kinds gives eight wrappers of the right classes, over its bodies', () => {
  const location = new QVLocationMessageBody(1, 2, 'old');
  const message = new QVMessage('alice', 'bob', text());
  const others = [new QVImageMessageBody(), new QVVideoMessageBody(), location,
    new QVVoiceMessageBody('', 3), new QVFileMessageBody('a.txt'), new QVCmdMessageBody('act'),
    new QVCustomMessageBody('ev')];
  for (const body of others) assert.strictEqual(message.addBody(body), undefined);
  const bodies = message.bodies();
  assert.deepStrictEqual(bodies.map((b) => b.constructor),
    [QVTextMessageBody, QVImageMessageBody, QVVideoMessageBody, QVLocationMessageBody,
      QVVoiceMessageBody, QVFileMessageBody, QVCmdMessageBody, QVCustomMessageBody]);
  assert.deepStrictEqual(bodies.map((b) => b.type()), [0, 1, 2, 3, 4, 5, 6, 7]);
  assert.notStrictEqual(message.bodies()[3], bodies[3], 'every call makes new wrappers');

  bodies[3].setAddress('new');
  assert.strictEqual(message.bodies()[3].address(), 'new');
  assert.strictEqual(location.address(), 'new', 'the body is shared, not copied');
  location.setLatitude(9);
  assert.strictEqual(message.bodies()[3].latitude(), 9);

  message.clearBodies();
  assert.deepStrictEqual(message.bodies(), []);
});

test('a body whose record disagrees with its kind comes back empty; an unknown kind leaves a hole', () => {
  const message = new QVMessage('alice', 'bob', new QVMessageBody());
  hooks.addFileBodyOfKind(message, 2);  // a file record that says it is a video
  hooks.addFileBodyOfKind(message, 9);
  hooks.addFileBodyOfKind(message, 5);
  const bodies = message.bodies();
  assert.strictEqual(bodies.length, 3);
  assert.ok(bodies[0] instanceof QVVideoMessageBody);
  assert.strictEqual(bodies[0].type(), undefined);
  assert.strictEqual(bodies[0].size(), undefined);
  bodies[0].setSize(new (addon.QVVideoSize)(1, 1));
  assert.ok(!(1 in bodies), 'kind 9 has no class');
  assert.strictEqual(bodies[2].type(), 5);
});

test('attributes: typed by the script value, read back as their stored text', () => {
  const message = new QVMessage('alice', 'bob', text());
  message.setAttribute('pi', 3.14159265);
  message.setAttribute('flag', true);
  message.setAttribute('off', false);
  message.setAttribute('name', 'Zoë');
  message.setJsonAttribute('json', '{not parsed');
  message.setAttribute('ignored', {});
  message.setAttribute('alsoIgnored');
  message.setJsonAttribute('notText', 5);
  hooks.setIntegerAttribute(message, 'count', 42);

  const reads = [
    ['pi', '3.14159'], ['flag', '1'], ['off', '0'], ['name', 'Zoë'], ['json', '{not parsed'],
    ['count', '42'], ['absent', undefined], ['ignored', undefined], ['notText', undefined],
  ];
  for (const [key, value] of reads) {
    assert.strictEqual(message.getAttribute(key), value, `getAttribute ${key}`);
    assert.strictEqual(message.getJsonAttribute(key), value, `getJsonAttribute ${key}`);
  }
  assert.strictEqual(message.getAttribute(7), undefined);

  const ext = message.ext();
  assert.deepStrictEqual(ext, [
    { attr: 'count' },
    { value: true, attr: 'flag' },
    { value: '{not parsed', attr: 'json' },
    { value: 'Zoë', attr: 'name' },
    { value: false, attr: 'off' },
    { value: 3.14159, attr: 'pi' },
  ]);
  assert.deepStrictEqual(ext.map((e) => Object.keys(e)),
    [['attr'], ['value', 'attr'], ['value', 'attr'], ['value', 'attr'], ['value', 'attr'],
      ['value', 'attr']]);
});

test('attributes: overwritten with a new type, removed and cleared', () => {
  const message = new QVMessage('alice', 'bob', text());
  message.setAttribute('k', true);
  message.setAttribute('k', 'now text');
  message.setAttribute('other', 1);
  assert.deepStrictEqual(message.ext()[0], { value: 'now text', attr: 'k' });
  message.removeAttribute('k');
  message.removeAttribute('absent');
  assert.deepStrictEqual(message.ext(), [{ value: 1, attr: 'other' }]);
  message.clearAttributes();
  assert.deepStrictEqual(message.ext(), []);
});

test('fields: texts, flags, enumerations, times and progress as the core keeps them', () => {
  const message = new QVMessage('alice', 'bob', text());
  const rows = [
    ['setMsgId', 'msgId', 'm-1', 'm-1'],
    ['setFrom', 'from', 'carol', 'carol'],
    ['setTo', 'to', 'dave', 'dave'],
    ['setConversationId', 'conversationId', 'conv', 'conv'],
    ['setStatus', 'status', 7, 7],
    ['setStatus', 'status', -1, 4294967295],
    ['setChatType', 'chatType', 2.9, 2],
    ['setMsgDirection', 'msgDirection', 1, 1],
    ['setIsRead', 'isRead', false, false],
    ['setIsListened', 'isListened', true, true],
    ['setIsReadAcked', 'isReadAcked', true, true],
    ['setIsDeliverAcked', 'isDeliverAcked', true, true],
    ['setTimestamp', 'timestamp', 1700000000123, 1700000000123],
    ['setTimestamp', 'timestamp', 2 ** 40 + 0.75, 2 ** 40],
    ['setLocalTime', 'localTime', -5, -5],
    ['setProgress', 'getProgress', 0.1, 0.10000000149011612],
    ['setProgress', 'getProgress', 100, 100],
  ];
  for (const [setter, getter, value, expected] of rows) {
    assert.strictEqual(message[setter](value), undefined);
    assert.strictEqual(message[getter](), expected, `${setter}(${value})`);
  }
  const wrongKinds = [['setMsgId', 5], ['setStatus', '2'], ['setIsRead', 1],
    ['setTimestamp', '1'], ['setProgress', null]];
  for (const [setter, wrong] of wrongKinds) {
    const getter = rows.find((row) => row[0] === setter)[1];
    const kept = message[getter]();
    message[setter](wrong);
    message[setter]();
    assert.strictEqual(message[getter](), kept, setter);
  }
});

test('a timestamp beyond 2**53 comes back as the nearest double', () => {
  const message = new QVMessage('alice', 'bob', text());
  hooks.setTimestampExactly(message, 2n ** 53n + 1n);
  assert.strictEqual(message.timestamp(), 2 ** 53);
  message.setTimestamp(2 ** 53 + 1);
  assert.strictEqual(message.timestamp(), 9007199254740992);
});

test('callback: the very script object, or undefined for none and for a core callback', () => {
  const message = new QVMessage('alice', 'bob', text());
  assert.strictEqual(message.callback(), undefined);
  const first = newCallback();
  const second = newCallback();
  message.setCallback(first);
  assert.strictEqual(message.callback(), first);
  message.setCallback(second);
  assert.strictEqual(message.callback(), second);
  hooks.setPlainCallback(message);
  assert.strictEqual(message.callback(), undefined);
});

test('one callback on two messages: one native part, freed once after all have let go', async () => {
  const liveParts = () => hooks.liveCount('QVCallback');
  const liveMessages = () => hooks.liveCount('QVMessage');
  await collectUntil(() => liveParts() === 0 && liveMessages() === 0, 'earlier tests\' objects');
  let first = new QVMessage('alice', 'bob', text());
  let second = new QVMessage('alice', 'carol', text());
  let cb = newCallback();
  const weak = new WeakRef(cb);
  first.setCallback(cb);
  second.setCallback(cb);
  assert.strictEqual(first.callback(), cb);
  assert.strictEqual(second.callback(), cb);
  assert.strictEqual(liveParts(), 1);

  cb = null;
  first = null;
  await collectUntil(() => liveMessages() === 1, 'the first message');
  assert.strictEqual(liveParts(), 1, 'the second message still holds it');
  assert.ok(weak.deref() !== undefined, 'the script object lives while a message holds it');
  assert.strictEqual(second.callback(), weak.deref());

  second = null;
  await collectUntil(() => liveMessages() === 0, 'the second message');
  await collectUntil(() => liveParts() === 0, 'the callback once both messages are gone');
  await collectUntil(() => weak.deref() === undefined, 'the script callback');
  assert.strictEqual(liveParts(), 0);
});
