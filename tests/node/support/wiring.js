'use strict';
// Tables that hold every method of a script class to its own core call: one row per method,
// each called once, in the table's order, on one logged-in client against the fake service.
// A row names what the call must send, each as the whole list in order, from its user alone:
// the REST requests (method, path, and the query parameters and body members the row names;
// requests that carry no token count as the user's) and the frames with a meta (the members
// the row names). A row that sends nothing says so by naming nothing, and may check the core
// result instead. A method wired to another core call sends another request or frame, or
// gives another result, and its row fails.
//
//   await runTable(t, service, { Class: QVGroupManager, context, rows });
//
// A row: { method, args?: (c) => [...], on?: (c) => object (default c.subject),
//   user?: (c) => name (default c.user), before?: async (c) => {},
//   sent?: (c, result) => [GET('path?param=value'), POST('path', {body members}), ...],
//   frames?: (c, result) => [{frame members, meta: {...}}, ...],
//   gives?: async (result, c, args) => {} }
// A path without a leading "/" lies under the application ("/org/app/").
const assert = require('node:assert');
const { waitFor } = require('./testAddon');

const kAppBase = '/org/app/';
// How long a listener is given to hear an event once the witness has: the one core call tells
// both, so only a listener that does not hear waits this long.
const kSettleMs = 200;

const isPlainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// The members of `actual` that `expected` names, nested objects likewise; anything else whole.
function picked(actual, expected) {
  if (!isPlainObject(expected) || !isPlainObject(actual)) return actual;
  return Object.fromEntries(Object.keys(expected).map((key) => [key, picked(actual[key], expected[key])]));
}

function jsonBody(request) {
  try {
    return JSON.parse(request.body);
  } catch {
    return request.body;
  }
}

// [method, full path with the row's query parameters, body members?] of an expected request.
function expectedRequest([method, target, body]) {
  const [path, query] = target.split('?');
  const full = (path.startsWith('/') ? path : kAppBase + path) + (query ? `?${query}` : '');
  return body === undefined ? [method, full] : [method, full, body];
}

// The request as the expected one at its place reads it: its parameters in that order.
function projectedRequest(request, expected) {
  const [, target = '', body] = expected || [];
  const names = [...new URLSearchParams(target.split('?')[1] || '').keys()];
  const actual = new URLSearchParams(request.query);
  const query = names.map((name) => `${name}=${actual.get(name)}`).join('&');
  const head = [request.method, request.path + (query ? `?${query}` : '')];
  return body === undefined ? head : [...head, picked(jsonBody(request), body)];
}

// The requests and frames of `user` since the row began (the requests were cleared, the
// frames counted), once there are at least as many as expected.
async function arrived(service, user, framesBefore, expected) {
  let requests;
  let frames;
  await waitFor(async () => {
    requests = (await service.requests()).filter((r) => r.user === '' || r.user === user);
    frames = (await service.frames()).slice(framesBefore).filter((f) => f.user === user && f.meta);
    return requests.length >= expected.sent.length && frames.length >= expected.frames.length;
  }, 'what the row must send');
  return { requests, frames };
}

async function runRow(service, c, row) {
  if (row.before) await row.before(c);
  const user = row.user ? row.user(c) : c.user;
  await service.requests({ clear: true });
  const framesBefore = (await service.frames()).length;
  const target = row.on ? row.on(c) : c.subject;
  const args = row.args ? row.args(c) : [];
  const result = target[row.method](...args);
  const expected = {
    sent: (row.sent ? row.sent(c, result) : []).map(expectedRequest),
    frames: row.frames ? row.frames(c, result) : [],
  };
  const { requests, frames } = await arrived(service, user, framesBefore, expected);
  assert.deepStrictEqual(requests.map((r, i) => projectedRequest(r, expected.sent[i])), expected.sent,
    'the REST requests');
  assert.deepStrictEqual(frames.map((f, i) => picked(f, expected.frames[i])), expected.frames, 'the frames');
  if (row.gives) await row.gives(result, c, args);
}

// Every method of the class has one row, and each row runs as a subtest of `t`, in order.
async function runTable(t, service, { Class, context, rows }) {
  const methods = Object.getOwnPropertyNames(Class.prototype).filter((name) => name !== 'constructor');
  assert.deepStrictEqual(rows.map((row) => row.method).sort(), methods.sort(), 'one row per method');
  for (const row of rows) await t.test(row.method, () => runRow(service, context, row));
}

// A listener of `Class` that records its `event`, and `hears()`: provokes one such event and
// answers whether the listener heard it, once a witness registered just before it has.
function listening({ Class, event, register, provoke }) {
  const recorder = () => {
    const listener = new Class();
    const calls = [];
    listener[event] = (...args) => calls.push(args);
    return { listener, calls };
  };
  const { listener, calls } = recorder();
  return {
    listener,
    calls,
    async hears() {
      const witness = recorder();
      register(witness.listener);
      const before = calls.length;
      await provoke();
      await waitFor(() => witness.calls.length > 0, `a witness hears ${event}`);
      const settled = Date.now() + kSettleMs;
      while (calls.length === before && Date.now() < settled) {
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      return calls.length > before;
    },
  };
}

// A row's `gives` for a listener's registration: whether the probe `c[probe]` (made by
// `listening`) hears the next event.
const hears = (expected, probe = 'heard') => async (result, c) =>
  assert.strictEqual(await c[probe].hears(), expected, `${probe} hears`);

// The expected requests of a row: [method, path with the parameters named, body members?].
const request = (method) => (target, body) =>
  (body === undefined ? [method, target] : [method, target, body]);
const requests = Object.fromEntries(['GET', 'POST', 'PUT', 'DELETE'].map((method) => [method, request(method)]));

module.exports = { runTable, listening, hears, requests };
