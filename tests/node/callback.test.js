'use strict';
// "QVCallback" and "QVCallbackObserverHandle": events that core threads report reach the
// functions assigned at delivery, on the loop thread, in the order they were posted.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor, collectUntil, runChild, assertCleanExit } =
  require('./support/testAddon');

const addon = loadTestAddon();
const { QVCallback, QVCallbackObserverHandle, QVError, __testHooks: hooks } = addon;

const newCallback = () => new QVCallback(new QVCallbackObserverHandle());
const liveParts = () => hooks.liveCount('QVCallback');

test('each kind of event reaches its function with its arguments', async () => {
  const cb = newCallback();
  const calls = [];
  cb.onSuccess = function (...args) { calls.push(['success', args.length, Object.keys(this).length]); };
  cb.onProgress = (...args) => calls.push(['progress', ...args]);
  cb.onFail = (error, ...rest) => {
    assert.ok(error instanceof QVError);
    calls.push(['fail', error.errorCode, error.description, rest.length]);
  };
  hooks.fireCallback(cb, [
    { kind: 'progress', progress: 57 },
    { kind: 'fail', code: 300, description: 'server unreachable' },
    { kind: 'fail' },
    { kind: 'success' },
  ]);
  assert.deepStrictEqual(calls, [], 'nothing runs inside the core call');
  await waitFor(() => calls.length === 4, 'four deliveries');
  assert.deepStrictEqual(calls, [
    ['progress', 57],
    ['fail', 300, 'server unreachable', 0],
    // A failure without an error record is still a failure.
    ['fail', 1, 'General error', 0],
    ['success', 0, 0],
  ]);
});

test('the function assigned when the event is delivered is the one called', async () => {
  const cb = newCallback();
  const calls = [];
  cb.onSuccess = () => calls.push('first');
  hooks.fireCallback(cb, [{ kind: 'success' }]);
  cb.onSuccess = () => calls.push('second');
  cb.onFail = (e) => calls.push(`fail ${e.errorCode}`);
  cb.onFail = 'not a function';
  cb.onFail = null;
  hooks.fireCallback(cb, [{ kind: 'fail', code: 2 }]);
  assert.strictEqual(cb.onSuccess, undefined);
  assert.strictEqual(cb.onFail, undefined);
  await waitFor(() => calls.length === 2, 'two deliveries');
  assert.deepStrictEqual(calls, ['second', 'fail 2']);
});

test('an event without an assigned function is dropped', async () => {
  const cb = newCallback();
  const calls = [];
  hooks.fireCallback(cb, [{ kind: 'success' }, { kind: 'progress', progress: 10 }]);
  await waitFor(() => hooks.pendingRecords() === 0, 'the records to complete');
  cb.onSuccess = () => calls.push('late');
  cb.onProgress = (p) => calls.push(p);
  hooks.fireCallback(cb, [{ kind: 'progress', progress: 20 }]);
  await waitFor(() => calls.length === 1, 'the later event');
  assert.deepStrictEqual(calls, [20]);
});

test('10,000 events from 4 threads arrive once each, in order per thread', async () => {
  const threads = 4;
  const perThread = 2500;
  const cb = newCallback();
  const seen = [];
  let hookReturned = false;
  cb.onProgress = (value) => {
    assert.ok(hookReturned, 'delivered only after the posting call returned');
    seen.push(value);
  };
  hooks.fireProgress(cb, threads, perThread);
  hookReturned = true;
  await waitFor(() => seen.length === threads * perThread, 'every event');
  const last = new Array(threads).fill(-1);
  for (const value of seen) {
    const thread = Math.floor(value / perThread);
    assert.ok(value > last[thread], `value ${value} after ${last[thread]}`);
    last[thread] = value;
  }
  assert.strictEqual(new Set(seen).size, seen.length);
  assert.deepStrictEqual(last, [...Array(threads).keys()].map((t) => t * perThread + perThread - 1));
});

test('records of one environment complete in posting order, whatever their kind', async () => {
  const cb = newCallback();
  const order = [];
  cb.onProgress = (p) => order.push(p);
  cb.onSuccess = () => order.push('done');
  hooks.fireCallback(cb, [
    { kind: 'progress', progress: 80 },
    { kind: 'progress', progress: 100 },
    { kind: 'success' },
  ]);
  await waitFor(() => order.length === 3, 'three deliveries');
  assert.deepStrictEqual(order, [80, 100, 'done']);
});

test('the constructor takes only a QVCallbackObserverHandle', () => {
  const foreign = [
    new QVError(1),
    {},
    Object.create(QVCallbackObserverHandle.prototype),
    newCallback(),
    undefined,
    null,
    7,
  ];
  for (const value of foreign) {
    assert.throws(() => new QVCallback(value), {
      name: 'TypeError',
      message: /QVCallbackObserverHandle/,
    });
  }
  assert.throws(() => new QVCallback(), TypeError);
  assert.ok(new QVCallback(new QVCallbackObserverHandle(), 'ignored') instanceof QVCallback);
});

test('a collected observer handle stops no delivery', async () => {
  await collectUntil(() => hooks.liveCount('QVCallbackObserverHandle') === 0, 'older handles');
  const cb = new QVCallback(new QVCallbackObserverHandle());
  await collectUntil(() => hooks.liveCount('QVCallbackObserverHandle') === 0, 'the handle');
  let delivered = 0;
  cb.onSuccess = () => delivered++;
  hooks.fireCallback(cb, [{ kind: 'success' }]);
  await waitFor(() => delivered === 1, 'the delivery');
});

test('an operation\'s share keeps a dropped callback delivering; its last release frees it', async () => {
  await collectUntil(() => liveParts() === 0, 'callbacks of earlier tests');
  const received = [];
  const id = (() => {
    const cb = newCallback();
    cb.onProgress = (p) => received.push(p);
    return hooks.holdCallback(cb);
  })();
  for (let i = 0; i < 3; i++) {
    global.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.strictEqual(liveParts(), 1, 'the part an operation holds survives collection');
  hooks.fireHeld(id, [{ kind: 'progress', progress: 42 }]);
  await waitFor(() => received.length === 1, 'the delivery');
  assert.deepStrictEqual(received, [42]);
  hooks.releaseCallback(id);  // on a core thread
  await collectUntil(() => liveParts() === 0, 'the released part');
});

test('onSuccess and onFail answer true once posted, false once the environment has ended', () => {
  const cb = newCallback();
  assert.deepStrictEqual(hooks.fireCallback(cb, [
    { kind: 'success' }, { kind: 'progress', progress: 5 }, { kind: 'fail', code: 2 },
  ]), [true, true]);
  // At the end the core hears that nobody took the report, and tells its listeners instead.
  const child = runChild(`
    const { QVCallback, QVCallbackObserverHandle, __testHooks: hooks } =
      require(process.env.QUORVEX_TEST_ADDON);
    const cb = new QVCallback(new QVCallbackObserverHandle());
    cb.onSuccess = () => console.log('never');
    hooks.reportAtTeardown(cb);
  `);
  assertCleanExit(child);
  assert.strictEqual(child.stdout.trim(), 'onSuccess false, onFail false');
});

test('a function that throws reaches the uncaught-exception handler; later events still come', () => {
  const child = runChild(`
    const { QVCallback, QVCallbackObserverHandle, __testHooks: hooks } =
      require(process.env.QUORVEX_TEST_ADDON);
    const seen = [];
    process.on('uncaughtException', (e) => seen.push('caught ' + e.message));
    process.on('exit', () => console.log(JSON.stringify(seen)));
    const cb = new QVCallback(new QVCallbackObserverHandle());
    cb.onProgress = (p) => { seen.push(p); if (p === 1) throw new Error('boom'); };
    hooks.fireCallback(cb, [{ kind: 'progress', progress: 1 }, { kind: 'progress', progress: 2 }]);
  `);
  assertCleanExit(child);
  assert.deepStrictEqual(JSON.parse(child.stdout), [1, 'caught boom', 2]);
});
