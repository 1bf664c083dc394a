'use strict';
// The module's main job: two users, alice and bob, chatting through one service on this
// machine. Each gets an account and logs in with a client of their own; they exchange a
// message each way; alice makes a group with bob in it and posts to it. Every step and every
// event is printed as it happens; both log out at the end.
//
//   node examples/chat.js '{"restServer":"http://127.0.0.1:P","chatServer":"127.0.0.1","chatPort":Q}'
//
// The argument is the ready line of the test service (scripts/run starts it and passes it
// on). Every path of the run ends within kBoundMs: a step that fails, or does not happen in
// time, is printed, every user logged in is logged out, and the exit status is 1.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const quorvex = require('..');

const kBoundMs = 30000;

const service = JSON.parse(process.argv[2] || '{}');
if (!service.restServer || !service.chatServer || !service.chatPort) {
  console.error('usage: node examples/chat.js <ready line of the service>');
  process.exit(2);
}

const folders = [];
// The users logged in so far, to log out however the run ends.
const users = [];
// What the run waits for now, told when the bound runs out.
const awaited = new Set();
// Set once the run ends: the waits still polling stop.
let ended = false;

// The promise, noted in `awaited` until it settles.
function noted(what, promise) {
  awaited.add(what);
  return promise.finally(() => awaited.delete(what));
}

// One user's client, in a work folder of its own, pointed at the service.
function makeClient() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvex-chat-'));
  folders.push(folder);
  const configs = new quorvex.QVChatConfigs(folder, folder, 'demo#chat');
  const servers = configs.privateConfigs();
  servers.enableDns = false;
  servers.restServer = service.restServer;
  servers.chatServer = service.chatServer;
  servers.chatPort = service.chatPort;
  return quorvex.createQVClient(configs);
}

// Fails the run with what was being waited for.
function check(error, what) {
  if (error.errorCode !== 0) throw new Error(`${what}: ${error.errorCode} ${error.description}`);
}

// A user who creates an account, logs in and prints every message that reaches them.
function join(name, password) {
  const client = makeClient();
  check(client.createAccount(name, password), `${name} creates an account`);
  console.log(`${name}: account created`);
  check(client.login(name, password), `${name} logs in`);
  console.log(`${name}: logged in`);
  const user = { name, client, chat: client.getChatManager(), inbox: [], listener: null };
  users.push(user);

  const listener = new quorvex.QVChatManagerListener();
  listener.onReceiveMessages = (messages) => {
    for (const message of messages) {
      const where = message.chatType() === 1 ? ` in group ${message.to()}` : '';
      console.log(`${name} received from ${message.from()}${where}: ${message.bodies()[0].text()}`);
      user.inbox.push(message);
    }
  };
  user.chat.addListener(listener);
  user.listener = listener;
  return user;
}

// Sends text from user to `to` (a user, or a group with chatType 1); resolves once the
// service has taken it.
function send(user, to, text, chatType = 0) {
  const message = quorvex.createSendMessage(user.name, to, new quorvex.QVTextMessageBody(text),
    chatType);
  const callback = new quorvex.QVCallback(new quorvex.QVCallbackObserverHandle());
  const sent = new Promise((resolve, reject) => {
    callback.onSuccess = () => resolve();
    callback.onFail = (error) => reject(new Error(`sending "${text}": ${error.errorCode}`));
  });
  message.setCallback(callback);
  console.log(`${user.name} -> ${to}: ${text}`);
  user.chat.sendMessage(message);
  return noted(`the service to take "${text}"`, sent)
    .then(() => console.log(`${user.name}: "${text}" delivered to the service`));
}

// Resolves once a message with this text has reached user; stops looking once the run has
// ended.
function arrival(user, text) {
  return noted(`${user.name} to receive "${text}"`, new Promise((resolve) => {
    const look = () => {
      if (user.inbox.some((m) => m.bodies()[0].text() === text)) resolve();
      else if (!ended) setTimeout(look, 10);
    };
    look();
  }));
}

async function main() {
  const alice = join('alice', 'alice-secret');
  const bob = join('bob', 'bob-secret');

  await Promise.all([send(alice, 'bob', 'hello bob'), arrival(bob, 'hello bob')]);
  await Promise.all([send(bob, 'alice', 'hi alice'), arrival(alice, 'hi alice')]);

  const error = new quorvex.QVError();
  const setting = new quorvex.QVMucSetting(1, 200, false, '');
  const group = alice.client.getGroupManager()
    .createGroup('demo', 'alice and bob', 'welcome', setting, ['bob'], error);
  check(error, 'alice creates the group');
  const groupId = group.groupId();
  console.log(`alice: group "${group.groupSubject()}" created (${groupId}) with bob`);

  await Promise.all([send(alice, groupId, 'welcome to the group', 1),
    arrival(bob, 'welcome to the group')]);
}

// The one way the run ends: whoever is logged in is logged out, the work folders go, and the
// process exits with the status, whatever may still be pending.
function end(status, failure) {
  if (ended) return;
  ended = true;
  clearTimeout(bound);
  if (failure) console.error(failure);
  for (const user of users) {
    if (user.listener) user.chat.removeListener(user.listener);
    user.client.logout();
    console.log(`${user.name}: logged out`);
  }
  if (status === 0) console.log('done');
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
  process.exit(status);
}

// Events come from the module's own threads, which do not keep node's loop alive: this timer
// holds it until the run ends, and ends the run when a step takes too long.
const bound = setTimeout(() => {
  end(1, `not done within ${kBoundMs} ms, waiting for ${[...awaited].join(' and ') || 'the next step'}`);
}, kBoundMs);

main().then(() => end(0), (failure) => end(1, failure.message));
