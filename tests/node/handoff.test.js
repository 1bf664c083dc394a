'use strict';
// The event hand-off as a process and its workers see it: what keeps the loop alive, what
// an ending environment does with records still pending, and one set of classes per
// environment. Each case runs in a child process of its own.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadTestAddon, runChild, assertCleanExit } = require('./support/testAddon');

const { __testHooks: hooks } = loadTestAddon();

const prelude = `
  const addon = require(process.env.QUORVEX_TEST_ADDON);
  const { QVCallback, QVCallbackObserverHandle, QVError, QVLog, __testHooks: hooks } = addon;
  const newCallback = () => new QVCallback(new QVCallbackObserverHandle());
`;

test('records posted from core threads during a call are delivered after the script ends', () => {
  const child = runChild(`${prelude}
    let count = 0;
    const cb = newCallback();
    cb.onProgress = () => count++;
    hooks.fireProgress(cb, 4, 250);
    process.on('exit', () => console.log(count));
  `);
  assertCleanExit(child);
  assert.strictEqual(child.stdout.trim(), '1000');
});

test('a process with nothing pending exits although the core holds a callback', () => {
  const started = Date.now();
  const child = runChild(`${prelude}
    const cb = newCallback();
    cb.onSuccess = () => console.log('never');
    hooks.holdCallback(cb);
  `, { timeoutMs: 30000 });
  assertCleanExit(child);
  assert.strictEqual(child.stdout, '');
  assert.ok(Date.now() - started < 30000);
});

test('a worker exiting with 100,000 records pending drops them without script', () => {
  const child = runChild(`${prelude}
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(\`
      const { QVCallback, QVCallbackObserverHandle, __testHooks: hooks } =
        require(process.env.QUORVEX_TEST_ADDON);
      const cb = new QVCallback(new QVCallbackObserverHandle());
      cb.onProgress = () => { throw new Error('must not run'); };
      hooks.fireProgress(cb, 4, 25000);
      process.exit(0);
    \`, { eval: true });
    worker.on('exit', (code) => {
      global.gc();
      setImmediate(() => {
        console.log(JSON.stringify({ code, parts: hooks.liveCount('QVCallback') }));
      });
    });
  `);
  assertCleanExit(child);
  assert.deepStrictEqual(JSON.parse(child.stdout), { code: 0, parts: 0 });
});

test('a worker gets classes of its own, and its events arrive on its own loop', () => {
  const child = runChild(`${prelude}
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(\`
      const { parentPort } = require('node:worker_threads');
      const { QVCallback, QVCallbackObserverHandle, QVError, __testHooks: hooks } =
        require(process.env.QUORVEX_TEST_ADDON);
      const cb = new QVCallback(new QVCallbackObserverHandle());
      cb.onFail = (error) => parentPort.postMessage({
        ownClass: error instanceof QVError,
        code: error.errorCode,
        made: new QVError(2).description,
      });
      hooks.fireCallback(cb, [{ kind: 'fail', code: 403, description: 'no' }]);
    \`, { eval: true });
    worker.on('message', (message) => {
      const mine = new QVError(1);
      console.log(JSON.stringify({ ...message, mainStill: mine.description }));
    });
  `);
  assertCleanExit(child);
  assert.deepStrictEqual(JSON.parse(child.stdout), {
    ownClass: true,
    code: 403,
    made: "Network isn't avaliable",
    mainStill: 'General error',
  });
});

test("an ending worker unregisters its log callbacks before the log could reach them", () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-handoff-'));
  try {
    const child = runChild(`${prelude}
      const { Worker } = require('node:worker_threads');
      const worker = new Worker(\`
        const { QVLog } = require(process.env.QUORVEX_TEST_ADDON);
        const log = new QVLog();
        log.addLogCallback(() => {});
        for (let i = 0; i < 2000; i++) log.Log('worker line ' + i);
        process.exit(0);
      \`, { eval: true });
      worker.on('exit', () => {
        const log = new QVLog();
        for (let i = 0; i < 2000; i++) log.Log('main line ' + i);
        hooks.flushLog();
        global.gc();
        setImmediate(() => console.log(hooks.liveCount('QVLogCallback')));
      });
    `, { cwd: folder });
    assertCleanExit(child);
    assert.strictEqual(child.stdout.trim(), '0');
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test("the environment's event loop is reported, and a host that cannot answer throws", () => {
  assert.strictEqual(hooks.eventLoop(false), true);
  assert.throws(() => hooks.eventLoop(true), /the host did not answer its Node-API version/);
});
