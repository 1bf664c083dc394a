'use strict';
// The fake service program (qv_fake_service, path in QUORVEX_FAKE_SERVICE) for the script
// tests: a message server in relay mode and a REST server on 127.0.0.1, driven by one JSON
// command per line (tests/support/service/FakeServiceCommands.h lists them).
//
//   const service = useFakeService();              // one per test file, stopped after it
//   await (await service).addUser('alice', 'pw');  // script before a blocking client call,
//   ... client.login(...) ...                      // which the separate process serves,
//   const { frames } = await (await service).frames();  // read the records after it
//
// Every wait has a bound: starting, each answer, and stopping (after which the process is
// killed).
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const readline = require('node:readline');
const { after } = require('node:test');

const servicePath = process.env.QUORVEX_FAKE_SERVICE;
const kStartMs = 20000;
const kAnswerMs = 20000;
const kStopMs = 5000;

function withTimeout(promise, ms, what, onTimeout) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(() => {
      if (onTimeout) onTimeout();
      reject(new Error(`fake service: timed out ${what}`));
    }, ms);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

class FakeService {
  constructor(child, lines, ready) {
    this.child = child;
    this.lines = lines;
    this.info = ready;
    this.pending = [];
    this.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    lines.on('line', (line) => {
      const waiter = this.pending.shift();
      if (waiter) waiter.resolve(line);
    });
    this.exited.then(() => {
      for (const waiter of this.pending.splice(0)) waiter.reject(new Error('fake service ended'));
    });
  }

  static async start({ https = false } = {}) {
    assert.ok(servicePath, 'QUORVEX_FAKE_SERVICE must name the built qv_fake_service');
    const child = spawn(servicePath, https ? ['--https'] : [], { stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = readline.createInterface({ input: child.stdout });
    const first = new Promise((resolve, reject) => {
      lines.once('line', resolve);
      child.once('error', reject);
      child.once('exit', (code) => reject(new Error(`fake service exited with ${code}`)));
    });
    const ready = JSON.parse(await withTimeout(first, kStartMs, 'starting', () => child.kill('SIGKILL')));
    assert.strictEqual(ready.ready, true);
    return new FakeService(child, lines, ready);
  }

  // What a client's "QVChatPrivateConfigs" takes to reach this service.
  get privateConfig() {
    return {
      enableDns: false,
      chatServer: this.info.chatServer,
      chatPort: this.info.chatPort,
      restServer: this.info.restServer,
    };
  }

  // The answer object; a refused command rejects with the service's error text.
  async command(object) {
    const answer = await this.tryCommand(object);
    if (!answer.ok) throw new Error(`fake service: ${object.cmd}: ${answer.error}`);
    return answer;
  }

  // The answer object whatever it says.
  tryCommand(object) {
    const line = new Promise((resolve, reject) => this.pending.push({ resolve, reject }));
    this.child.stdin.write(`${JSON.stringify(object)}\n`);
    return withTimeout(line, kAnswerMs, `answering ${object.cmd}`).then(JSON.parse);
  }

  addUser(user, password) { return this.command({ cmd: 'addUser', user, password }); }
  script(answer) { return this.command({ cmd: 'script', ...answer }); }
  // The next chat-file upload is answered after delayMs, so a send of a file is under way
  // meanwhile.
  answerTheUploadLate(delayMs) {
    return this.script({
      method: 'POST', path: '/org/app/chatfiles', status: 200, delayMs, times: 1,
      body: JSON.stringify({ uri: `${this.info.restServer}/org/app/chatfiles`,
        entities: [{ uuid: 'f1', 'share-secret': 's1' }] }),
    });
  }
  serveFile(path, body, contentType) {
    const bytes = Buffer.isBuffer(body) ? { bodyBase64: body.toString('base64') } : { body };
    return this.command({ cmd: 'serveFile', path, contentType, ...bytes });
  }
  setMembers(muc, members) { return this.command({ cmd: 'setMembers', muc, members }); }
  refuse(user, code, reason, count = 1) { return this.command({ cmd: 'refuse', user, code, reason, count }); }
  history(page) { return this.command({ cmd: 'history', ...page }); }
  send(message) { return this.command({ cmd: 'send', ...message }); }
  push(user, kind, fields = {}) { return this.command({ cmd: 'push', user, kind, ...fields }); }
  async requests({ clear = false } = {}) { return (await this.command({ cmd: 'requests', clear })).requests; }
  async frames() { return (await this.command({ cmd: 'frames' })).frames; }
  async connections() { return (await this.command({ cmd: 'connections' })).connections; }
  // The REST answers that wait out a delay (answerTheUploadLate) go out now.
  releaseDelays() { return this.command({ cmd: 'releaseDelays' }); }

  // Asks the program to end; kills it when it has not within the bound. The exit status.
  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.stdin.end(`${JSON.stringify({ cmd: 'quit' })}\n`);
    }
    try {
      return await withTimeout(this.exited, kStopMs, 'stopping', () => this.child.kill('SIGKILL'));
    } finally {
      this.lines.close();
    }
  }
}

// A service for the calling test file, stopped when the file's tests are done.
function useFakeService(options) {
  const started = FakeService.start(options);
  after(async () => (await started).stop());
  return started;
}

module.exports = { FakeService, useFakeService };
