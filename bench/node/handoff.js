'use strict';
// Events per second from core threads to script, each beside the same traffic through a bare
// Napi::ThreadSafeFunction calling a script function, from 1 and 4 std::threads:
// - progress events through a "QVCallback"'s native part (QVNCallbackPart::onProgress, the
//   binding's hand-off) to its "onProgress" function;
// - received messages, one per event, through a "QVChatManagerListener"'s native part
//   (onReceiveMessages) to its "onReceiveMessages" function, which gets a new array holding a
//   new "QVMessage" object each time.
// Run by hand over the test build (a Google Benchmark program cannot host the script loop):
//
//   node bench/node/handoff.js [build/release/quorvex_test.node]
//
// Each line gives the median of the rounds, in events per second, and the ratio.
const path = require('node:path');

const addonPath = path.resolve(process.argv[2] ||
  path.join(__dirname, '..', '..', 'build', 'release', 'quorvex_test.node'));
const {
  QVCallback, QVCallbackObserverHandle, QVChatManagerListener, QVTextMessageBody,
  createSendMessage, __testHooks: hooks,
} = require(addonPath);

const eventsPerRound = 400000;
const rounds = 7;

function timed(start) {
  return new Promise((resolve) => {
    let received = 0;
    let began = 0;
    const onEvent = () => {
      if (++received === eventsPerRound) {
        const seconds = Number(process.hrtime.bigint() - began) / 1e9;
        hooks.joinThreads();
        hooks.joinChatEvents();
        resolve(eventsPerRound / seconds);
      }
    };
    began = process.hrtime.bigint();
    start(onEvent);
  });
}

function throughCallback(threads) {
  return timed((onEvent) => {
    const cb = new QVCallback(new QVCallbackObserverHandle());
    cb.onProgress = onEvent;
    hooks.startProgress(cb, threads, eventsPerRound / threads);
  });
}

function throughChatListener(threads) {
  return timed((onEvent) => {
    const listener = new QVChatManagerListener();
    listener.onReceiveMessages = onEvent;
    const message = createSendMessage('alice', 'bob', new QVTextMessageBody('hi'));
    hooks.startChatEvents(listener, message, threads, eventsPerRound / threads);
  });
}

function throughBare(threads) {
  return timed((onEvent) => {
    hooks.startBareThreadSafeFunction(onEvent, threads, eventsPerRound / threads);
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const format = (rate) => `${Math.round(rate).toLocaleString('en-US')} events/s`;

async function main() {
  // The hand-off holds the loop only while records are pending; the threads may not have
  // posted the first one yet.
  const keepAlive = setInterval(() => {}, 1000);
  const sources = [['QVCallback onProgress', throughCallback],
    ['QVChatManagerListener onReceiveMessages', throughChatListener]];
  for (const [name, through] of sources) {
    for (const threads of [1, 4]) {
      const ours = [];
      const bare = [];
      for (let round = 0; round < rounds; round++) {
        ours.push(await through(threads));
        bare.push(await throughBare(threads));
      }
      const a = median(ours);
      const b = median(bare);
      console.log(`${threads} thread(s): ${name} ${format(a)}, bare thread-safe function ` +
        `${format(b)}, ratio ${(a / b).toFixed(2)}`);
    }
  }
  clearInterval(keepAlive);
}

main();
