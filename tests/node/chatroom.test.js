'use strict';
// "QVChatroom" (the read-only room view) and "QVChatroomManagerListener" (room events from a
// core thread), through the test build's hooks standing in for the chat-room manager.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, turn, waitFor } = require('./support/testAddon');

const addon = loadTestAddon();
const { QVChatroom, QVChatroomManagerListener } = addon;
const hooks = addon.__testHooks;

const readers = ['chatroomId', 'chatroomSubject', 'chatroomDescription', 'owner',
  'chatroomSetting', 'chatroomMemberCount', 'chatroomMemberMaxCount', 'chatroomMembers',
  'chatroomBans', 'chatroomAdmins', 'chatroomMutes', 'chatroomMemberType',
  'chatroomAnnouncement'];

const accessors = ['onLeaveChatroom', 'onMemberJoinedChatroom', 'onMemberLeftChatroom',
  'onAddMutesFromChatroom', 'onRemoveMutesFromChatroom', 'onAddAdminFromChatroom',
  'onRemoveAdminFromChatroom', 'onAssignOwnerFromChatroom', 'onUpdateAnnouncementFromChatroom'];

const ownNames = (cls) =>
  Object.getOwnPropertyNames(cls.prototype).filter((n) => n !== 'constructor');

test('"QVChatroom" has its 13 readers in order; one made by script answers undefined', () => {
  assert.deepStrictEqual(ownNames(QVChatroom), readers);
  const empty = new QVChatroom('ignored');
  for (const reader of readers) assert.strictEqual(empty[reader](), undefined, reader);
});

test('"QVChatroomManagerListener" has 9 write-only accessors in order', () => {
  const listener = new QVChatroomManagerListener();
  assert.deepStrictEqual(ownNames(QVChatroomManagerListener), accessors);
  for (const name of accessors) {
    const descriptor = Object.getOwnPropertyDescriptor(QVChatroomManagerListener.prototype, name);
    assert.strictEqual(descriptor.get, undefined, name);
    listener[name] = () => {};
    assert.strictEqual(listener[name], undefined, name);
  }
});

function recordingListener() {
  const listener = new QVChatroomManagerListener();
  const calls = [];
  for (const name of accessors) listener[name] = (...args) => calls.push([name, ...args]);
  return { listener, calls };
}

// What the core calls, and what script receives after the room, in table order.
const events = [
  [['onLeaveChatroom', 'r1', 2], [2]],
  [['onMemberJoinedChatroom', 'r1', 'dave'], ['dave']],
  [['onMemberLeftChatroom', 'r1', 'dave'], ['dave']],
  [['onAddMutesFromChatroom', 'r1', ['bob', 'carol'], 4638873600000],
    [['bob', 'carol'], 4638873600000]],
  [['onRemoveMutesFromChatroom', 'r1', ['bob']], [['bob']]],
  [['onAddAdminFromChatroom', 'r1', 'carol'], ['carol']],
  [['onRemoveAdminFromChatroom', 'r1', 'carol'], ['carol']],
  [['onAssignOwnerFromChatroom', 'r1', 'newOwner', 'oldOwner'], ['newOwner', 'oldOwner']],
  [['onUpdateAnnouncementFromChatroom', 'r1', 'news'], ['news']],
];

test('the 9 events from a core thread reach their functions, a new room object first', async () => {
  const { listener, calls } = recordingListener();
  hooks.fireChatroomEvents(listener, events.map(([fired]) => fired));
  await waitFor(() => calls.length === events.length, 'every event');
  const rooms = new Set();
  events.forEach(([fired, expected], i) => {
    const [name, room, ...args] = calls[i];
    assert.strictEqual(name, fired[0]);
    assert.ok(room instanceof QVChatroom, name);
    assert.strictEqual(room.chatroomId(), 'r1', name);
    assert.deepStrictEqual(args, expected, name);
    rooms.add(room);
  });
  assert.strictEqual(rooms.size, events.length, 'a distinct object each time, one core room');
});

test('an empty member list is []; no room gives an object holding none', async () => {
  const { listener, calls } = recordingListener();
  hooks.fireChatroomEvents(listener, [
    ['onRemoveMutesFromChatroom', 'r1', []],
    ['onAddMutesFromChatroom', 'r1', [], 5],
    ['onLeaveChatroom', null, 0],
  ]);
  await waitFor(() => calls.length === 3, 'three events');
  assert.deepStrictEqual(calls[0].slice(2), [[]]);
  assert.deepStrictEqual(calls[1].slice(2), [[], 5]);
  assert.ok(calls[2][1] instanceof QVChatroom);
  assert.strictEqual(calls[2][1].chatroomId(), undefined);
  assert.strictEqual(calls[2][2], 0);
});

test('white-list and whole-room mute changes call nothing', async () => {
  const { listener, calls } = recordingListener();
  hooks.fireChatroomEvents(listener, [
    ['onAddWhiteListFromChatroom', 'r1', ['bob']],
    ['onRemoveWhiteListFromChatroom', 'r1', ['bob']],
    ['onAllMembersMuteChangedFromChatroom', 'r1', true],
    ['onMemberLeftChatroom', 'r1', 'end'],
  ]);
  await waitFor(() => calls.length > 0, 'the last event');
  await turn();
  assert.deepStrictEqual(calls.map(([name]) => name), ['onMemberLeftChatroom']);
});

test('a non-function keeps the function; the one assigned at delivery is called', async () => {
  const listener = new QVChatroomManagerListener();
  const seen = [];
  listener.onAddAdminFromChatroom = () => seen.push('before');
  listener.onAddAdminFromChatroom = 'not a function';
  hooks.fireChatroomEvents(listener, [['onAddAdminFromChatroom', 'r1', 'carol']]);
  listener.onAddAdminFromChatroom = () => seen.push('after');
  await waitFor(() => seen.length === 1, 'the event');
  assert.deepStrictEqual(seen, ['after']);
});
