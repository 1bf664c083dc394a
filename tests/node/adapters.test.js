'use strict';
// The call adapters, each run over a recording operation (the test build's adapter probe):
// argument checks and conversions, one call or none, and the script value of each result.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');

const addon = loadTestAddon();
const { QVError, QVMessage, QVTextMessageBody, createSendMessage, __testHooks: hooks } = addon;

const message = (id) => {
  const made = createSendMessage('alice', 'bob', new QVTextMessageBody('hi'));
  made.setMsgId(id);
  return made;
};

// name: [argument kinds, a result the operation returns, what the script gets for it]
const kinds = {
  process_VecString_Param_Error_Func: [['error'], ['a', 'b'], ['a', 'b']],
  process_Void_Param_String_QVError_Func: [['string', 'error'], undefined, undefined],
  process_Void_Param_String_String_QVError_Func: [['string', 'string', 'error'], undefined, undefined],
  process_QVError_Param_String_String_Func: [['string', 'string'], { code: 218, description: 'other' },
    { errorCode: 218, description: 'other' }],
  process_Void_Param_QVMessagePtr_Func: [['message'], undefined, undefined],
  process_Bool_Param_QVMessagePtr_Func: [['message'], true, true],
  process_QVMessagePtr_Param_Func: [[], 'message', 'message'],
  process_QVMessagePtr_Param_String_Func: [['string'], 'message', 'message'],
  process_QVMucMemberList_Param_Func: [[], ['m1', 'm2'], ['m1', 'm2']],
  process_QVMucMuteList_Param_Func: [[], [['m', 2 ** 40]], [{ key: 'm', value: 2 ** 40 }]],
  process_QVMucMuteList_Param_String_Int_Int_Error_Func: [['string', 'number', 'number', 'error'],
    [['m', 2 ** 40], ['n', 5]], [{ key: 'm', value: 2 ** 40 }, { key: 'n', value: 5 }]],
  process_QVMucMemberList_Param_String_Int_Int_Error_Func: [['string', 'number', 'number', 'error'],
    [], []],
  process_String_Param_String_Error_Func: [['string', 'error'], 'notice', 'notice'],
};

const sample = { string: () => 'g1', number: () => 7, error: () => new QVError(), message: () => message('m-1') };
const argumentsOf = (name) => kinds[name][0].map((kind) => sample[kind]());

function probe(name, options = {}) {
  const [, result] = kinds[name];
  const returned = result === 'message' ? message('m-back') : result;
  if (!('result' in options)) options.result = returned;
  return hooks.adapterProbe(name, options);
}

test('the probe covers the 13 adapters', () => {
  const names = hooks.adapterNames().filter((n) => n.startsWith('process_'));
  assert.deepStrictEqual(names.sort(), Object.keys(kinds).sort());
});

test('well-formed calls: one call, the result as script sees it', () => {
  for (const name of Object.keys(kinds)) {
    const [argKinds, , expected] = kinds[name];
    const { result, calls } = probe(name)(...argumentsOf(name), 'extra');
    assert.strictEqual(calls.length, 1, name);
    assert.strictEqual(calls[0].length, argKinds.length, name);
    if (expected === 'message') {
      assert.ok(result instanceof QVMessage, name);
      assert.strictEqual(result.msgId(), 'm-back', name);
    } else if (expected && expected.errorCode !== undefined) {
      assert.ok(result instanceof QVError, name);
      assert.strictEqual(result.errorCode, expected.errorCode, name);
      assert.strictEqual(result.description, expected.description, name);
    } else {
      assert.deepStrictEqual(result, expected, name);
    }
  }
});

test('one argument too few, or null for a "QVError": the mismatch value and no call', () => {
  for (const name of Object.keys(kinds)) {
    const argKinds = kinds[name][0];
    if (argKinds.length === 0) continue;
    const short = argumentsOf(name).slice(0, -1);
    assert.deepStrictEqual(probe(name)(...short), { result: undefined, calls: [] }, `${name} short`);
    const errorAt = argKinds.indexOf('error');
    if (errorAt >= 0) {
      const args = argumentsOf(name);
      args[errorAt] = null;
      assert.deepStrictEqual(probe(name)(...args), { result: undefined, calls: [] }, `${name} null`);
    }
  }
});

test('arguments of the wrong type, in each place: no call, no exception', () => {
  const wrong = { string: 5, number: '5', error: 'e', message: 3 };
  for (const name of Object.keys(kinds)) {
    kinds[name][0].forEach((kind, at) => {
      const args = argumentsOf(name);
      args[at] = wrong[kind];
      assert.deepStrictEqual(probe(name)(...args), { result: undefined, calls: [] }, `${name} #${at}`);
    });
  }
});

test('an object of another class throws the TypeError; nothing is called', () => {
  for (const name of Object.keys(kinds)) {
    kinds[name][0].forEach((kind, at) => {
      if (kind !== 'error' && kind !== 'message') return;
      const args = argumentsOf(name);
      args[at] = kind === 'error' ? message('m-x') : new QVError();
      const options = {};
      const run = probe(name, options);
      const expected = kind === 'error' ? /QVError/ : /QVMessage/;
      assert.throws(() => run(...args), { name: 'TypeError', message: expected }, name);
      assert.strictEqual(options.total, undefined, `${name}: no call`);
    });
  }
  const options = {};
  assert.throws(() => probe('process_VecString_Param_Error_Func', options)({}), TypeError);
  assert.strictEqual(options.total, undefined);
});

test('a "QVMessage" holding no message throws the TypeError; nothing is called', () => {
  for (const name of ['process_Void_Param_QVMessagePtr_Func', 'process_Bool_Param_QVMessagePtr_Func']) {
    const options = {};
    assert.throws(() => probe(name, options)(new QVMessage()),
      { name: 'TypeError', message: /QVMessage/ }, name);
    assert.strictEqual(options.total, undefined, `${name}: no call`);
  }
});

test('numbers cross as 32-bit integers, texts in order', () => {
  const run = hooks.adapterProbe('process_QVMucMemberList_Param_String_Int_Int_Error_Func', { result: [] });
  const cases = [[2.9, 2], [2 ** 32 + 5, 5], [-1.5, -1], [2 ** 31, -(2 ** 31)]];
  for (const [given, received] of cases) {
    const { calls } = run('g1', given, 20.7, new QVError());
    assert.deepStrictEqual(calls[0].slice(0, 3), ['g1', received, 20], String(given));
  }
  const { calls } = hooks.adapterProbe('process_Void_Param_String_String_QVError_Func')('a', 'b', new QVError());
  assert.deepStrictEqual(calls[0].slice(0, 2), ['a', 'b']);
});

test('member lists: each element by the script\'s string conversion, [] as an empty list', () => {
  const run = hooks.adapterProbe('frame:String,MemberList', { result: ['ok'] });
  assert.deepStrictEqual(run('g1', [1, 'b']), { result: ['ok'], calls: [['g1', ['1', 'b']]] });
  assert.deepStrictEqual(run('g1', []).calls, [['g1', []]]);
  assert.deepStrictEqual(run('g1', 'not a list'), { result: undefined, calls: [] });
  assert.throws(() => run('g1', [Symbol('s')]), TypeError);
  assert.throws(() => run('g1', [{ toString() { throw new Error('no text'); } }]), /no text/);
});

test('the probe counts calls made before a throw', () => {
  const options = { result: [] };
  const run = hooks.adapterProbe('process_VecString_Param_Error_Func', options);
  run(new QVError());
  assert.strictEqual(options.total, 1);
});

test('the "QVError" argument is the very record the core fills', () => {
  const error = new QVError();
  const run = hooks.adapterProbe('process_String_Param_String_Error_Func',
    { result: 'x', fill: { code: 603, description: 'not allowed' } });
  const { calls } = run('g1', error);
  assert.deepStrictEqual(calls[0][1], { error: true });
  assert.strictEqual(error.errorCode, 603);
  assert.strictEqual(error.description, 'not allowed');
});

test('an operation that returns no error record reads as 1 "General error"', () => {
  const run = hooks.adapterProbe('process_QVError_Param_String_String_Func', { result: null });
  const { result, calls } = run('alice', 'pw');
  assert.strictEqual(calls.length, 1);
  assert.strictEqual(result.errorCode, 1);
  assert.strictEqual(result.description, 'General error');
});

test('a message result: the returned message, or an object holding none', () => {
  const given = message('m-given');
  const { result, calls } = hooks.adapterProbe('process_QVMessagePtr_Param_String_Func', { result: given })('id');
  assert.deepStrictEqual(calls, [['id']]);
  assert.notStrictEqual(result, given, 'a new object over the same record');
  result.setFrom('carol');
  assert.strictEqual(given.from(), 'carol');

  const empty = hooks.adapterProbe('process_QVMessagePtr_Param_Func', { result: undefined })().result;
  assert.ok(empty instanceof QVMessage);
  assert.strictEqual(empty.msgId(), undefined);

  const passed = message('m-passed');
  const seen = hooks.adapterProbe('process_Void_Param_QVMessagePtr_Func')(passed).calls[0][0];
  seen.setTo('dave');
  assert.strictEqual(passed.to(), 'dave', 'the core gets a share of the same message');
});

test('empty lists come back as empty arrays; mute times above 2**53 lose precision only', () => {
  assert.deepStrictEqual(hooks.adapterProbe('process_QVMucMemberList_Param_Func', { result: [] })().result, []);
  assert.deepStrictEqual(hooks.adapterProbe('process_QVMucMuteList_Param_Func', { result: [] })().result, []);
  const { result } = hooks.adapterProbe('process_QVMucMuteList_Param_Func',
    { result: [['m', 2 ** 53 + 2]] })();
  assert.strictEqual(result[0].value, 2 ** 53 + 2);
  assert.deepStrictEqual(Object.keys(result[0]), ['key', 'value']);
});
