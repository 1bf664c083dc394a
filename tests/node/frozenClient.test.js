'use strict';
// A client that script makes non-extensible, seals or freezes before its first listener still
// keeps every listener it registers, of all six kinds: each hears its event after the
// collector has run. Where the client cannot keep one (script froze also what the client
// keeps its listeners in), the registration throws and the core is not given the listener,
// so events after the listener is collected reach nothing that is gone.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, turn, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInNewUser } = require('./support/clients');
const { listenerKinds, raising } = require('./support/listenerKinds');

const addon = loadTestAddon();
const service = useFakeService();

// Freezes the object and, through every own key (symbols too), whatever it holds.
function deepFreeze(object) {
  for (const key of Reflect.ownKeys(object)) {
    const value = object[key];
    if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) deepFreeze(value);
  }
  return Object.freeze(object);
}

async function collect() {
  for (let i = 0; i < 5; i++) {
    global.gc();
    await turn();
  }
}

// Registers a listener of each kind that script then drops; what each has heard.
function registerDropped(kinds) {
  return kinds.map((kind) => {
    const heard = [];
    let thrown;
    (() => {
      const listener = new kind.cls();
      listener[kind.on] = (...args) => heard.push(args);
      try {
        kind.add(listener);
      } catch (error) {
        thrown = error;
      }
    })();
    return { kind, heard, thrown };
  });
}

for (const [what, restrict] of [['made non-extensible', Object.preventExtensions],
  ['sealed', Object.seal], ['frozen', Object.freeze]]) {
  test(`a client ${what} before its first listener keeps every listener it registers`, async () => {
    const fake = await service;
    const { client, user } = await loggedInNewUser(addon, fake, 'kept');
    const kinds = listenerKinds(addon, client, await raising(addon, fake, client, user));
    restrict(client);
    const registered = registerDropped(kinds);
    assert.deepStrictEqual(registered.map(({ kind, thrown }) => [kind.cls.name, thrown && thrown.message]),
      kinds.map((kind) => [kind.cls.name, undefined]), 'no registration throws');
    await collect();
    for (const { kind, heard } of registered) {
      await kind.provoke();
      await waitFor(() => heard.length > 0, `${kind.cls.name} hears ${kind.on}`);
    }
  });
}

test('a listener the client cannot keep is not registered, and its events find nothing gone', async () => {
  const fake = await service;
  const { client, user } = await loggedInNewUser(addon, fake, 'unkept');
  const kinds = listenerKinds(addon, client, await raising(addon, fake, client, user));
  // Registered before the freeze: the witnesses that each event has come and gone.
  const witnesses = kinds.map((kind) => {
    const heard = [];
    const listener = new kind.cls();
    listener[kind.on] = () => heard.push(kind.on);
    kind.add(listener);
    return { listener, heard };
  });
  deepFreeze(client);
  const registered = registerDropped(kinds);
  for (const { kind, thrown } of registered) {
    assert.match(String(thrown && thrown.message),
      /^The client could not keep the listener, so it is not registered: /, kind.cls.name);
  }
  await collect();
  for (const [i, { kind, heard }] of registered.entries()) {
    await kind.provoke();
    await waitFor(() => witnesses[i].heard.length > 0, `the witness of ${kind.cls.name} hears ${kind.on}`);
    assert.deepStrictEqual(heard, [], kind.cls.name);
  }
});
