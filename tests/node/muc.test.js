'use strict';
// "QVMucSetting" and "QVMucSharedFile": construction, readers and setters.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon } = require('./support/testAddon');

const { QVMucSetting, QVMucSharedFile } = loadTestAddon();

const read = (setting) =>
  [setting.style(), setting.maxUserCount(), setting.inviteNeedConfirm(), setting.extension()];

test('each class has its methods in order', () => {
  const names = (cls) =>
    Object.getOwnPropertyNames(cls.prototype).filter((n) => n !== 'constructor');
  assert.deepStrictEqual(names(QVMucSetting), ['setStyle', 'style', 'setMaxUserCount',
    'maxUserCount', 'setInviteNeedConfirm', 'inviteNeedConfirm', 'setExtension', 'extension']);
  assert.deepStrictEqual(names(QVMucSharedFile),
    ['fileId', 'fileName', 'fileOwner', 'create', 'fileSize']);
});

const settings = [
  ['(3, 200, false)', [3, 200, false], [3, 200, false, '']],
  ['a 4th string is the extension', [1, 50, true, '{"theme":"dark"}'], [1, 50, true, '{"theme":"dark"}']],
  ['fractions are cut off', [2.7, 99.9, true], [2, 99, true, '']],
  ['a style out of range is kept', [-1, -5, false], [4294967295, -5, false, '']],
  ['(1, 2)', [1, 2], [undefined, undefined, undefined, undefined]],
  ['a string first', ['3', 200, false], [undefined, undefined, undefined, undefined]],
  ['a number as the flag', [3, 200, 0], [undefined, undefined, undefined, undefined]],
];

test('"QVMucSetting" constructor: what each set of arguments holds', () => {
  for (const [what, args, expected] of settings) {
    assert.deepStrictEqual(read(new QVMucSetting(...args)), expected, what);
  }
  assert.throws(() => new QVMucSetting(3, 200, false, 7), TypeError);
});

test('"QVMucSetting" setters take their own kind only; an empty one changes nothing', () => {
  const setting = new QVMucSetting(3, 200, false);
  setting.setStyle(1);
  setting.setMaxUserCount(2.9);
  setting.setInviteNeedConfirm(true);
  setting.setExtension('ext');
  assert.deepStrictEqual(read(setting), [1, 2, true, 'ext']);
  setting.setStyle('2');
  setting.setMaxUserCount(true);
  setting.setInviteNeedConfirm(1);
  setting.setExtension(5);
  setting.setStyle();
  assert.deepStrictEqual(read(setting), [1, 2, true, 'ext']);

  const empty = new QVMucSetting(1, 2);
  assert.strictEqual(empty.setStyle(1), undefined);
  assert.deepStrictEqual(read(empty), [undefined, undefined, undefined, undefined]);
});

const files = [
  ['three strings and a number', ['f1', 'plan.pdf', 'alice', 1000], ['f1', 'plan.pdf', 'alice', 1000, 0]],
  ['with a size', ['f1', 'plan.pdf', 'alice', 1000, 1024], ['f1', 'plan.pdf', 'alice', 1000, 1024]],
  ['a size that is not a number', ['f1', 'n', 'o', 5, '1024'], ['f1', 'n', 'o', 5, 0]],
  ['a large time', ['f', 'n', 'o', 2 ** 40], ['f', 'n', 'o', 2 ** 40, 0]],
  ['four strings', ['f1', 'plan.pdf', 'alice', '1000'], [undefined, undefined, undefined, undefined, undefined]],
  ['three arguments', ['f1', 'plan.pdf', 'alice'], [undefined, undefined, undefined, undefined, undefined]],
];

test('"QVMucSharedFile" constructor and readers', () => {
  for (const [what, args, expected] of files) {
    const file = new QVMucSharedFile(...args);
    assert.deepStrictEqual(
      [file.fileId(), file.fileName(), file.fileOwner(), file.create(), file.fileSize()],
      expected, what);
  }
});
