'use strict';
// "QVStringCursorResult", "QVCursorResult" and "QVPageResult": empty objects, pages filled by
// the core (the test build's hooks stand in for the managers' queries), new arrays of new
// objects over the same records on every "result" call.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');

const {
  QVStringCursorResult, QVCursorResult, QVPageResult, QVMessage, QVTextMessageBody,
  createSendMessage, __testHooks: hooks,
} = loadTestAddon();

const message = (text) => createSendMessage('alice', 'bob', new QVTextMessageBody(text));
const texts = (messages) => messages.map((m) => m.bodies()[0].text());

test('each class has its two methods in order', () => {
  const names = (cls) => Object.getOwnPropertyNames(cls.prototype).filter((n) => n !== 'constructor');
  assert.deepStrictEqual(names(QVStringCursorResult), ['nextPageCursor', 'result']);
  assert.deepStrictEqual(names(QVCursorResult), ['nextPageCursor', 'result']);
  assert.deepStrictEqual(names(QVPageResult), ['count', 'result']);
});

test('an object made by script holds nothing and answers undefined', () => {
  for (const [object, methods] of [[new QVStringCursorResult(), ['nextPageCursor', 'result']],
    [new QVCursorResult('x'), ['nextPageCursor', 'result']], [new QVPageResult(), ['count', 'result']]]) {
    for (const method of methods) assert.strictEqual(object[method](), undefined, method);
  }
});

test('a page of names: the list in order and the cursor as given, "" included', () => {
  const page = hooks.stringCursorResult(['bob', 'carol'], 'cursor-2');
  assert.ok(page instanceof QVStringCursorResult);
  assert.deepStrictEqual(page.result(), ['bob', 'carol']);
  assert.strictEqual(page.nextPageCursor('ignored'), 'cursor-2');
  const last = hooks.stringCursorResult([], '');
  assert.deepStrictEqual(last.result(), []);
  assert.strictEqual(last.nextPageCursor(), '');
});

test('a page of messages: new "QVMessage" objects in order over the very records', () => {
  const sent = [message('one'), message('two'), message('three')];
  const page = hooks.messageCursorResult(sent, 'next');
  assert.strictEqual(page.nextPageCursor(), 'next');
  const first = page.result();
  const second = page.result();
  assert.notStrictEqual(first, second);
  assert.ok(first.every((m) => m instanceof QVMessage));
  assert.deepStrictEqual(texts(first), ['one', 'two', 'three']);
  assert.notStrictEqual(first[0], second[0]);
  // One record behind both objects: a change through one shows through the other.
  first[0].setMsgId('changed');
  assert.strictEqual(second[0].msgId(), 'changed');
  assert.strictEqual(sent[0].msgId(), 'changed');
});

test('a page of messages that is empty answers [] and its cursor, "" included', () => {
  const page = hooks.messageCursorResult([], '');
  assert.deepStrictEqual(page.result(), []);
  assert.strictEqual(page.nextPageCursor(), '');
});

test('a page result answers its count as the core gave it, whatever the length', () => {
  assert.strictEqual(hooks.pageResult(42, 1).count(), 42);
  assert.strictEqual(hooks.pageResult(-1, 0).count(), -1);
});
