'use strict';
// The module's main job: two users, alice and bob, chatting through one service on this
// machine. Each gets an account and logs in with a client of their own; they exchange a
// message each way; alice makes a group with bob in it and posts to it. Every step and every
// event is printed as it happens; both log out at the end.
//
//   node examples/chat.js '{"restServer":"http://127.0.0.1:P","chatServer":"127.0.0.1","chatPort":Q}'
//
// The argument is the ready line of the test service (scripts/run starts it and passes it
// on). The run ends within kBoundMs, with exit status 1 if a step did not happen in time.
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

  const chat = client.getChatManager();
  const inbox = [];
  const listener = new quorvex.QVChatManagerListener();
  listener.onReceiveMessages = (messages) => {
    for (const message of messages) {
      const where = message.chatType() === 1 ? ` in group ${message.to()}` : '';
      console.log(`${name} received from ${message.from()}${where}: ${message.bodies()[0].text()}`);
      inbox.push(message);
    }
  };
  chat.addListener(listener);
  return { name, client, chat, inbox, listener };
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
  return sent.then(() => console.log(`${user.name}: "${text}" delivered to the service`));
}

// Resolves once a message with this text has reached user.
function arrival(user, text) {
  return new Promise((resolve) => {
    const look = () => {
      if (user.inbox.some((m) => m.bodies()[0].text() === text)) resolve();
      else setTimeout(look, 10);
    };
    look();
  });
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

  for (const user of [alice, bob]) {
    user.chat.removeListener(user.listener);
    user.client.logout();
    console.log(`${user.name}: logged out`);
  }
}

// Events come from the module's own threads, which do not keep node's loop alive: this timer
// holds it until the run ends, and ends the run when a step takes too long.
const bound = setTimeout(() => {
  console.error(`not done within ${kBoundMs} ms`);
  process.exitCode = 1;
  process.exit();
}, kBoundMs);

main()
  .then(() => console.log('done'))
  .catch((failure) => {
    console.error(failure.message);
    process.exitCode = 1;
  })
  .finally(() => {
    clearTimeout(bound);
    for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
  });
