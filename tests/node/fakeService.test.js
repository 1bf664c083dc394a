'use strict';
// The fake service program as the script tests drive it: its addresses, its REST defaults
// and scripts, its records, its refusals and its end.
const assert = require('node:assert');
const fs = require('node:fs');
const https = require('node:https');
const { test } = require('node:test');
const { FakeService, useFakeService } = require('./support/fakeService');

const service = useFakeService();

async function post(base, path, body) {
  const answer = await fetch(`${base}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return { status: answer.status, body: await answer.text() };
}

test('the ready line gives what a private configuration takes', async () => {
  const { privateConfig, info } = await service;
  assert.strictEqual(privateConfig.enableDns, false);
  assert.strictEqual(privateConfig.chatServer, '127.0.0.1');
  assert.ok(privateConfig.chatPort > 0);
  assert.match(privateConfig.restServer, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.strictEqual(info.https, false);
  assert.strictEqual(info.caFile, '');
});

test('a user added by command gets a token; a scripted answer wins for its times', async () => {
  const fake = await service;
  const base = fake.info.restServer;
  await fake.addUser('alice', 'secret');
  await assert.rejects(fake.addUser('alice', 'again'), /user exists: alice/);

  await fake.script({ method: 'POST', path: '/org/app/token', delayMs: 300, times: 1 });
  const started = Date.now();
  const delayed = await post(base, '/org/app/token', { username: 'alice', password: 'secret' });
  assert.ok(Date.now() - started >= 300, 'the default answer, after the delay');
  assert.strictEqual(delayed.status, 200);
  assert.match(JSON.parse(delayed.body).access_token, /^fake-token-/);
  assert.strictEqual((await post(base, '/org/app/token', { username: 'alice', password: 'x' })).status, 400);

  const requests = await fake.requests({ clear: true });
  assert.deepStrictEqual(requests.map((r) => `${r.method} ${r.path}`),
    ['POST /org/app/token', 'POST /org/app/token']);
  assert.deepStrictEqual(JSON.parse(requests[1].body), { username: 'alice', password: 'x' });
  assert.deepStrictEqual(await fake.requests(), []);
});

test('each request record names the user its token was issued to, "" for none', async () => {
  const fake = await service;
  await fake.addUser('erin', 'pw');
  const token = JSON.parse((await post(fake.info.restServer, '/org/app/token', { username: 'erin', password: 'pw' })).body)
    .access_token;
  for (const authorization of [`Bearer ${token}`, 'Bearer not-issued']) {
    await fetch(`${fake.info.restServer}/org/app/security`, { headers: { Authorization: authorization } });
  }
  assert.deepStrictEqual((await fake.requests({ clear: true })).map((r) => [r.path, r.user]),
    [['/org/app/token', ''], ['/org/app/security', 'erin'], ['/org/app/security', '']]);
});

test('served files download byte for byte', async () => {
  const fake = await service;
  const bytes = Buffer.from([0, 1, 2, 255]);
  const { url } = await fake.serveFile('/files/picture.jpg', bytes, 'image/jpeg');
  const answer = await fetch(url);
  assert.strictEqual(answer.headers.get('content-type'), 'image/jpeg');
  assert.deepStrictEqual(Buffer.from(await answer.arrayBuffer()), bytes);
});

test('pushes and records when nobody is connected', async () => {
  const fake = await service;
  assert.strictEqual((await fake.push('bob', 'disconnect', { reason: 'USER_LOGIN_ANOTHER_DEVICE' })).told, 0);
  await fake.push('bob', 'muc', { operation: 'DESTROY', muc: 'g1', from: 'alice' });
  await fake.push('bob', 'multiDevice', { event: 'contact', operation: 'REMOVE', target: 'carol' });
  assert.match((await fake.send({ from: 'alice', to: 'bob', text: 'hello' })).id, /^\d+$/);
  assert.deepStrictEqual(await fake.frames(), []);
  assert.deepStrictEqual(await fake.connections(), []);
  const refused = await fake.tryCommand({ cmd: 'push', user: 'bob', kind: 'wave' });
  assert.deepStrictEqual(refused, { ok: false, error: 'unknown push kind "wave"' });
});

test('HTTPS: the REST server verifies with the CA file it names', async () => {
  const secure = await FakeService.start({ https: true });
  try {
    assert.match(secure.info.restServer, /^https:\/\/127\.0\.0\.1:\d+$/);
    const ca = fs.readFileSync(secure.info.caFile);
    const status = await new Promise((resolve, reject) => {
      https.get(`${secure.info.restServer}/org/app/security`, { ca }, (answer) => {
        answer.resume();
        resolve(answer.statusCode);
      }).on('error', reject);
    });
    assert.strictEqual(status, 401, 'no token, but the TLS exchange verified');
  } finally {
    assert.deepStrictEqual(await secure.stop(), { code: 0, signal: null });
  }
});
