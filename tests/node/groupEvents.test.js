'use strict';
// Group events from the service reaching a "QVGroupManagerListener" end to end.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');

const addon = loadTestAddon();
const { QVError, QVGroupManagerListener, QVMucSetting } = addon;
const service = useFakeService();

async function loggedIn(prefix) {
  const { client, user } = await loggedInNewUser(addon, service, prefix);
  return { client, name: user, groups: client.getGroupManager() };
}

function listening(user) {
  const heard = [];
  const listener = new QVGroupManagerListener();
  listener.onLeaveGroup = (...args) => heard.push(['onLeaveGroup', ...args]);
  listener.onAddMutesFromGroup = (...args) => heard.push(['onAddMutesFromGroup', ...args]);
  user.groups.addListener(listener);
  return heard;
}

test('a pushed mute gives its members and the fixed mute time; a destroyed group (id, 1)', async () => {
  const alice = await loggedIn('alice');
  const bob = await loggedIn('bob');
  const heard = listening(bob);
  const error = new QVError();
  const id = alice.groups.createGroup('team', '', '', new QVMucSetting(3, 200, false), [bob.name], error)
    .groupId();
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  bob.groups.fetchGroupSpecification(id, error);

  await (await service).push(bob.name, 'muc', { operation: 'ADD_MUTE', muc: id, from: alice.name,
    to: [bob.name] });
  await waitFor(() => heard.length === 1, 'the mute');
  assert.deepStrictEqual(heard[0], ['onAddMutesFromGroup', id, [bob.name], 4638873600000]);

  alice.groups.destroyGroup(id, error);
  assert.strictEqual(error.errorCode, 0, error.errorDescription);
  await waitFor(() => heard.length === 2, 'the destruction');
  assert.deepStrictEqual(heard[1], ['onLeaveGroup', id, 1]);
});
