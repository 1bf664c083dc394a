'use strict';
// Script objects whose own functions refer back to them are collected once script lets go:
// a callback whose function refers to its message or to itself, a listener whose function
// refers to itself, never registered or registered and removed again. What the core may
// still call is not: a registered listener, and a message whose send has not reported yet.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadTestAddon, turn, waitFor, collectUntil } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { makeClient, loggedInNewUser, workFolder } = require('./support/clients');
const { listenerKinds } = require('./support/listenerKinds');

const addon = loadTestAddon();
const { QVCallback, QVCallbackObserverHandle, QVFileMessageBody, QVTextMessageBody,
  createSendMessage, __testHooks: hooks } = addon;

const service = useFakeService();

const kMade = 200;
const kEnough = 190;  // 95 %
const kCollectMs = 10000;

const newCallback = () => new QVCallback(new QVCallbackObserverHandle());
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Counts the watched objects finalised so far.
function watcher() {
  let finalised = 0;
  const registry = new FinalizationRegistry(() => { finalised++; });
  return { watch: (object) => registry.register(object, null), finalised: () => finalised };
}

// Collects until at least `wanted` watched objects are finalised or the bound runs out;
// answers how many were.
async function collectAtLeast(watched, wanted) {
  const deadline = Date.now() + kCollectMs;
  while (watched.finalised() < wanted && Date.now() < deadline) {
    global.gc();
    await turn();
    await pause(5);
  }
  return watched.finalised();
}

// Makes kMade objects with make(), watching what each returns, and drops them.
function makeAndDrop(make) {
  const watched = watcher();
  (() => {
    for (let i = 0; i < kMade; i++) watched.watch(make());
  })();
  return watched;
}

// A file to send, in a folder of its own.
function attachment() {
  const file = path.join(workFolder(), 'attachment.txt');
  fs.writeFileSync(file, 'the attachment');
  return file;
}

// A logged-in user of its own, with a file to send.
async function sender(prefix) {
  const fake = await service;
  const { client, user } = await loggedInNewUser(addon, fake, prefix);
  return { fake, chat: client.getChatManager(), user, file: attachment() };
}

test('a callback whose function refers to its message, and one that refers to itself', async () => {
  const cases = [
    ['to its message, after setCallback', () => {
      const message = createSendMessage('alice', 'bob', new QVTextMessageBody('hi'));
      const callback = newCallback();
      callback.onSuccess = () => message.msgId();
      message.setCallback(callback);
      return message;
    }],
    ['to itself', () => {
      const callback = newCallback();
      callback.onFail = () => { callback.onSuccess = () => {}; };
      return callback;
    }],
  ];
  for (const [what, make] of cases) {
    const finalised = await collectAtLeast(makeAndDrop(make), kEnough);
    assert.ok(finalised >= kEnough, `${what}: ${finalised} of ${kMade} finalised`);
  }
});

test('a listener whose function removes it from its manager, never registered', async () => {
  const { client } = makeClient(addon, await service);
  for (const { cls, on, remove } of listenerKinds(addon, client)) {
    const finalised = await collectAtLeast(makeAndDrop(() => {
      const listener = new cls();
      listener[on] = () => remove(listener);
      return listener;
    }), kEnough);
    assert.ok(finalised >= kEnough, `${cls.name}: ${finalised} of ${kMade} finalised`);
  }
});

test('a listener that removes itself lives while registered and is collected once removed', async () => {
  const { client } = makeClient(addon, await service);
  for (const { cls, on, add, remove } of listenerKinds(addon, client)) {
    const weak = [];
    const watched = makeAndDrop(() => {
      const listener = new cls();
      listener[on] = () => remove(listener);
      add(listener);
      weak.push(new WeakRef(listener));
      return listener;
    });
    for (let i = 0; i < 5; i++) {
      global.gc();
      await turn();
    }
    assert.strictEqual(watched.finalised(), 0, `${cls.name}: none goes while registered`);
    for (const ref of weak.splice(0)) remove(ref.deref());
    const finalised = await collectAtLeast(watched, kEnough);
    assert.ok(finalised >= kEnough, `${cls.name}: ${finalised} of ${kMade} finalised once removed`);
  }
});

test('a client dropped while its listeners are registered goes with them', async () => {
  const fake = await service;
  const clients = 5;
  const watched = watcher();
  let all = 0;
  (() => {
    for (let i = 0; i < clients; i++) {
      const { client } = makeClient(addon, fake);
      for (const { cls, on, add, remove } of listenerKinds(addon, client)) {
        const listener = new cls();
        listener[on] = () => remove(listener);
        add(listener);
        watched.watch(listener);
        all++;
      }
      watched.watch(client);
      all++;
    }
  })();
  assert.strictEqual(await collectAtLeast(watched, all), all);
});

test('a message whose send has not reported yet stays until its report, and goes after it', async () => {
  const { fake, chat, user, file } = await sender('inflight');
  // The send is under way while script collects.
  await fake.answerTheUploadLate(1500);
  const watched = watcher();
  const reports = [];
  (() => {
    const message = createSendMessage(user, 'bob', new QVFileMessageBody(file));
    const callback = newCallback();
    callback.onSuccess = () => reports.push(['success', message.msgId() !== '', watched.finalised()]);
    callback.onFail = (error) => reports.push(['fail', error.errorCode, watched.finalised()]);
    message.setCallback(callback);
    chat.sendMessage(message);
    watched.watch(message);
    watched.watch(callback);
  })();
  await waitFor(() => {
    global.gc();
    return reports.length > 0;
  }, 'the report');
  assert.deepStrictEqual(reports, [['success', true, 0]]);
  await collectUntil(() => watched.finalised() === 2, 'the message and its callback after the report');
});

// The file body's download has failed: a download of a message still being sent has no
// remote file to fetch.
const kDownloadFailed = 2;
const kDownloadFailedCode = 403;
const downloadFailed = (message) => waitFor(
  () => message.bodies()[0].downloadStatus() === kDownloadFailed, 'the download\'s failure');

// Longer than any wait of the table below: its uploads are released by the test.
const kHeldMs = 60000;

// Each row sends a file message whose upload is held and sets callbacks on it, returning
// nothing or a promise of nothing (it may read the reports heard so far); `hears` is what
// each callback must hear, by name, the send's report last.
const setDuringTheSend = [
  ['a callback set once the send has begun',
    (message, chat, callback) => {
      chat.sendMessage(message);
      message.setCallback(callback('late'));
    }, [['late', 'success']]],
  ['a second callback set while the send is under way',
    (message, chat, callback) => {
      message.setCallback(callback('first'));
      chat.sendMessage(message);
      message.setCallback(callback('second'));
    }, [['second', 'success']]],
  ['a callback set through another object of the message',
    (message, chat, callback) => {
      chat.sendMessage(message);
      chat.conversationWithType('bob', 0).latestMessage().setCallback(callback('other'));
    }, [['other', 'success']]],
  ['a callback set once a download asked for during the send has reported to the first',
    async (message, chat, callback, reports) => {
      message.setCallback(callback('first'));
      chat.sendMessage(message);
      chat.downloadMessageAttachments(message);
      await waitFor(() => reports.length > 0, 'the download\'s report');
      message.setCallback(callback('late'));
    }, [['first', 'fail', kDownloadFailedCode], ['late', 'success']]],
  ['a callback set once a download asked for during a send without one has failed',
    async (message, chat, callback) => {
      chat.sendMessage(message);
      chat.downloadMessageAttachments(message);
      await downloadFailed(message);
      message.setCallback(callback('late'));
    }, [['late', 'success']]],
];

test('a callback set while a send is under way hears its report, however script drops it', async () => {
  const { fake, chat, user, file } = await sender('late');
  const uploads = async () => (await fake.requests()).filter((r) => r.path === '/org/app/chatfiles').length;
  for (const [what, run, hears] of setDuringTheSend) {
    // Held until the row has set its callbacks: however slow the machine, the send is still
    // under way when they are set.
    await fake.answerTheUploadLate(kHeldMs);
    const uploadsBefore = await uploads();
    const reports = [];
    const watched = watcher();
    await (async () => {
      const message = createSendMessage(user, 'bob', new QVFileMessageBody(file));
      watched.watch(message);
      await run(message, chat, (name) => {
        const callback = newCallback();
        callback.onSuccess = () => reports.push([name, 'success']);
        callback.onFail = (error) => reports.push([name, 'fail', error.errorCode]);
        return callback;
      }, reports);
    })();
    await collectUntil(() => watched.finalised() === 1, `${what}: the message's object`);
    assert.deepStrictEqual(reports, hears.slice(0, -1),
      `${what}: collected while the send is under way`);
    await waitFor(async () => (await uploads()) > uploadsBefore, `${what}: the upload`);
    await fake.releaseDelays();
    await waitFor(() => reports.length >= hears.length, `${what}: the report`);
    await turn();
    assert.deepStrictEqual(reports, hears, what);
  }
});

// Each row sets a callback whose function refers to its message while the message's send is
// under way; `heard` is what the callback must hear. Once the send has reported and script
// has let go of both, nothing holds the callback any more.
const setAsTheSendReports = [
  ['set while the send is under way',
    (message, callback) => message.setCallback(callback), ['success']],
  ['set between the read of a report and its release',
    (message, callback) => {
      hooks.reportSuccessAround(message, () => message.setCallback(callback));
    }, ['success', 'success']],
];

test('a callback set while a send is under way is let go once the send has reported', async () => {
  const { fake, chat, user, file } = await sender('letgo');
  for (const [what, set, heard] of setAsTheSendReports) {
    await fake.answerTheUploadLate(300);
    const reports = [];
    const watched = watcher();
    (() => {
      const message = createSendMessage(user, 'bob', new QVFileMessageBody(file));
      const callback = newCallback();
      callback.onSuccess = () => reports.push(message.msgId() === '' ? 'no id' : 'success');
      chat.sendMessage(message);
      set(message, callback);
      watched.watch(message);
      watched.watch(callback);
    })();
    await waitFor(() => reports.length >= heard.length, `${what}: the reports`);
    await turn();
    assert.deepStrictEqual(reports, heard, what);
    await collectUntil(() => watched.finalised() === 2, `${what}: the message and its callback`);
  }
});
