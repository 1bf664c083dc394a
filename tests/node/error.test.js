'use strict';
// "QVError": the constructor's forms, its method and its two accessors.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');

const { QVError, QVCallbackObserverHandle } = loadTestAddon();

const read = (error) => [error.errorCode, error.description];

test('a QVError reads what it was made and then changed with', () => {
  const cases = [
    { name: 'no arguments', make: () => new QVError(), expect: [0, 'No error'] },
    { name: 'code 1 alone', make: () => new QVError(1), expect: [1, 'General error'] },
    { name: 'code 2 alone', make: () => new QVError(2), expect: [2, "Network isn't avaliable"] },
    { name: 'a negative code alone is refused', make: () => new QVError(-5), expect: [0, 'No error'] },
    { name: 'code and text', make: () => new QVError(300, 'server gone'), expect: [300, 'server gone'] },
    { name: 'a negative code with a text is kept', make: () => new QVError(-5, 'odd'), expect: [-5, 'odd'] },
    { name: 'a code unknown to the table', make: () => new QVError(12345), expect: [12345, ''] },
    {
      name: 'setErrorCode with an empty text takes the table message',
      make: () => { const e = new QVError(300, 't'); e.setErrorCode(2, ''); return e; },
      expect: [2, "Network isn't avaliable"],
    },
    {
      name: 'setErrorCode with a negative code changes nothing',
      make: () => { const e = new QVError(300, 't'); e.setErrorCode(-1, 'x'); return e; },
      expect: [300, 't'],
    },
    {
      name: 'setErrorCode with too few or mistyped arguments changes nothing',
      make: () => {
        const e = new QVError(300, 't');
        e.setErrorCode(2);
        e.setErrorCode('2', 'x');
        e.setErrorCode(2, 5);
        return e;
      },
      expect: [300, 't'],
    },
    {
      name: 'errorCode = -1 is stored, the description stays',
      make: () => { const e = new QVError(300, 't'); e.errorCode = -1; return e; },
      expect: [-1, 't'],
    },
    {
      name: 'errorCode = "5" is ignored',
      make: () => { const e = new QVError(300, 't'); e.errorCode = '5'; return e; },
      expect: [300, 't'],
    },
    {
      name: 'errorCode = 3.7 stores 3',
      make: () => { const e = new QVError(300, 't'); e.errorCode = 3.7; return e; },
      expect: [3, 't'],
    },
    {
      name: 'description takes strings only',
      make: () => {
        const e = new QVError(300, 't');
        e.description = 7;
        e.description = 'changed';
        return e;
      },
      expect: [300, 'changed'],
    },
  ];
  for (const c of cases) assert.deepStrictEqual(read(c.make()), c.expect, c.name);
});

test('constructor arguments of the wrong type fail the new expression', () => {
  assert.throws(() => new QVError('a'), /number/i);
  assert.throws(() => new QVError(1, 2), /string/i);
  assert.throws(() => QVError(1), TypeError);
});

test("a QVError's members refuse an object of another class as receiver", () => {
  const handle = new QVCallbackObserverHandle();
  const setErrorCode = QVError.prototype.setErrorCode;
  assert.throws(() => setErrorCode.call(handle, 1, 'x'), TypeError);
  const codeGetter = Object.getOwnPropertyDescriptor(QVError.prototype, 'errorCode').get;
  assert.throws(() => codeGetter.call({}), TypeError);
});
