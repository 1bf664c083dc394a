'use strict';
// Clients of the test build for the script tests against the fake service: each in a fresh
// work folder of its own (removed when the test file ends), configured through its
// "QVChatPrivateConfigs" to reach the service.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after } = require('node:test');

const folders = [];
after(() => {
  for (const folder of folders.splice(0)) fs.rmSync(folder, { recursive: true, force: true });
});

function workFolder(prefix = 'qv-client-') {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  folders.push(folder);
  return folder;
}

// A "QVChatConfigs" object for the service, and the folder it works in.
function configsFor(addon, service, { appKey = 'org#app' } = {}) {
  const work = workFolder();
  const configs = new addon.QVChatConfigs(work, work, appKey);
  Object.assign(configs.privateConfigs(), service.privateConfig);
  return { configs, work };
}

function makeClient(addon, service, options) {
  const { configs, work } = configsFor(addon, service, options);
  return { client: addon.createQVClient(configs), configs, work };
}

// A client of user, who is added to the service first, logged in; logged out when the test
// file ends.
async function loggedInClient(addon, service, user, password = 'secret-pw') {
  const made = makeClient(addon, service);
  await service.addUser(user, password);
  const error = made.client.login(user, password);
  assert.strictEqual(error.errorCode, 0, `${user} logs in: ${error.description}`);
  after(() => made.client.logout());
  return { ...made, user };
}

let serial = 0;
// A client of a new user of its own (prefix and a number), logged in as loggedInClient does;
// service may still be the promise of useFakeService.
async function loggedInNewUser(addon, service, prefix) {
  return loggedInClient(addon, await service, `${prefix}${++serial}`);
}

// The text of every log file under the folders made so far.
function logText() {
  let text = '';
  const visit = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory()) visit(file);
      else if (/\.log/.test(entry.name)) text += fs.readFileSync(file, 'utf8');
    }
  };
  for (const folder of folders) visit(folder);
  return text;
}

module.exports = { workFolder, configsFor, makeClient, loggedInClient, loggedInNewUser, logText };
