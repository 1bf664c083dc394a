'use strict';
// index.d.ts against the module: every export and every member declared, in step with what the
// module defines; what every method and readable property gives back is of its declared kind,
// called on a client logged in to the fake service with something in every list, so that
// the kind of each list's elements is held to the declaration too; the example's calls
// compile under --strict and wrong calls do not.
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
const { configsFor, loggedInNewUser, workFolder } = require('./support/clients');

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

// Later than every message of the test: the searches look back from it.
const kLater = 2 ** 50;

// Answers the service gives a client's requests from now on: [path, data, more members].
async function answering(fake, answers) {
  for (const [path, data, more = {}] of answers) {
    await fake.script({ method: 'GET', path: `/org/app/${path}`, status: 200, times: 0,
      body: JSON.stringify({ data, ...more }) });
  }
}

// Objects of every class for the calls below, those that hold records among them, and
// something in every list a method gives back: made by script where the class allows it,
// otherwise got from a client logged in to the fake service (with a contact, a blocked user,
// devices, a conversation of two messages, a group and a chat room of its own, each with
// members, bans, admins, mutes and files as the service answers), its managers and the
// test build's hooks. `calls` gives the arguments of the methods whose lists depend on them,
// one list per declared signature.
async function receivers(test, fake) {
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

  // Not the client's own: their setters would send its requests elsewhere.
  const { configs } = configsFor(test, fake);
  const { client, user } = await loggedInNewUser(test, fake, 'kinds');
  const peer = await loggedInNewUser(test, fake, 'kindpeer');
  const chat = client.getChatManager();
  const groups = client.getGroupManager();
  const rooms = client.getChatroomManager();
  const contacts = client.getContactManager();
  const error = new test.QVError();
  const ok = (what) => assert.strictEqual(error.errorCode, 0, `${what}: ${error.description}`);

  const conversation = chat.conversationWithType('peer', 0);
  const stored = [1000, 2000].map((time) => {
    const received = test.createReceiveMessage('peer', user, new test.QVTextMessageBody('hi there'), 0,
      `${user}-${time}`);
    received.setTimestamp(time);
    assert.ok(conversation.insertMessage(received));
    return received;
  });

  contacts.inviteContact(peer.user, 'hello', error);
  ok('the invitation');
  peer.client.getContactManager().acceptInvitation(user, error);
  ok('the acceptance');
  contacts.getContactsFromServer(error);
  contacts.saveBlackList(['blocked'], error);
  contacts.getBlackListFromServer(error);
  ok('the lists');

  const group = groups.createGroup('team', 'about', 'hi', new test.QVMucSetting(0, 200, false, 'e'),
    [peer.user], error).groupId();
  ok('the group');
  const room = `r-${user}`;
  const files = [{ file_id: 'f1', file_name: 'a.txt', file_owner: peer.user, created: 1000, file_size: 10 }];
  const mutes = [{ user: 'carol', expire: 5 }];
  await answering(fake, [
    [`users/${user}/resources`, [{ res: 'desk', device_uuid: 'u1', device_name: 'one' },
      { res: 'phone', device_uuid: 'u2', device_name: 'two' }]],
    [`users/${user}/joined_chatgroups`, [{ id: group, name: 'team', owner: user, permission: 'owner' }]],
    [`chatgroups/${group}/blocks/users`, ['carol']],
    [`chatgroups/${group}/mute`, mutes],
    [`chatgroups/${group}/share_files`, files],
    ['publicchatgroups', [{ id: group, name: 'team' }], { cursor: '', count: 1 }],
    ['chatrooms', [{ id: room, name: 'lobby', owner: user }], { cursor: '', count: 1 }],
    [`chatrooms/${room}`, [{ id: room, name: 'lobby', owner: user, permission: 'owner',
      roles: [{ admin: 'dora' }] }]],
    [`chatrooms/${room}/roles`, [{ role: 'admin', username: 'dora', online: true }]],
    [`chatrooms/${room}/users`, [peer.user], { cursor: '' }],
    [`chatrooms/${room}/blocks/users`, ['carol']],
    [`chatrooms/${room}/mute`, mutes],
  ]);
  rooms.fetchChatroomSpecification(room, error, true);
  rooms.fetchChatroomBans(room, 1, 10, error);
  rooms.fetchChatroomMutes(room, 1, 10, error);
  ok('the room');
  const groupSpec = { id: '100000000000001', subject: 'team', members: ['bob'], bans: ['carol'],
    admins: ['dora'], mutes: [['bob', 5]], sharedFiles: [['f1', 'a.txt', 'bob', 1000, 10]],
    setting: [2, 20, true, ''] };
  const made = hooks.makeGroup(groupSpec);
  const err = () => error;
  return {
    objects: [...bodies, message, test.createReceiveMessage('bob', 'alice', text, 0, 'm1'),
      new test.QVMessage(), handle, new test.QVCallback(handle), configs, configs.privateConfigs(),
      new test.QVError(2, 'two'), new test.QVImageSize(1, 2), new test.QVVideoSize(1, 2),
      new test.QVMucSetting(1, 10, false, 'e'), new test.QVMucSharedFile('f', 'n', 'o', 1, 2),
      made, ...made.groupSharedFiles(), client.getLoginInfo(),
      ...client.getLoggedInDevicesFromServer(user, 'secret-pw', error), rooms.chatroomWithId(room),
      hooks.stringCursorResult(['a'], 'next'), hooks.messageCursorResult([message], 'next'),
      rooms.fetchChatroomsWithPage(1, 10, error), groups.fetchPublicGroupsWithCursor('', 10, error),
      new test.QVLog(), chat, groups, rooms, contacts,
      // After the chat manager's calls, which read its messages; its own calls clear them.
      conversation,
      // Last: its own calls end the session the others work in.
      client],
    // Arguments of these classes, where a method takes one.
    arguments: { QVMessageBody: text, QVBody: text, QVMessage: message, QVCallback: new test.QVCallback(handle),
      QVError: error, QVMucSetting: new test.QVMucSetting(1, 10, false, ''), QVChatConfigs: configs,
      QVCallbackObserverHandle: handle, QVConversation: conversation },
    calls: {
      'QVConversation.loadMoreMessages': [[0, stored[1].msgId(), 5], [1, kLater, 5], [2, 0], [3, 'hi'],
        [4, 0, kLater, 5]],
      'QVChatManager.loadMoreMessageByKeywords': [[kLater, 'hi', 5, '', 0]],
      'QVChatManager.loadMoreMessageByType': [[kLater, 0, 5, '', 0]],
      'QVGroupManager.fetchGroupBans': [[group, 1, 10, err()]],
      'QVGroupManager.fetchGroupMutes': [[group, 1, 10, err()]],
      'QVGroupManager.fetchGroupSharedFiles': [[group, 1, 10, err()]],
      'QVChatroomManager.fetchChatroomBans': [[room, 1, 10, err()]],
      'QVChatroomManager.fetchChatroomMutes': [[room, 1, 10, err()]],
      'QVClient.getLoggedInDevicesFromServer': [[user, 'secret-pw', err()]],
    },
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

const listIn = (kind) => typeof kind === 'object' && (Boolean(kind.array) ||
  Boolean(kind.union && kind.union.some(listIn)));

// Calls every declared method (each signature) on objects of every class, and reads every
// property, against the declarations read from `file`: what gave back something of another
// kind than declared, the methods no object was there to call, and the results declared as
// lists that never held anything (so their elements went unchecked).
async function check(file) {
  const test = loadTestAddon();
  const { classes, functions } = kinds.read(file);
  const constructors = Object.fromEntries(Object.keys(classes).map((name) => [name, test[name]]));
  const { objects, arguments: given, calls } = await receivers(test, await service);
  // Listeners and the like, which script makes with no arguments.
  for (const [name, declared] of Object.entries(classes)) {
    const bare = declared.constructors.some((c) => c.params.every((p) => p.optional || p.rest));
    if (!(name in given) && declared.constructible && bare) given[name] = new constructors[name]();
  }
  const wrong = [];
  const called = new Set();
  const lists = new Map();
  const check = (what, value, kind) => {
    if (listIn(kind)) lists.set(what, lists.get(what) || (Array.isArray(value) && value.length > 0));
    if (!kinds.matches(value, kind, constructors)) {
      wrong.push(`${what}: ${kinds.kindOfValue(value, constructors)}, declared ${kinds.describe(kind)}`);
    }
  };
  const callAll = (what, run, signatures) => {
    signatures.forEach((signature, i) => {
      const args = calls[what] ? calls[what][i] : signature.params.filter((p) => !p.optional && !p.rest)
        .map((p) => argumentOf(p.kind, given));
      check(signatures.length > 1 ? `${what}#${i}` : what, run(args), signature.result);
    });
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
  const empty = [...lists].filter(([, held]) => !held).map(([what]) => what);
  return { wrong, uncalled, empty };
}

test('every method and readable property gives back what index.d.ts declares', async () => {
  const { wrong, uncalled, empty } = await check(declarations);
  assert.deepStrictEqual(uncalled, [], 'methods no object here was there to call');
  assert.deepStrictEqual(empty, [], 'lists that held nothing, so their elements went unchecked');
  assert.deepStrictEqual(wrong, []);
});

test('a list declared of the wrong elements fails the check', async () => {
  const planted = [
    ['getConversations(): QVConversation[];', 'getConversations(): QVMessage[];'],
    ['allMyGroups(error: QVError): QVGroup[];', 'allMyGroups(error: QVError): QVChatroom[];'],
    ['fetchAllChatrooms(error: QVError): QVChatroom[];', 'fetchAllChatrooms(error: QVError): number[];'],
  ];
  let text = fs.readFileSync(declarations, 'utf8');
  for (const [declared, wrongly] of planted) {
    assert.ok(text.includes(declared), declared);
    text = text.replace(declared, wrongly);
  }
  const file = path.join(workFolder('qv-planted-'), 'index.d.ts');
  fs.writeFileSync(file, text);
  const { wrong } = await check(file);
  assert.deepStrictEqual(wrong.map((line) => line.replace(/: \[.*\], declared /, ': declared ')), [
    'QVChatManager.getConversations: declared QVMessage[]',
    'QVGroupManager.allMyGroups: declared QVChatroom[]',
    'QVChatroomManager.fetchAllChatrooms: declared number[]',
  ]);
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
