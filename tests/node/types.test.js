'use strict';
// index.d.ts against the module: every export and every member declared, in step with what the
// module defines; what every method and readable property gives back is of its declared kind;
// the example's calls compile under --strict and wrong calls do not.
const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const ts = require('typescript');

const root = path.join(__dirname, '..', '..');
const declarations = path.join(root, 'index.d.ts');
const typesFolder = path.join(__dirname, 'types');
const addon = require(process.env.QUORVEX_ADDON);
const kinds = require('./support/declaredKinds');
const { loadTestAddon, useScratchFolder } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { makeClient, loggedInNewUser } = require('./support/clients');

// The log object below writes into the working folder; the calls may write files too.
useScratchFolder('qv-kinds-');
const service = useFakeService();

// The exported names of index.d.ts, and for each exported class the names of its members,
// those of the classes it extends included.
function declared() {
  const program = ts.createProgram([declarations], { strict: true, noEmit: true, types: [] });
  const checker = program.getTypeChecker();
  const file = program.getSourceFile(declarations);
  const exports = checker.getExportsOfModule(checker.getSymbolAtLocation(file));
  const names = [];
  const members = {};
  for (const symbol of exports) {
    // Only classes and functions are values of the module; interfaces and type aliases are
    // shapes (a class may be merged with an interface of members it shares).
    if (!(symbol.flags & (ts.SymbolFlags.Class | ts.SymbolFlags.Function))) continue;
    names.push(symbol.name);
    if (!(symbol.flags & ts.SymbolFlags.Class)) continue;
    const instance = checker.getDeclaredTypeOfSymbol(symbol);
    members[symbol.name] = checker.getPropertiesOfType(instance).map((p) => p.name).sort();
  }
  return { names, members };
}

// What script sees of a class: the members of its prototype chain below Object's.
function defined(cls) {
  const names = new Set();
  for (let proto = cls.prototype; proto && proto !== Object.prototype; proto = Object.getPrototypeOf(proto)) {
    for (const name of Object.getOwnPropertyNames(proto)) if (name !== 'constructor') names.add(name);
  }
  return [...names].sort();
}

test('index.d.ts declares exactly the module\'s exports', () => {
  assert.deepStrictEqual(declared().names.sort(), Object.keys(addon).sort());
});

test('every class is declared with exactly the members the module defines', () => {
  const { members } = declared();
  for (const [name, value] of Object.entries(addon)) {
    if (typeof value !== 'function' || !/^QV/.test(name)) continue;
    assert.deepStrictEqual(members[name], defined(value), name);
  }
});

// Objects of every class for the calls below, those that hold records among them: made by
// script where the class allows it, otherwise got from clients, managers and the test
// build's hooks. A logged-out client's managers answer at once, with what they answer
// when a call fails.
async function receivers(test, service) {
  const hooks = test.__testHooks;
  const text = new test.QVTextMessageBody('hi');
  const command = new test.QVCmdMessageBody('act');
  command.setParams([{ key: 'k', value: 'v' }]);
  const custom = new test.QVCustomMessageBody('event');
  custom.setExts({ a: 'b' });
  const bodies = [text, new test.QVLocationMessageBody(1.5, 2.5, 'here'), command, custom,
    new test.QVFileMessageBody('f.txt'), new test.QVImageMessageBody('i.png', 't.png'),
    new test.QVVoiceMessageBody('v.amr', 3), new test.QVVideoMessageBody('v.mp4', 't.png'),
    new test.QVMessageBody()];
  const message = test.createSendMessage('alice', 'bob', text);
  for (const body of bodies.slice(1)) message.addBody(body);
  message.setAttribute('flag', true);
  message.setAttribute('number', 1.5);
  message.setAttribute('text', 'x');
  message.setJsonAttribute('json', '{}');
  hooks.setIntegerAttribute(message, 'integer', 5);
  const handle = new test.QVCallbackObserverHandle();
  message.setCallback(new test.QVCallback(handle));

  const { client, configs } = makeClient(test, service);
  const user = await loggedInNewUser(test, service, 'kinds');
  const chat = user.client.getChatManager();
  const conversation = chat.conversationWithType('peer', 0);
  conversation.insertMessage(test.createReceiveMessage('peer', user.user, text));
  const error = new test.QVError();
  const group = hooks.makeGroup({ id: '100000000000001', subject: 'team', members: ['bob'],
    mutes: [['bob', 5]], sharedFiles: [['f1', 'a.txt', 'bob', 1000, 10]], setting: [2, 20, true, ''] });
  return {
    objects: [...bodies, message, test.createReceiveMessage('bob', 'alice', text, 0, 'm1'),
      new test.QVMessage(), handle, new test.QVCallback(handle), configs, configs.privateConfigs(),
      new test.QVError(2, 'two'), new test.QVImageSize(1, 2), new test.QVVideoSize(1, 2),
      new test.QVMucSetting(1, 10, false, 'e'), new test.QVMucSharedFile('f', 'n', 'o', 1, 2),
      group, ...group.groupSharedFiles(), user.client.getLoginInfo(), conversation,
      ...user.client.getLoggedInDevicesFromServer(user.user, 'secret-pw', error),
      user.client.getChatroomManager().chatroomWithId('200000000000001'),
      hooks.stringCursorResult(['a'], 'next'), hooks.messageCursorResult([message], 'next'),
      hooks.pageResult(1, 0), new test.QVLog(), client, client.getChatManager(),
      client.getGroupManager(), client.getChatroomManager(), client.getContactManager()],
    // Arguments of these classes, where a method takes one.
    arguments: { QVMessageBody: text, QVBody: text, QVMessage: message, QVCallback: new test.QVCallback(handle),
      QVError: error, QVMucSetting: new test.QVMucSetting(1, 10, false, ''), QVChatConfigs: configs,
      QVCallbackObserverHandle: handle, QVConversation: conversation },
  };
}

// A value of the declared kind for an argument.
function argumentOf(kind, given) {
  if (typeof kind === 'string') {
    return { string: 'x', number: 1, boolean: false, function: () => {}, any: undefined }[kind];
  }
  if ('literal' in kind) return kind.literal;
  if (kind.union) return argumentOf(kind.union.find((member) => member !== 'undefined'), given);
  if (kind.array) return [];
  if (kind.class) return given[kind.class];
  return given[kind.name] || {};
}

test('every method and readable property gives back what index.d.ts declares', async () => {
  const test = loadTestAddon();
  const { classes, functions } = kinds.read();
  const constructors = Object.fromEntries(Object.keys(classes).map((name) => [name, test[name]]));
  const { objects, arguments: given } = await receivers(test, await service);
  // Listeners and the like, which script makes with no arguments.
  for (const [name, declared] of Object.entries(classes)) {
    const bare = declared.constructors.some((c) => c.params.every((p) => p.optional || p.rest));
    if (!(name in given) && declared.constructible && bare) given[name] = new constructors[name]();
  }
  const wrong = [];
  const called = new Set();
  const check = (what, value, kind) => {
    if (!kinds.matches(value, kind, constructors)) {
      wrong.push(`${what}: ${kinds.kindOfValue(value, constructors)}, declared ${kinds.describe(kind)}`);
    }
  };
  const callAll = (what, run, signatures) => {
    for (const signature of signatures) {
      const args = signature.params.filter((p) => !p.optional && !p.rest)
        .map((p) => argumentOf(p.kind, given));
      check(what, run(args), signature.result);
    }
  };
  for (const [name, signatures] of Object.entries(functions)) {
    callAll(name, (args) => test[name](...args), signatures);
  }
  for (const object of objects) {
    const name = Object.keys(classes)
      .find((n) => Object.getPrototypeOf(object) === constructors[n].prototype);
    assert.ok(name, `an object of a declared class: ${kinds.kindOfValue(object, constructors)}`);
    const declared = classes[name];
    for (const [property, kind] of Object.entries(declared.properties)) {
      check(`${name}.${property}`, object[property], kind);
    }
    // What empties or ends the object comes after everything that reads it.
    const last = (method) => /^(clear|remove|delete|destroy|leave|logout|disconnect)/.test(method);
    const methods = Object.entries(declared.methods);
    for (const [method, signatures] of [...methods.filter(([m]) => !last(m)),
      ...methods.filter(([m]) => last(m))]) {
      called.add(`${name}.${method}`);
      callAll(`${name}.${method}`, (args) => object[method](...args), signatures);
    }
  }
  const uncalled = Object.entries(classes).flatMap(([name, c]) =>
    Object.keys(c.methods).map((method) => `${name}.${method}`)).filter((m) => !called.has(m));
  assert.deepStrictEqual(uncalled, [], 'methods no object here was there to call');
  assert.deepStrictEqual(wrong, []);
});

function tsc(args) {
  return spawnSync(process.execPath, [require.resolve('typescript/bin/tsc'), '--pretty', 'false', ...args],
    { encoding: 'utf8', cwd: root, timeout: 120000 });
}

test('the example\'s calls compile with --strict', () => {
  const run = tsc(['-p', path.join(typesFolder, 'tsconfig.json')]);
  assert.strictEqual(run.status, 0, run.stdout + run.stderr);
});

test('each wrong call is a compile error, and nothing else is', () => {
  const file = path.join(typesFolder, 'wrong.ts');
  const wrongLines = fs.readFileSync(file, 'utf8').split('\n')
    .map((line, i) => (/\/\/ wrong:/.test(line) ? i + 1 : 0)).filter(Boolean);
  const run = tsc(['--noEmit', '--strict', '--target', 'es2022', file]);
  assert.notStrictEqual(run.status, 0);
  const errorLines = [...run.stdout.matchAll(/wrong\.ts\((\d+),\d+\): error/g)].map((m) => Number(m[1]));
  assert.deepStrictEqual([...new Set(errorLines)], wrongLines, run.stdout);
});
