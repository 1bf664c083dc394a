'use strict';
// The test build of the add-on (the product's classes plus "__testHooks") and the waits the
// script tests share. Every wait has a bound and fails the test when it runs out.
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after } = require('node:test');

const testAddonPath = process.env.QUORVEX_TEST_ADDON;

function loadTestAddon() {
  assert.ok(testAddonPath, 'QUORVEX_TEST_ADDON must name the built quorvex_test.node');
  return require(testAddonPath);
}

// A "QVLog" object reopens the main log in its folder, the working folder until a client
// sets one: a test file that makes one works in a fresh folder, removed at its end.
function useScratchFolder(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const previous = process.cwd();
  process.chdir(folder);
  after(() => {
    process.chdir(previous);
    fs.rmSync(folder, { recursive: true, force: true });
  });
  return folder;
}

// One turn of the loop: records handed off before it have had their chance to complete.
function turn() {
  return new Promise((resolve) => setImmediate(resolve));
}

// The condition may be async: its promise is awaited.
async function waitFor(condition, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await condition())) {
    assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// Collects garbage until the condition holds; finalisers run on later turns of the loop.
async function collectUntil(condition, what, timeoutMs = 20000) {
  assert.strictEqual(typeof global.gc, 'function', 'the tests run with --expose-gc');
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    global.gc();
    await turn();
    if (condition()) return;
    assert.ok(Date.now() < deadline, `timed out collecting ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// Runs a script in a fresh node process with the test build's path in QUORVEX_TEST_ADDON.
// A crash there fails only the test that asked for it.
function runChild(source, { timeoutMs = 120000, cwd } = {}) {
  return spawnSync(process.execPath, ['--expose-gc', '-e', source], {
    encoding: 'utf8',
    timeout: timeoutMs,
    cwd,
    env: process.env,
  });
}

function assertCleanExit(child) {
  assert.strictEqual(child.error, undefined, String(child.error));
  assert.doesNotMatch(child.stderr, /Sanitizer|runtime error/, child.stderr);
  assert.strictEqual(child.status, 0, `exit ${child.status} ${child.signal}\n${child.stderr}`);
}

module.exports = { loadTestAddon, useScratchFolder, turn, waitFor, collectUntil, runChild, assertCleanExit };
