'use strict';
// Loads the built add-on the way an application does and checks the module's surface.
const { test } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');

const addonPath = process.env.QUORVEX_ADDON;

test('the add-on path is given by the test runner', () => {
  assert.ok(addonPath, 'QUORVEX_ADDON must name the built quorvex.node');
});

test('hello answers its greeting whatever it is given', () => {
  const addon = require(addonPath);
  assert.strictEqual(addon.hello(), 'hello quorvex napi addon world!');
  assert.strictEqual(addon.hello(1, 'two', { three: 3 }), 'hello quorvex napi addon world!');
});

test('a plain require from a fresh node process prints the greeting', () => {
  const out = execFileSync(process.execPath,
    ['-e', `console.log(require(${JSON.stringify(addonPath)}).hello())`],
    { encoding: 'utf8' });
  assert.strictEqual(out, 'hello quorvex napi addon world!\n');
});

test('the exports begin with the module functions in their order', () => {
  const addon = require(addonPath);
  assert.deepStrictEqual(Object.keys(addon).slice(0, 1), ['hello']);
});
