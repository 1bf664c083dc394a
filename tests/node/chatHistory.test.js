'use strict';
// History from the service and attachment downloads through "QVChatManager", against the fake
// service: the pages it scripts, the files it serves.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadTestAddon, waitFor } = require('./support/testAddon');
const { useFakeService } = require('./support/fakeService');
const { loggedInClient } = require('./support/clients');

const addon = loadTestAddon();
const {
  QVCallback, QVCallbackObserverHandle, QVChatManagerListener, QVCursorResult, QVError,
  QVFileMessageBody, QVMessage, createSendMessage,
} = addon;

const servicePromise = useFakeService();
let service;
let alice;
let chat;
const heard = { received: [], attachments: [] };
test.before(async () => {
  service = await servicePromise;
  alice = await loggedInClient(addon, service, 'alice');
  chat = alice.client.getChatManager();
  const listener = new QVChatManagerListener();
  listener.onReceiveMessages = (messages) => heard.received.push(...messages);
  listener.onMessageAttachmentsStatusChanged = (message, error) =>
    heard.attachments.push([message, error]);
  chat.addListener(listener);
});

// The history requests alice's connection has made so far.
async function historyRequests() {
  return (await service.frames()).filter((f) => f.user === 'alice' && f.roam);
}

// count messages from peer to alice, ids first + 0 .. first + count - 1, a second apart.
function scripted(peer, first, count) {
  return Array.from({ length: count }, (_, i) => ({
    id: first + i, from: peer, to: 'alice', chatType: 'chat', text: `${peer} ${i}`,
    timestamp: 2 ** 40 + (first + i) * 1000,
  }));
}
const ids = (messages) => messages.map((m) => m.msgId());

test('"fetchHistoryMessages": a page of 20 from the newest, then the rest from its cursor', async () => {
  await service.history({ user: 'alice', conversation: 'bob', messages: scripted('bob', 1000, 25) });
  const before = (await historyRequests()).length;
  const error = new QVError();
  const page = chat.fetchHistoryMessages('bob', 0, error);
  assert.strictEqual(error.errorCode, 0);
  assert.ok(page instanceof QVCursorResult);
  const requests = (await historyRequests()).slice(before);
  assert.strictEqual(requests.length, 1);
  assert.deepStrictEqual([requests[0].queue, requests[0].key], ['bob', '0']);
  // The 20 newest, oldest first; the cursor names the oldest of them.
  const first = page.result();
  assert.ok(first.every((m) => m instanceof QVMessage));
  assert.deepStrictEqual(ids(first), scripted('bob', 1005, 20).map((m) => String(m.id)));
  assert.strictEqual(page.nextPageCursor(), '1005');
  assert.deepStrictEqual(first.map((m) => m.bodies()[0].text()).slice(0, 2), ['bob 5', 'bob 6']);
  // Two calls: two arrays of new objects over the same messages.
  const again = page.result();
  assert.notStrictEqual(again, first);
  assert.notStrictEqual(again[0], first[0]);
  again[0].setAttribute('seen', true);
  assert.strictEqual(first[0].getAttribute('seen'), '1');

  const rest = chat.fetchHistoryMessages('bob', 0, error, 20, page.nextPageCursor());
  assert.deepStrictEqual(ids(rest.result()), ['1000', '1001', '1002', '1003', '1004']);
  assert.strictEqual(rest.nextPageCursor(), '');
});

test('"fetchHistoryMessages" optional arguments of the wrong kind keep 20 and the newest', async () => {
  await service.history({ user: 'alice', conversation: 'carol', messages: scripted('carol', 2000, 25) });
  const before = (await historyRequests()).length;
  const error = new QVError();
  const page = chat.fetchHistoryMessages('carol', 0, error, 'x', 5);
  const requests = (await historyRequests()).slice(before);
  assert.deepStrictEqual(requests.map((r) => r.key), ['0']);
  assert.strictEqual(page.result().length, 20);
  assert.strictEqual(page.result()[0].msgId(), '2005');
  assert.strictEqual(chat.fetchHistoryMessages('carol', 0), undefined);
  assert.strictEqual(chat.fetchHistoryMessages('carol', 0, null), undefined);
  assert.throws(() => chat.fetchHistoryMessages('carol', 0, new QVMessage()), TypeError);
  assert.strictEqual((await historyRequests()).length, before + 1);
});

test('"fetchHistoryMessages" of an empty history: [] and the cursor ""', () => {
  const page = chat.fetchHistoryMessages('dave', 0, new QVError());
  assert.deepStrictEqual(page.result(), []);
  assert.strictEqual(page.nextPageCursor(), '');
});

test('"getMessage" and the searches across every conversation read the stored history', () => {
  assert.strictEqual(chat.getMessage('1003').bodies()[0].text(), 'bob 3');
  assert.strictEqual(chat.getMessage('none').msgId(), undefined);
  const found = chat.loadMoreMessageByKeywords(2 ** 40 + 3000000, 'carol 2', 10, '', 0);
  assert.deepStrictEqual(found.map((m) => m.bodies()[0].text()).sort(),
    ['carol 20', 'carol 21', 'carol 22', 'carol 23', 'carol 24']);
  const texts = chat.loadMoreMessageByType(2 ** 40 + 3000000, 0, 3, 'bob', 0);
  assert.deepStrictEqual(ids(texts), ['1022', '1023', '1024']);
});

test('an image from the service: downloads report to the listener and the callback', async () => {
  const bytes = Buffer.from('the picture itself');
  const { url } = await service.serveFile('/files/picture.jpg', bytes, 'image/jpeg');
  const { id } = await service.send({
    from: 'erin', to: 'alice', contents: [{ type: 'IMAGE', remotePath: url, displayName: 'picture.jpg' }],
  });
  await waitFor(() => heard.received.some((m) => m.msgId() === id), 'the image');
  const image = heard.received.find((m) => m.msgId() === id);
  const about = () => heard.attachments.filter(([m]) => m.msgId() === id);
  // The thumbnail is fetched on its own first: its start and its end.
  await waitFor(() => about().length === 2, 'the thumbnail fetched');

  // Without a callback the listener hears the download start and end, the message first.
  chat.downloadMessageAttachments(image);
  await waitFor(() => about().length === 4, 'the download reported');
  for (const [message, error] of about()) {
    assert.ok(message instanceof QVMessage);
    assert.ok(error instanceof QVError);
    assert.strictEqual(error.errorCode, 0);
  }
  const stored = image.bodies()[0].localPath();
  assert.ok(stored.startsWith(alice.work), stored);
  assert.deepStrictEqual(fs.readFileSync(stored), bytes);

  // With a callback: progress, then success, and the bytes once more beside the first file.
  const events = [];
  const callback = new QVCallback(new QVCallbackObserverHandle());
  callback.onProgress = (percent) => events.push(['progress', percent]);
  callback.onSuccess = () => events.push(['success']);
  callback.onFail = (error) => events.push(['fail', error.errorCode]);
  image.setCallback(callback);
  assert.strictEqual(chat.downloadMessageAttachments(image), undefined);
  await waitFor(() => events.some(([kind]) => kind !== 'progress'), 'the outcome');
  assert.deepStrictEqual(events[events.length - 1], ['success']);
  assert.ok(events.slice(0, -1).length >= 1);
  assert.ok(events.slice(0, -1).every(([kind, percent]) => kind === 'progress' && percent <= 100));
  const second = image.bodies()[0].localPath();
  assert.notStrictEqual(second, stored);
  assert.deepStrictEqual(fs.readFileSync(second), bytes);
});

// A message still being sent has no remote file yet, so its download fails at once.
test('a download asked for during a send without a callback tells the listener its start', async () => {
  const file = path.join(alice.work, 'on its way.txt');
  fs.writeFileSync(file, 'the attachment');
  // The send is under way throughout the download.
  await service.answerTheUploadLate(300);
  const message = createSendMessage('alice', 'bob', new QVFileMessageBody(file));
  chat.sendMessage(message);
  chat.downloadMessageAttachments(message);
  const about = () => heard.attachments.filter(([m]) => m.msgId() === message.msgId());
  await waitFor(() => about().length === 2, 'the download\'s start and its failure');
  assert.deepStrictEqual(about().map(([, error]) => error.errorCode), [0, 403]);
});
