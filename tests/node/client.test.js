'use strict';
// "QVClient" against the fake service: construction, logins (synchronous and on a pool
// thread), accounts, the application key, HTTPS, the login information, devices, and what
// keeps a client alive.
const { test } = require('node:test');
const assert = require('node:assert');
const { loadTestAddon, waitFor, collectUntil, runChild, assertCleanExit } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const fs = require('node:fs');
const path = require('node:path');
const { makeClient, configsFor, logText, workFolder } = require('./support/clients');

const addon = loadTestAddon();
const { QVClient, QVChatConfigs, QVError, QVLoginInfo, QVDeviceInfo, createQVClient, __testHooks: hooks } = addon;
const service = useFakeService();

let serial = 0;
// A user of the service of its own, so tests do not meet each other's logins.
async function newUser(prefix = 'u') {
  const name = `${prefix}${++serial}`;
  const password = `pw-of-${name}-${process.pid}`;
  await (await service).addUser(name, password);
  return { name, password };
}

const methods = [
  'login', 'asyncLogin', 'loginWithToken', 'logout', 'getLoginInfo', 'changeAppkey',
  'addConnectionListener', 'removeConnectionListener', 'createAccount', 'getChatConfigs',
  'getChatManager', 'getContactManager', 'getGroupManager', 'getChatroomManager',
  'addMultiDevicesListener', 'removeMultiDevicesListener', 'clearAllMultiDevicesListeners',
  'getLoggedInDevicesFromServer', 'kickDevice', 'kickAllDevices', 'onNetworkChanged',
  'reconnect', 'disconnect',
];

test('making a client writes nothing into the working folder, only into its work folder', () => {
  const cwd = workFolder('qv-cwd-');
  const work = path.join(workFolder(), 'not', 'there', 'yet');
  const child = runChild(`
    const addon = require(process.env.QUORVEX_TEST_ADDON);
    const configs = new addon.QVChatConfigs(${JSON.stringify(work)}, ${JSON.stringify(work)}, 'org#app');
    const client = addon.createQVClient(configs);
    if (!addon.__testHooks.flushLog()) process.exitCode = 3;
  `, { cwd });
  assertCleanExit(child);
  assert.deepStrictEqual(fs.readdirSync(cwd), []);
  assert.match(fs.readFileSync(path.join(work, 'quorvexLog', 'quorvex.log'), 'utf8'),
    /init with sdkVersion/);
});

test('"QVClient" has its methods in order; a configuration object is required', async () => {
  const names = Object.getOwnPropertyNames(QVClient.prototype).filter((n) => n !== 'constructor');
  assert.deepStrictEqual(names, methods);
  assert.throws(() => createQVClient(), { message: 'Invalid params numbers.' });
  assert.throws(() => new QVClient('configs'), { message: 'Invalid params numbers.' });
  assert.throws(() => createQVClient(new QVError()), TypeError);
  const { configs } = configsFor(addon, await service);
  const client = new QVClient(configs);
  assert.ok(client instanceof QVClient);
  assert.strictEqual(client.getChatConfigs(), configs);
});

test('login: the name trimmed and lower-cased; second logins refused; logout empties the record', async () => {
  const fake = await service;
  const { name, password } = await newUser('alice');
  const { client } = makeClient(addon, fake);
  await fake.requests({ clear: true });
  assert.strictEqual(client.login(`  ${name.toUpperCase()} `), undefined, 'one argument');
  assert.deepStrictEqual(await fake.requests(), [], 'nothing sent');

  const loggedIn = client.login(`  ${name.toUpperCase()} `, password);
  assert.ok(loggedIn instanceof QVError);
  assert.strictEqual(loggedIn.errorCode, 0);
  const info = client.getLoginInfo();
  assert.ok(info instanceof QVLoginInfo);
  assert.strictEqual(info.loginUser(), name);
  assert.strictEqual(info.loginPassword(), password);
  assert.match(info.loginToken(), /^fake-token-/);

  const same = client.login(name.toUpperCase(), password);
  assert.deepStrictEqual([same.errorCode, same.description], [200, 'Same User is already login']);
  const other = client.login('bob', 'x');
  assert.deepStrictEqual([other.errorCode, other.description], [218, 'Another User is already login']);
  assert.strictEqual(client.changeAppkey('org#other').errorCode, 200);
  assert.strictEqual(client.changeAppkey(5), undefined);

  client.logout();
  assert.deepStrictEqual([info.loginUser(), info.loginPassword(), info.loginToken()], ['', '', '']);
  assert.strictEqual(client.changeAppkey('org#app').errorCode, 0);
});

test('a wrong password comes back as the core\'s code, not thrown; so does a token login', async () => {
  const { name } = await newUser();
  const { client } = makeClient(addon, await service);
  const wrong = client.login(name, 'not-the-password');
  assert.strictEqual(wrong.errorCode, 202);
  assert.strictEqual(client.getLoginInfo().loginUser(), '');
  assert.strictEqual(client.loginWithToken(name), undefined);
  assert.notStrictEqual(client.loginWithToken(name, 'not-a-token').errorCode, 0);
  client.logout();
});

test('accounts: created over REST, a second time refused with the core\'s code', async () => {
  const { client } = makeClient(addon, await service);
  const name = `new${++serial}`;
  assert.strictEqual(client.createAccount(name), undefined);
  assert.strictEqual(client.createAccount(name, 'pw').errorCode, 0);
  const again = client.createAccount(name, 'pw');
  assert.ok(again instanceof QVError);
  assert.notStrictEqual(again.errorCode, 0);
  assert.strictEqual(client.login(name, 'pw').errorCode, 0);
  client.logout();
});

test('neither the password nor the token reaches a log file or a log callback', async () => {
  const { name, password } = await newUser();
  const lines = [];
  const log = new addon.QVLog();
  const collect = (line) => lines.push(line);
  log.addLogCallback(collect);
  const { client } = makeClient(addon, await service);
  assert.strictEqual(client.login(name, password).errorCode, 0);
  const token = client.getLoginInfo().loginToken();
  client.logout();
  assert.ok(hooks.flushLog());
  await waitFor(() => lines.some((line) => line.includes('logout complete')), 'the log lines');
  log.removeLogCallback(collect);
  const text = logText();
  assert.ok(text.includes('logout complete'), 'the log files were read');
  for (const secret of [password, token]) {
    assert.ok(!text.includes(secret), `${secret} in a log file`);
    assert.ok(!lines.some((line) => line.includes(secret)), `${secret} given to a log callback`);
  }
});

test('asyncLogin returns at once; its function gets a "QVError" later on the loop thread', async () => {
  const fake = await service;
  const { name, password } = await newUser();
  const { client } = makeClient(addon, fake);
  await fake.requests({ clear: true });
  assert.strictEqual(client.asyncLogin(name, password, 5), undefined);
  assert.strictEqual(client.asyncLogin(name, password), undefined);
  assert.deepStrictEqual(await fake.requests(), [], 'nothing started');

  await fake.script({ method: 'POST', path: '/org/app/token', delayMs: 500, times: 1 });
  const order = [];
  let result;
  const started = Date.now();
  setTimeout(() => order.push('timer'), 50);
  assert.strictEqual(client.asyncLogin(name, password, function done(error) {
    order.push('login');
    result = { error, receiver: this, args: arguments.length };
  }), undefined);
  assert.ok(Date.now() - started < 400, 'returned before the token answer');
  await waitFor(() => result, 'the login\'s function');
  assert.deepStrictEqual(order, ['timer', 'login']);
  assert.ok(result.error instanceof QVError);
  assert.strictEqual(result.error.errorCode, 0);
  assert.strictEqual(result.args, 1);
  assert.deepStrictEqual(Object.keys(result.receiver), []);
  assert.strictEqual(client.getLoginInfo().loginUser(), name);

  const second = await new Promise((resolve) => client.asyncLogin(name, password, resolve));
  assert.strictEqual(second.errorCode, 200, 'refusals come the same way');
  assert.ok(hooks.flushLog());
  const text = logText();
  assert.ok(text.includes('AsyncExecute\n') && text.includes('AsyncExecuteComplete\n'));
  client.logout();
});

test('HTTPS: a login works with the service\'s CA given through the hook, and fails without', async () => {
  const { FakeService } = require('./support/fakeService');
  const secure = await FakeService.start({ https: true });
  try {
    await secure.addUser('sam', 'pw');
    const without = makeClient(addon, secure).client;
    assert.notStrictEqual(without.login('sam', 'pw').errorCode, 0);
    assert.deepStrictEqual(await secure.requests(), [], 'no request got through');
    assert.deepStrictEqual(await secure.frames(), []);
    without.logout();

    hooks.setHttpsCaFile(secure.info.caFile);
    const trusted = makeClient(addon, secure).client;
    assert.strictEqual(trusted.login('sam', 'pw').errorCode, 0);
    trusted.logout();
  } finally {
    hooks.setHttpsCaFile('');
    await secure.stop();
  }
});

test('devices: one "QVDeviceInfo" per device the service lists', async () => {
  const fake = await service;
  const { name, password } = await newUser();
  const { client } = makeClient(addon, fake);
  await fake.script({
    method: 'GET',
    path: `/org/app/users/${name}/resources`,
    status: 200,
    body: JSON.stringify({ data: [
      { res: 'r1', device_uuid: 'u1', device_name: 'phone' },
      { res: 'r2', device_uuid: 'u2', device_name: 'desk' },
    ] }),
    times: 1,
  });
  const error = new QVError();
  const devices = client.getLoggedInDevicesFromServer(name, password, error);
  assert.strictEqual(error.errorCode, 0);
  assert.strictEqual(devices.length, 2);
  assert.ok(devices.every((device) => device instanceof QVDeviceInfo));
  assert.deepStrictEqual(devices.map((d) => [d.resource, d.deviceUUID, d.deviceName]),
    [['r1', 'u1', 'phone'], ['r2', 'u2', 'desk']]);
  devices[0].resource = 5;
  assert.strictEqual(devices[0].resource, 'r1');
  devices[0].resource = 'x';
  assert.strictEqual(devices[0].resource, 'x');

  const empty = new QVError();
  assert.deepStrictEqual(client.getLoggedInDevicesFromServer('', password, empty), []);
  assert.strictEqual(empty.errorCode, 101);
  assert.strictEqual(client.getLoggedInDevicesFromServer(name, password), undefined);
  assert.throws(() => client.getLoggedInDevicesFromServer(name, password, {}), TypeError);

  const made = new QVDeviceInfo();
  made.deviceName = 'named';
  assert.deepStrictEqual([made.resource, made.deviceUUID, made.deviceName], [undefined, undefined, undefined]);
});

test('kickDevice sends the resource as one escaped path segment; kickAllDevices every device', async () => {
  const fake = await service;
  const { name, password } = await newUser();
  const { client } = makeClient(addon, fake);
  await fake.requests({ clear: true });
  const error = new QVError();
  assert.strictEqual(client.kickDevice(name, password, 'a/b c'), undefined);
  assert.deepStrictEqual(await fake.requests(), [], 'three arguments send nothing');
  assert.strictEqual(client.kickDevice(name, password, 'a/b c', error), undefined);
  assert.strictEqual(error.errorCode, 0);
  const kicks = (await fake.requests({ clear: true })).filter((r) => r.method === 'DELETE');
  assert.strictEqual(kicks.length, 1);
  assert.ok(kicks[0].target.endsWith(`/users/${name}/disconnect/a%2Fb%20c`), kicks[0].target);

  const all = new QVError();
  client.kickAllDevices(name, password, all);
  assert.strictEqual(all.errorCode, 0);
  const kickAll = (await fake.requests()).filter((r) => r.method === 'DELETE');
  assert.ok(kickAll[0].target.endsWith(`/users/${name}/disconnect`), kickAll[0].target);
});

test('a "QVLoginInfo" made by script holds nothing', () => {
  const info = new QVLoginInfo();
  assert.deepStrictEqual([info.loginUser(), info.loginPassword(), info.loginToken()],
    [undefined, undefined, undefined]);
});

test('a client dropped while its "QVLoginInfo" lives works on; dropping both closes the connection', async () => {
  const fake = await service;
  const { name, password } = await newUser();
  let clientRef;
  let info = (() => {
    const { client } = makeClient(addon, fake);
    clientRef = new WeakRef(client);
    assert.strictEqual(client.login(name, password).errorCode, 0);
    return client.getLoginInfo();
  })();
  for (let round = 0; round < 5; ++round) await collectUntil(() => true, 'a round');
  assert.ok(clientRef.deref(), 'the login information keeps the client');
  assert.strictEqual(info.loginUser(), name);
  const open = async () => (await fake.connections()).filter((c) => c.user === name && c.open);
  assert.strictEqual((await open()).length, 1);

  info = null;
  await collectUntil(() => clientRef.deref() === undefined, 'the client');
  const deadline = Date.now() + 20000;
  while ((await open()).length !== 0) {
    assert.ok(Date.now() < deadline, 'the service saw the connection close');
    global.gc();
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
});

test('a worker that logs in and ends, ends cleanly', async () => {
  const fake = await service;
  const { name, password } = await newUser();
  const { configs, work } = configsFor(addon, fake);
  void configs;
  const child = runChild(`
    const { Worker } = require('node:worker_threads');
    const source = \`
      const { workerData } = require('node:worker_threads');
      const addon = require(process.env.QUORVEX_TEST_ADDON);
      const configs = new addon.QVChatConfigs(workerData.work, workerData.work, 'org#app');
      Object.assign(configs.privateConfigs(), workerData.deployment);
      const client = addon.createQVClient(configs);
      const listener = new addon.QVConnectionListener();
      listener.onConnect = () => {};
      client.addConnectionListener(listener);
      const error = client.login(workerData.name, workerData.password);
      if (error.errorCode !== 0) throw new Error('login ' + error.errorCode);
    \`;
    const worker = new Worker(source, { eval: true, workerData: ${JSON.stringify({
      work, deployment: fake.privateConfig, name, password })} });
    worker.on('error', (e) => { console.error(e); process.exitCode = 3; });
    worker.on('exit', (code) => { console.log('worker exit', code); });
  `);
  assertCleanExit(child);
  assert.match(child.stdout, /worker exit 0/);
});

// The source of a script that logs in on a pool thread, the token answer held back, and ends
// its environment while the login runs: `end` is what ends it.
function loginThenEnd({ work, deployment, name, password, end }) {
  return `
    const addon = require(process.env.QUORVEX_TEST_ADDON);
    const configs = new addon.QVChatConfigs(${JSON.stringify(work)}, ${JSON.stringify(work)}, 'org#app');
    Object.assign(configs.privateConfigs(), ${JSON.stringify(deployment)});
    const client = addon.createQVClient(configs);
    const listener = new addon.QVConnectionListener();
    listener.onDisconnect = () => {};
    client.addConnectionListener(listener);
    client.asyncLogin(${JSON.stringify(name)}, ${JSON.stringify(password)}, () => {
      console.log('the login answered before the end');
    });
    setTimeout(() => { ${end} }, 100);
  `;
}

test('an environment that ends while an asyncLogin runs ends its client cleanly', async (t) => {
  const fake = await service;
  for (const [what, wrap] of [
    ['the main thread exits', (source) => source],
    ['a worker exits', (source) => `
      const { Worker } = require('node:worker_threads');
      const worker = new Worker(${JSON.stringify(source)}, { eval: true });
      worker.on('exit', (code) => console.log('worker exit', code));`],
  ]) {
    await t.test(what, async () => {
      const { name, password } = await newUser();
      const { work } = configsFor(addon, fake);
      await fake.script({ method: 'POST', path: '/org/app/token', delayMs: 1000, times: 1 });
      const child = runChild(wrap(loginThenEnd({
        work, deployment: fake.privateConfig, name, password, end: 'process.exit(0)' })));
      assertCleanExit(child);
      assert.doesNotMatch(child.stdout, /answered/, 'no function runs once the script has ended');
    });
  }
});
