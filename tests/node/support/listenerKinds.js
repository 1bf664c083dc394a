'use strict';
// The six listener classes, each with one of its events, a client's way to register and to
// remove a listener of it, and a way to make the client's core raise that event:
//
//   const kinds = listenerKinds(addon, client);                        // add, remove
//   const kinds = listenerKinds(addon, client, await raising(addon, fake, client, user));
//   kind.add(listener); await kind.provoke();   // the core calls listener[kind.on]
//
// raising() readies a logged-in client for the events: a group it owns and a chat room it
// owns (the room's answers scripted under a name of the user's own).
const assert = require('node:assert');

async function raising(addon, fake, client, user) {
  const error = new addon.QVError();
  const group = client.getGroupManager()
    .createGroup('team', '', '', new addon.QVMucSetting(3, 200, false), [], error).groupId();
  assert.strictEqual(error.errorCode, 0, error.description);
  const room = `r-${user}`;
  const rooms = `/org/app/chatrooms/${room}`;
  const answer = (path, data) =>
    fake.script({ method: 'GET', path, status: 200, body: JSON.stringify({ data }), times: 0 });
  await answer(rooms, [{ id: room, name: 'lobby', owner: user, permission: 'owner', roles: [] }]);
  await answer(`${rooms}/roles`, []);
  client.getChatroomManager().fetchChatroomSpecification(room, error);
  assert.strictEqual(error.errorCode, 0, error.description);
  return { fake, user, group, room };
}

function listenerKinds(addon, client, events = {}) {
  const { fake, user, group, room } = events;
  const chat = client.getChatManager();
  const groups = client.getGroupManager();
  const rooms = client.getChatroomManager();
  const contacts = client.getContactManager();
  return [
    { cls: addon.QVConnectionListener, on: 'onPong',
      add: (l) => client.addConnectionListener(l), remove: (l) => client.removeConnectionListener(l),
      provoke: async () => addon.__testHooks.ping(client) },
    { cls: addon.QVMultiDevicesListener, on: 'onContactMultiDevicesEvent',
      add: (l) => client.addMultiDevicesListener(l),
      remove: (l) => client.removeMultiDevicesListener(l),
      provoke: () => fake.push(user, 'multiDevice', { event: 'contact', operation: 'REMOVE', target: 'zed' }) },
    { cls: addon.QVChatManagerListener, on: 'onReceiveMessages',
      add: (l) => chat.addListener(l), remove: (l) => chat.removeListener(l),
      provoke: () => fake.send({ from: 'lily', to: user, text: 'are you there' }) },
    { cls: addon.QVGroupManagerListener, on: 'onAddMutesFromGroup',
      add: (l) => groups.addListener(l), remove: (l) => groups.removeListener(l),
      provoke: () => fake.push(user, 'muc', { operation: 'ADD_MUTE', muc: group, from: 'bob', to: [user] }) },
    { cls: addon.QVChatroomManagerListener, on: 'onMemberJoinedChatroom',
      add: (l) => rooms.addListener(l), remove: (l) => rooms.removeListener(l),
      provoke: () => fake.push(user, 'muc', { chatroom: true, operation: 'PRESENCE', muc: room, from: 'walker' }) },
    { cls: addon.QVContactListener, on: 'onContactRefused',
      add: (l) => contacts.registerContactListener(l),
      remove: (l) => contacts.removeContactListener(l),
      provoke: () => fake.push(user, 'roster', { operation: 'REMOTE_DECLINE', from: 'zed' }) },
  ];
}

module.exports = { listenerKinds, raising };
