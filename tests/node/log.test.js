'use strict';
// "QVLog": lines written into the main log, its level, and functions that receive every
// line. The main log writes "quorvex.log" into its folder, here a fresh working folder.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadTestAddon, useScratchFolder, waitFor, collectUntil } =
  require('./support/testAddon');

const folder = useScratchFolder('qv-log-');

const { QVLog, __testHooks: hooks } = loadTestAddon();
const log = new QVLog();
const prefix = String.raw`\[\d+/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}\]: `;

let serial = 0;
const unique = (what) => `${what} #${++serial} ${process.pid}`;
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function fileLines(text) {
  assert.ok(hooks.flushLog(), 'the main log wrote its lines');
  const file = path.join(folder, 'quorvex.log');
  const lines = fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n') : [];
  return lines.filter((line) => line.endsWith(text));
}

test('a string or a number written becomes one line after the time prefix', () => {
  const text = unique('plain line');
  log.Log(text);
  const lines = fileLines(text);
  assert.strictEqual(lines.length, 1);
  assert.match(lines[0], new RegExp(`^${prefix}${escape(text)}$`));

  log.Log(1 / 3);
  log.Log(2.5e21);
  assert.ok(hooks.flushLog());
  const all = fs.readFileSync(path.join(folder, 'quorvex.log'), 'utf8');
  assert.match(all, new RegExp(`${prefix}0\\.333333\n`));
  assert.match(all, new RegExp(`${prefix}2\\.5e\\+21\n`));
});

test('anything but a string or a number writes nothing', () => {
  const before = fs.readFileSync(path.join(folder, 'quorvex.log'), 'utf8');
  log.Log({ toString: () => 'object line' });
  log.Log();
  log.Log(null);
  log.Error(true);
  hooks.flushLog();
  assert.strictEqual(fs.readFileSync(path.join(folder, 'quorvex.log'), 'utf8'), before);
});

test('each writing method follows the level', () => {
  const cases = [
    { level: 1, method: 'Debug', written: false },
    { level: 1, method: 'Warn', written: true },
    { level: 2, method: 'Warn', written: false },
    { level: 2, method: 'Error', written: true },
    { level: 2, method: 'Log', written: true },
    { level: 0, method: 'Debug', written: true },
  ];
  for (const c of cases) {
    log.setLogLevel(c.level);
    const text = unique(`${c.method} at ${c.level}`);
    log[c.method](text);
    assert.strictEqual(fileLines(text).length, c.written ? 1 : 0, `${c.method} at ${c.level}`);
  }
  log.setLogLevel(0);
});

test('setLogLevel takes the numbers 0 to 2 only', () => {
  log.setLogLevel(2);
  assert.strictEqual(log.getLogLevel(), 2);
  for (const ignored of ['2', '1', -1, 3, 4294967295, NaN, Infinity, undefined]) {
    log.setLogLevel(ignored);
    assert.strictEqual(log.getLogLevel(), 2, `after ${String(ignored)}`);
  }
  log.setLogLevel();
  log.setLogLevel(1.9);
  assert.strictEqual(log.getLogLevel(), 1);
  log.setLogLevel(0);
  assert.strictEqual(log.getLogLevel(), 0);
});

test('addLogCallback says helloworld at once, then hands over each line on the loop', async () => {
  const calls = [];
  function receiver(...args) { calls.push({ args, global: this === globalThis }); }
  log.addLogCallback(receiver);
  assert.deepStrictEqual(calls, [{ args: ['helloworld'], global: true }]);
  const text = unique('delivered line');
  log.Log(text);
  hooks.flushLog();
  assert.strictEqual(calls.length, 1, 'nothing arrives inside the call that wrote');
  await waitFor(() => calls.some((c) => c.args[0].endsWith(text)), 'the line');
  const line = calls.find((c) => c.args[0].endsWith(text));
  assert.match(line.args[0], new RegExp(`^${prefix}${escape(text)}$`));
  assert.strictEqual(line.args.length, 1);
  assert.strictEqual(line.global, true);
  log.removeLogCallback(receiver);
});

test('only a single function argument registers anything', () => {
  let calls = 0;
  const counted = () => calls++;
  log.addLogCallback(counted, counted);
  log.addLogCallback('not a function');
  log.addLogCallback();
  assert.strictEqual(calls, 0);
  log.removeLogCallback(() => {});  // never added: nothing changes
});

test('a function added twice and removed once hears each line once', async () => {
  const heard = [];
  const receiver = (line) => heard.push(line);
  const marker = [];
  const markerReceiver = (line) => marker.push(line);
  log.addLogCallback(receiver);
  log.addLogCallback(receiver);
  log.removeLogCallback(receiver);
  log.addLogCallback(markerReceiver);
  const text = unique('twice added');
  log.Log(text);
  hooks.flushLog();
  await waitFor(() => marker.some((line) => line.endsWith(text)), 'the marker');
  assert.strictEqual(heard.filter((line) => line.endsWith(text)).length, 1);
  log.removeLogCallback(receiver);
  const later = unique('after removal');
  log.Log(later);
  hooks.flushLog();
  await waitFor(() => marker.some((line) => line.endsWith(later)), 'the marker again');
  assert.strictEqual(heard.filter((line) => line.endsWith(later)).length, 0);
  log.removeLogCallback(markerReceiver);
});

test('a helloworld that throws reaches the caller, and the function stays registered', async () => {
  const heard = [];
  const receiver = (line) => {
    if (line === 'helloworld') throw new Error('not now');
    heard.push(line);
  };
  assert.throws(() => log.addLogCallback(receiver), /not now/);
  const text = unique('after a throw');
  log.Log(text);
  hooks.flushLog();
  await waitFor(() => heard.some((line) => line.endsWith(text)), 'the line');
  log.removeLogCallback(receiver);
});

test('a collected QVLog unregisters its callbacks', async () => {
  await collectUntil(() => hooks.liveCount('QVLogCallback') === 0, 'earlier bridges');
  const heard = [];
  (() => {
    const dropped = new QVLog();
    dropped.addLogCallback((line) => heard.push(line));
  })();
  assert.strictEqual(hooks.liveCount('QVLogCallback'), 1);
  await collectUntil(() => hooks.liveCount('QVLogCallback') === 0, 'the dropped bridge');
  const marker = [];
  const markerReceiver = (line) => marker.push(line);
  log.addLogCallback(markerReceiver);
  const text = unique('after collection');
  log.Log(text);
  hooks.flushLog();
  await waitFor(() => marker.some((line) => line.endsWith(text)), 'the marker');
  assert.deepStrictEqual(heard, ['helloworld']);
  log.removeLogCallback(markerReceiver);
});
