'use strict';
// The main job: examples/chat.js against the fake service, as scripts/run runs it. Both users
// log in, each hears the other, the group is made and bob hears its message; exit 0 in time.
// A run that fails says what failed, logs both users out and exits with 1 within its bound,
// and scripts/main-job leaves no service running after it.
const { test } = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { workFolder } = require('./support/clients');

const service = useFakeService();
const example = path.join(__dirname, '..', '..', 'examples', 'chat.js');

const root = path.join(__dirname, '..', '..');
// The example's own bound, and what the tests allow beyond it.
const kBoundMs = 30000;

// Runs command with args; resolves with its status and output, killing it after timeoutMs.
function run(command, args, timeoutMs) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { env: process.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, stdout, stderr });
    });
  });
}

test('two users chat one to one and in a group, in order, and the run ends by itself', async () => {
  const fake = await service;
  const started = Date.now();
  const { status, signal, stdout, stderr } =
    await run(process.execPath, [example, JSON.stringify(fake.info)], 60000);
  assert.strictEqual(status, 0, `exit ${status} ${signal}\n${stdout}\n${stderr}`);
  assert.ok(Date.now() - started < 60000);
  const lines = stdout.split('\n');
  const expected = [
    /^alice: logged in$/,
    /^bob: logged in$/,
    /^bob received from alice: hello bob$/,
    /^alice received from bob: hi alice$/,
    /^alice: group "demo" created \(\d+\) with bob$/,
    /^bob received from alice in group \d+: welcome to the group$/,
    /^alice: logged out$/,
    /^bob: logged out$/,
    /^done$/,
  ];
  let at = 0;
  for (const pattern of expected) {
    const found = lines.findIndex((line, i) => i >= at && pattern.test(line));
    assert.ok(found >= 0, `${pattern} after line ${at} in\n${stdout}`);
    at = found + 1;
  }
});

test('a service that refuses the first send: the run fails in time and leaves no service', async () => {
  // The service the job starts notes its process id on the way.
  const folder = workFolder('qv-main-job-');
  const pidFile = path.join(folder, 'service.pid');
  const service = path.join(folder, 'service');
  fs.writeFileSync(service,
    `#!/bin/sh\necho $$ > '${pidFile}'\nexec '${process.env.QUORVEX_FAKE_SERVICE}' "$@"\n`,
    { mode: 0o755 });
  const refusal = JSON.stringify({ cmd: 'refuse', user: 'alice', code: 508, reason: 'refused' });
  const started = Date.now();
  const { status, signal, stdout, stderr } =
    await run(path.join(root, 'scripts', 'main-job'), [service, refusal], kBoundMs + 30000);
  assert.ok(Date.now() - started < kBoundMs, `ended after ${Date.now() - started} ms`);
  assert.strictEqual(status, 1, `exit ${status} ${signal}\n${stdout}\n${stderr}`);
  assert.match(stderr, /^sending "hello bob": \d+$/m, 'what failed');
  const lines = stdout.split('\n');
  assert.ok(lines.includes('alice: logged out') && lines.includes('bob: logged out'), stdout);
  assert.ok(!lines.includes('done'), stdout);
  const pid = Number(fs.readFileSync(pidFile, 'utf8'));
  const running = () => {
    try {
      process.kill(pid, 0);
      return true;
    } catch (error) {
      return error.code !== 'ESRCH';
    }
  };
  await waitFor(() => !running(), 'the service to be gone', 10000);
});
