'use strict';
// The main job: examples/chat.js against the fake service, as scripts/run runs it. Both users
// log in, each hears the other, the group is made and bob hears its message; exit 0 in time.
const { test } = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { useFakeService } = require('./support/fakeService');

const service = useFakeService();
const example = path.join(__dirname, '..', '..', 'examples', 'chat.js');

function run(ready, timeoutMs) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [example, JSON.stringify(ready)],
      { env: process.env, stdio: ['ignore', 'pipe', 'pipe'] });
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
  const { status, signal, stdout, stderr } = await run(fake.info, 60000);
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
