'use strict';
// The message body classes and the two size classes: construction, every method, the list
// setters of the command and custom bodies, and refusal of objects of another class.
const { test, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { loadTestAddon } = require('./support/testAddon');

const addon = loadTestAddon();
const {
  QVMessageBody, QVTextMessageBody, QVLocationMessageBody, QVFileMessageBody, QVImageSize,
  QVImageMessageBody, QVVoiceMessageBody, QVVideoSize, QVVideoMessageBody, QVCmdMessageBody,
  QVCustomMessageBody, QVMessage, QVError, __testHooks: hooks,
} = addon;

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-bodies-'));
after(() => fs.rmSync(folder, { recursive: true, force: true }));

function writeFile(name, length) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, Buffer.alloc(length, 0x5a));
  return file;
}

const report = writeFile('report.pdf', 1234);
const photo = writeFile('photo.jpg', 4096);
const thumb = writeFile('photo-thumb.jpg', 300);

const fileMethods = [
  'type', 'setDisplayName', 'displayName', 'setLocalPath', 'localPath', 'setRemotePath',
  'remotePath', 'setSecretKey', 'secretKey', 'setFileLength', 'fileLength',
  'setDownloadStatus', 'downloadStatus',
];

const methodsOf = [
  [QVMessageBody, ['type']],
  [QVTextMessageBody, ['type', 'text']],
  [QVLocationMessageBody,
    ['type', 'setLatitude', 'latitude', 'setLongitude', 'longitude', 'setAddress', 'address']],
  [QVCmdMessageBody, ['type', 'action', 'setAction', 'params', 'setParams']],
  [QVCustomMessageBody, ['type', 'event', 'setEvent', 'exts', 'setExts']],
  [QVFileMessageBody, fileMethods],
  [QVImageMessageBody, [...fileMethods,
    'setThumbnailDisplayName', 'thumbnailDisplayName', 'setThumbnailLocalPath',
    'thumbnailLocalPath', 'setThumbnailRemotePath', 'thumbnailRemotePath',
    'setThumbnailSecretKey', 'thumbnailSecretKey', 'setThumbnailSize', 'thumbnailSize',
    'setThumbnailFileLength', 'thumbnailFileLength', 'setThumbnailDownloadStatus',
    'thumbnailDownloadStatus', 'setSize', 'size']],
  [QVVoiceMessageBody, [...fileMethods, 'setDuration', 'duration']],
  [QVVideoMessageBody, [...fileMethods,
    'setThumbnailLocalPath', 'thumbnailLocalPath', 'setThumbnailRemotePath',
    'thumbnailRemotePath', 'setThumbnailSecretKey', 'thumbnailSecretKey',
    'setThumbnailDownloadStatus', 'thumbnailDownloadStatus', 'setSize', 'size', 'setDuration',
    'duration']],
];

test('each body class has its methods in order, as plain fixed methods', () => {
  for (const [cls, methods] of methodsOf) {
    const names = Object.getOwnPropertyNames(cls.prototype).filter((n) => n !== 'constructor');
    assert.deepStrictEqual(names, methods, cls.name);
    for (const name of names) {
      const descriptor = Object.getOwnPropertyDescriptor(cls.prototype, name);
      assert.strictEqual(typeof descriptor.value, 'function', `${cls.name}.${name}`);
      assert.deepStrictEqual([descriptor.writable, descriptor.enumerable, descriptor.configurable],
        [false, false, false], `${cls.name}.${name}`);
    }
  }
  assert.strictEqual(methodsOf[6][1].length, 29);
  assert.strictEqual(methodsOf[7][1].length, 15);
  assert.strictEqual(methodsOf[8][1].length, 25);
});

test('a body class called without new throws the host TypeError', () => {
  assert.throws(() => QVTextMessageBody('hi'), {
    name: 'TypeError', message: "Class constructors cannot be invoked without 'new'",
  });
});

// What each construction holds: getter name -> the value it answers.
const constructions = [
  ['QVMessageBody()', () => new QVMessageBody(), { type: undefined }],
  ['QVMessageBody ignores arguments', () => new QVMessageBody('hi', 3), { type: undefined }],
  ['QVTextMessageBody("hi")', () => new QVTextMessageBody('hi', 'extra'), { type: 0, text: 'hi' }],
  ['QVTextMessageBody(5)', () => new QVTextMessageBody(5), { type: undefined, text: undefined }],
  ['QVTextMessageBody()', () => new QVTextMessageBody(), { type: undefined, text: undefined }],
  ['QVLocationMessageBody(1, 2)', () => new QVLocationMessageBody(1, 2),
    { type: 3, latitude: 1, longitude: 2, address: '' }],
  ['QVLocationMessageBody(1, 2, 3)', () => new QVLocationMessageBody(1, 2, 3),
    { type: 3, latitude: 1, longitude: 2, address: '' }],
  ['QVLocationMessageBody(1.5, -2.25, "Quay 4")',
    () => new QVLocationMessageBody(1.5, -2.25, 'Quay 4'),
    { type: 3, latitude: 1.5, longitude: -2.25, address: 'Quay 4' }],
  ['QVLocationMessageBody(1)', () => new QVLocationMessageBody(1),
    { type: undefined, latitude: undefined, longitude: undefined, address: undefined }],
  ['QVLocationMessageBody("1", 2)', () => new QVLocationMessageBody('1', 2),
    { type: undefined, latitude: undefined }],
  ['QVCmdMessageBody("refresh")', () => new QVCmdMessageBody('refresh'),
    { type: 6, action: 'refresh', params: [] }],
  ['QVCmdMessageBody(1)', () => new QVCmdMessageBody(1),
    { type: undefined, action: undefined, params: undefined }],
  ['QVCustomMessageBody("gift")', () => new QVCustomMessageBody('gift'),
    { type: 7, event: 'gift', exts: {} }],
  ['QVCustomMessageBody()', () => new QVCustomMessageBody(),
    { type: undefined, event: undefined, exts: undefined }],
  ['QVFileMessageBody()', () => new QVFileMessageBody(),
    Object.fromEntries(fileMethods.filter((m) => !m.startsWith('set')).map((m) => [m, undefined]))],
  ['QVFileMessageBody(3)', () => new QVFileMessageBody(3, 5), { type: undefined }],
  ['QVImageMessageBody()', () => new QVImageMessageBody(),
    { type: 1, localPath: '', displayName: '', thumbnailLocalPath: '', fileLength: 0 }],
  ['QVImageMessageBody(7, "t.png")', () => new QVImageMessageBody(7, 't.png'),
    { type: 1, localPath: '', thumbnailLocalPath: 't.png' }],
  ['QVVideoMessageBody()', () => new QVVideoMessageBody(),
    { type: 2, localPath: '', thumbnailLocalPath: '', duration: 0 }],
  ['QVVoiceMessageBody()', () => new QVVoiceMessageBody(), { type: 4, localPath: '', duration: 0 }],
  ['QVVoiceMessageBody(path)', () => new QVVoiceMessageBody(report), { type: 4, duration: 0 }],
  ['QVVoiceMessageBody(path, 12)', () => new QVVoiceMessageBody(report, 12),
    { type: 4, duration: 12, fileLength: 1234 }],
  ['QVVoiceMessageBody(path, "12")', () => new QVVoiceMessageBody(report, '12'),
    { type: 4, duration: 0 }],
];

test('body constructors: what each set of arguments holds', () => {
  for (const [what, make, expected] of constructions) {
    const body = make();
    for (const [getter, value] of Object.entries(expected)) {
      assert.deepStrictEqual(body[getter](), value, `${what}.${getter}()`);
    }
  }
});

test('a message made with a body wrapper that holds nothing has no bodies', () => {
  for (const empty of [new QVMessageBody(), new QVTextMessageBody(5), new QVFileMessageBody()]) {
    const message = new QVMessage('alice', 'bob', empty);
    assert.deepStrictEqual(message.bodies(), []);
    message.addBody(empty);
    assert.deepStrictEqual(message.bodies(), []);
  }
});

test('size objects: constructor arguments and the width and height accessors', () => {
  for (const cls of [QVImageSize, QVVideoSize]) {
    const rows = [
      [[], 0, 0],
      [[10], 10, 0],
      [['x', 20], 0, 20],
      [[1.5, 2.25, 'ignored'], 1.5, 2.25],
    ];
    for (const [args, width, height] of rows) {
      const size = new cls(...args);
      assert.deepStrictEqual([size.width, size.height], [width, height], `${cls.name}(${args})`);
    }
    const size = new cls(10, 20);
    size.width = 's';
    assert.strictEqual(size.width, 10);
    size.width = 7.5;
    size.height = null;
    assert.deepStrictEqual([size.width, size.height], [7.5, 20]);
    assert.deepStrictEqual(
      Object.getOwnPropertyNames(cls.prototype).filter((n) => n !== 'constructor'),
      ['width', 'height']);
  }
});

test('a file body of a real file: its name, length and status; the kind is always file', () => {
  const rows = [[report], [report, 1], [report, 'x'], [report, 2], [report, 4], [report, 5]];
  for (const args of rows) {
    const body = new QVFileMessageBody(...args);
    assert.deepStrictEqual(
      [body.type(), body.displayName(), body.localPath(), body.downloadStatus(),
        body.fileLength(), body.remotePath(), body.secretKey()],
      [5, 'report.pdf', report, 1, 1234, '', ''], `QVFileMessageBody(${args.slice(1)})`);
  }
  const missing = new QVFileMessageBody(path.join(folder, 'gone.bin'));
  assert.deepStrictEqual([missing.displayName(), missing.fileLength()], ['gone.bin', 0]);
});

test('file-family setters store what they are given and ignore other kinds', () => {
  const body = new QVFileMessageBody(report);
  const rows = [
    ['setDisplayName', 'displayName', 'Q3 report.pdf', 5],
    ['setLocalPath', 'localPath', '/tmp/elsewhere.pdf', null],
    ['setRemotePath', 'remotePath', 'https://files.example.test/f/1', {}],
    ['setSecretKey', 'secretKey', 's3cr3t', true],
    ['setFileLength', 'fileLength', 2 ** 40, '77'],
    ['setDownloadStatus', 'downloadStatus', 2, '3'],
  ];
  for (const [setter, getter, value, wrong] of rows) {
    assert.strictEqual(body[setter](value), undefined);
    body[setter](wrong);
    body[setter]();
    assert.strictEqual(body[getter](), value, getter);
  }
  body.setFileLength(2.9);
  assert.strictEqual(body.fileLength(), 2);
  const empty = new QVFileMessageBody();
  empty.setDisplayName('x');
  assert.strictEqual(empty.displayName(), undefined);
});

test('an image body of real files takes names and lengths from them', () => {
  const both = new QVImageMessageBody(photo, thumb);
  assert.deepStrictEqual(
    [both.type(), both.displayName(), both.fileLength(), both.thumbnailDisplayName(),
      both.thumbnailLocalPath(), both.thumbnailFileLength(), both.thumbnailDownloadStatus()],
    [1, 'photo.jpg', 4096, 'photo-thumb.jpg', thumb, 300, 1]);
  const alone = new QVImageMessageBody(photo);
  assert.deepStrictEqual([alone.thumbnailLocalPath(), alone.thumbnailFileLength()], [photo, 4096]);
  const video = new QVVideoMessageBody(photo, thumb);
  assert.deepStrictEqual([video.type(), video.fileLength(), video.thumbnailLocalPath()],
    [2, 4096, thumb]);
});

test('image and video extras: strings, lengths, statuses and duration', () => {
  const image = new QVImageMessageBody();
  image.setThumbnailDisplayName('t.jpg');
  image.setThumbnailRemotePath('https://files.example.test/t/1');
  image.setThumbnailSecretKey('k');
  image.setThumbnailFileLength(2 ** 40);
  image.setThumbnailDownloadStatus(0);
  image.setThumbnailLocalPath(7);
  assert.deepStrictEqual(
    [image.thumbnailDisplayName(), image.thumbnailRemotePath(), image.thumbnailSecretKey(),
      image.thumbnailFileLength(), image.thumbnailDownloadStatus(), image.thumbnailLocalPath()],
    ['t.jpg', 'https://files.example.test/t/1', 'k', 2 ** 40, 0, '']);
  const video = new QVVideoMessageBody();
  video.setDuration(31.7);
  video.setThumbnailDownloadStatus(3);
  video.setThumbnailSecretKey('v');
  assert.deepStrictEqual(
    [video.duration(), video.thumbnailDownloadStatus(), video.thumbnailSecretKey()], [31, 3, 'v']);
});

test('sizes are copied in and out: two reads are two equal objects apart from the body', () => {
  const image = new QVImageMessageBody();
  const given = new QVImageSize(640, 480);
  assert.strictEqual(image.setSize(given), undefined);
  given.width = 1;
  const first = image.size();
  const second = image.size();
  assert.ok(first instanceof QVImageSize);
  assert.notStrictEqual(first, second);
  assert.deepStrictEqual([first.width, first.height], [640, 480]);
  assert.deepStrictEqual([second.width, second.height], [640, 480]);
  first.width = 2;
  assert.strictEqual(image.size().width, 640);

  image.setThumbnailSize(new QVImageSize(64, 48));
  assert.deepStrictEqual([image.thumbnailSize().width, image.thumbnailSize().height], [64, 48]);
  assert.strictEqual(image.size().width, 640, 'the thumbnail size is its own');

  const video = new QVVideoMessageBody();
  video.setSize(new QVVideoSize(1280, 720));
  assert.ok(video.size() instanceof QVVideoSize);
  assert.deepStrictEqual([video.size().width, video.size().height], [1280, 720]);
});

test('a size setter ignores non-objects and refuses objects of another class', () => {
  const image = new QVImageMessageBody();
  image.setSize(new QVImageSize(3, 4));
  for (const ignored of ['640x480', 5, undefined]) image.setSize(ignored);
  image.setSize();
  const refused = [new QVVideoSize(9, 9), new QVError(1), { width: 9, height: 9 },
    Object.create(QVImageSize.prototype)];
  for (const foreign of refused) {
    assert.throws(() => image.setSize(foreign), { name: 'TypeError', message: /QVImageSize/ });
    assert.throws(() => image.setThumbnailSize(foreign), TypeError);
  }
  assert.throws(() => new QVVideoMessageBody().setSize(new QVImageSize(1, 1)),
    { name: 'TypeError', message: /QVVideoSize/ });
  assert.deepStrictEqual([image.size().width, image.size().height], [3, 4]);
});

test('a body method called on an object of another class throws instead of misreading it', () => {
  const text = new QVTextMessageBody('hi');
  assert.throws(() => QVFileMessageBody.prototype.localPath.call(text), TypeError);
  assert.throws(() => QVImageMessageBody.prototype.size.call(new QVVideoMessageBody()), TypeError);
});

test('location setters take numbers and strings of their kind only', () => {
  const body = new QVLocationMessageBody(1, 2);
  body.setLatitude('48.85');
  body.setLongitude(2.35);
  body.setAddress(12);
  body.setAddress('Rue de Rivoli');
  assert.deepStrictEqual([body.latitude(), body.longitude(), body.address()],
    [1, 2.35, 'Rue de Rivoli']);
});

test('params: pairs in order, each with its keys "key" then "value"', () => {
  const body = new QVCmdMessageBody('refresh');
  body.setAction('reload');
  body.setAction(3);
  assert.strictEqual(body.action(), 'reload');
  assert.strictEqual(body.setParams([{ key: 'scope', value: 'contacts' },
    { value: 'now', key: 'when', extra: 1 }]), undefined);
  const params = body.params();
  assert.deepStrictEqual(params, [{ key: 'scope', value: 'contacts' }, { key: 'when', value: 'now' }]);
  for (const pair of params) assert.deepStrictEqual(Object.keys(pair), ['key', 'value']);
});

// The list a body starts with, and what a setParams argument leaves.
const before = [{ key: 'a', value: '1' }, { key: 'a', value: '2' }];
const paramCases = [
  ['a plain object', { 0: { key: 'x', value: 'y' }, length: 1 }, before],
  ['no argument', undefined, before],
  ['an empty Array', [], []],
  ['a repeated key', [{ key: 'k', value: 'v' }, { key: 'k', value: 'w' }],
    [{ key: 'k', value: 'v' }, { key: 'k', value: 'w' }]],
  ['inherited key and value', [Object.create({ key: 'p', value: 'q' })], [{ key: 'p', value: 'q' }]],
];

test('setParams: what each argument leaves in the list', () => {
  for (const [what, argument, expected] of paramCases) {
    const body = new QVCmdMessageBody('act');
    body.setParams(before);
    if (argument === undefined) body.setParams(); else body.setParams(argument);
    assert.deepStrictEqual(body.params(), expected, what);
  }
});

const badParams = [
  ['a number element', [{ key: 'a', value: 'b' }, 5]],
  ['a missing value', [{ key: 'a' }]],
  ['a number value', [{ key: 'a', value: 1 }]],
  ['a string element', ['key=value']],
  ['a hole', [, { key: 'a', value: 'b' }]], // eslint-disable-line no-sparse-arrays
  ['null', [null]],
];

test('setParams: an element that is not a pair of strings throws and changes nothing', () => {
  for (const [what, argument] of badParams) {
    const body = new QVCmdMessageBody('act');
    body.setParams(before);
    assert.throws(() => body.setParams(argument), { name: 'TypeError', message: /setParams/ }, what);
    assert.deepStrictEqual(body.params(), before, what);
  }
  const body = new QVCmdMessageBody('act');
  body.setParams(before);
  const boom = new Error('getter failed');
  assert.throws(() => body.setParams([{ get key() { throw boom; }, value: 'v' }]), boom);
  assert.deepStrictEqual(body.params(), before);
});

test('setParams reads the length again before every element', () => {
  const body = new QVCmdMessageBody('act');
  const list = [];
  list.push({ get key() { list.push({ key: 'late', value: 'v' }); return 'first'; }, value: 'v' });
  body.setParams(list);
  assert.deepStrictEqual(body.params().map((p) => p.key), ['first', 'late']);
});

const extsCases = [
  ['strings, a null skipped', { a: 'x', b: null, c: 'z' }, { a: 'x', c: 'z' }],
  ['an inherited enumerable key', Object.create({ inherited: 'p' }, {
    own: { value: 'o', enumerable: true },
    hidden: { value: 'h', enumerable: false },
  }), { own: 'o' }],
  ['a symbol key', { [Symbol('s')]: 'no', kept: 'yes' }, { kept: 'yes' }],
  ['an Array', ['p', 'q'], { 0: 'p', 1: 'q' }],
  ['an empty object', {}, {}],
  ['a "__proto__" key of parsed text', JSON.parse('{"__proto__": "v", "k": "w"}'),
    JSON.parse('{"__proto__": "v", "k": "w"}')],
];

test('setExts: own enumerable string keys only, nulls skipped', () => {
  for (const [what, argument, expected] of extsCases) {
    const body = new QVCustomMessageBody('gift');
    body.setExts({ old: 'gone' });
    assert.strictEqual(body.setExts(argument), undefined);
    const exts = body.exts();
    assert.deepStrictEqual(Object.getOwnPropertyNames(exts), Object.getOwnPropertyNames(expected),
      what);
    for (const key of Object.getOwnPropertyNames(expected)) {
      assert.strictEqual(exts[key], expected[key], `${what}: ${key}`);
    }
    assert.strictEqual(Object.getPrototypeOf(exts), Object.prototype, what);
  }
});

test('setExts: a value that is neither a string nor null throws and changes nothing', () => {
  for (const wrong of [1, true, {}, undefined, ['x']]) {
    const body = new QVCustomMessageBody('gift');
    body.setExts({ keep: 'me' });
    assert.throws(() => body.setExts({ a: 'x', b: wrong }),
      { name: 'TypeError', message: /setExts: the value of "b"/ }, String(wrong));
    assert.deepStrictEqual(body.exts(), { keep: 'me' });
  }
  const body = new QVCustomMessageBody('gift');
  for (const ignored of ['text', 5, null]) body.setExts(ignored);
  assert.deepStrictEqual(body.exts(), {});
});

test('exts: a key listed twice reads the later value', () => {
  const body = new QVCustomMessageBody('gift');
  hooks.setCustomExts(body, [['k', 'first'], ['other', 'o'], ['k', 'second']]);
  assert.deepStrictEqual(body.exts(), { k: 'second', other: 'o' });
});
