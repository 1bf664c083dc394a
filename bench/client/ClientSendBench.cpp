// Sending through the whole client on loopback, each row beside its floor in the same run
// and against the same kind of fake message server (zlib agreed at login, no payload
// encryption). The floor of a text is a raw socket doing the same round trip (the very
// bytes the client wrote for such a message, and the acknowledgement's bytes read back: the
// loopback, the server and nothing of the client) plus one raw durable commit of one
// message-sized row in the store's journal mode (RawDurableCommits): what a text must cost
// at least for its success to mean that it is in the file.
//
//   ClientSendToAcknowledgement:  one text at a time, from sendMessage until its callback
//                                 reports success (stored, sent, answered, renamed, written
//                                 back); 2,000 texts. Beside it RawSocketSendToAcknowledgement
//                                 (the round trip alone) and Floor_RoundTripAndDurableCommit.
//   ClientBurstToLastSuccess:     300 texts handed to sendMessage at once, until the last
//                                 success; beside it Floor_300RoundTripsAndDurableCommits.
//                                 Also the time each of those calls held the calling thread
//                                 (call_p50_us, call_p99_us).
//   ClientSendMessageCall:        the time one sendMessage call holds the calling thread, the
//                                 pipeline otherwise idle (each success awaited untimed).
//
// p50 and p99 are in microseconds. syncs_per_text counts what the client asked of the disk
// per text (SyncCountingVfs: every xSync of every file). The logs keep warnings and errors,
// as a deployed client's do, in a folder of the run's own; the user's database is in a
// fresh work folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeMessageServer.h"
#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "QVChatClient.h"
#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVClient.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "QuietMainLog.h"
#include "RawFrameSocket.h"
#include "RawMessageRows.h"
#include "RoundTrips.h"
#include "SyncCountingVfs.h"
#include "TempDir.h"

namespace {

using quorvex::QVCallback;
using quorvex::QVCallbackObserverHandle;
using quorvex::QVChatConfigs;
using quorvex::QVClient;
using quorvex::QVClientSettings;
using quorvex::QVError;
using quorvex::QVMessage;
using quorvex::QVTextMessageBody;
using quorvex::bench::RawDurableCommits;
using quorvex::test::SyncCountingVfs;
using quorvex::test::FakeMessageServer;
using quorvex::test::TempDir;

constexpr int kRoundTrips = 2000;
constexpr int kBurst = 300;
constexpr int kBursts = 7;
constexpr auto kAnswerWait = std::chrono::seconds(60);

// A message of a few sentences, enough for zlib to shrink.
std::shared_ptr<QVMessage> chatMessage() {
  std::string text;
  for (int i = 0; i < 4; ++i) text += "See you at the station at eight, the train leaves at nine. ";
  return QVMessage::createSendMessage("alice", "bob", std::make_shared<QVTextMessageBody>(text),
                                      QVMessage::CHAT);
}

// Counts the successes the callbacks report, and wakes the sending thread.
class Outcomes {
 public:
  std::shared_ptr<QVCallback> callback(const QVCallbackObserverHandle& handle) {
    return std::make_shared<QVCallback>(
        handle, [this] { return count(mSucceeded); },
        [this](std::shared_ptr<QVError>) { return count(mFailed); });
  }
  // False when the send failed or its outcome did not come in time.
  bool waitForSuccesses(long count) {
    std::unique_lock<std::mutex> guard(mMutex);
    mChanged.wait_for(guard, kAnswerWait, [&] { return mSucceeded >= count || mFailed > 0; });
    return mSucceeded >= count && mFailed == 0;
  }

 private:
  bool count(long& counter) {
    {
      std::lock_guard<std::mutex> guard(mMutex);
      ++counter;
    }
    mChanged.notify_all();
    return true;
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  long mSucceeded = 0;
  long mFailed = 0;
};

// A whole client in a fresh work folder, logged in to the server with a token (no REST).
class LoggedInClient {
 public:
  explicit LoggedInClient(const FakeMessageServer& server) {
    SyncCountingVfs::install();
    quorvex::bench::quietMainLog();
    auto configs = std::make_shared<QVChatConfigs>(mDir.path(), mDir.path(), "org#app", 7);
    quorvex::QVChatPrivateConfigs* deployment = configs->privateConfigs();
    deployment->setEnableDns(false);
    deployment->setChatServer(server.host());
    deployment->setChatPort(server.port());
    mClient = QVClient::create(configs, QVClientSettings());
    mLoggedIn = mClient->loginWithToken("alice", "bench-token")->mErrorCode == QVError::NO_ERROR;
  }

  bool loggedIn() const { return mLoggedIn; }
  // Sends one message and waits for its success.
  bool roundTrip() {
    send(chatMessage());
    return waitForAll();
  }
  // Hands the message to sendMessage; the time the call took, in microseconds.
  double send(std::shared_ptr<QVMessage> message) {
    message->setCallback(mOutcomes.callback(mHandle));
    ++mSent;
    const auto start = std::chrono::steady_clock::now();
    mClient->chatClient()->getChatManager()->sendMessage(message);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
  }
  // Until every message sent so far has succeeded.
  bool waitForAll() { return mOutcomes.waitForSuccesses(mSent); }
  long sent() const { return mSent; }

 private:
  TempDir mDir;
  QVCallbackObserverHandle mHandle;
  Outcomes mOutcomes;
  long mSent = 0;
  bool mLoggedIn = false;
  std::unique_ptr<QVClient> mClient;  // last: gone before what its callbacks reach
};

// The syncs asked of the disk since `before`, per text of the run.
void countSyncs(benchmark::State& state, long long before, long texts) {
  state.counters["syncs_per_text"] =
      static_cast<double>(SyncCountingVfs::syncs() - before) / static_cast<double>(texts);
}

void BM_ClientSendToAcknowledgement(benchmark::State& state) {
  FakeMessageServer server;
  LoggedInClient client(server);
  if (!client.loggedIn()) {
    state.SkipWithError("the client did not log in");
    return;
  }
  const long long syncsBefore = SyncCountingVfs::syncs();
  quorvex::bench::timeRoundTrips(state, "a send did not succeed", [&] { return client.roundTrip(); });
  countSyncs(state, syncsBefore, static_cast<long>(state.iterations()));
}

// The bytes a client writes: its login and one message.
bool takeClientFrames(FakeMessageServer& server, quorvex::bench::ClientFrames& sent) {
  LoggedInClient client(server);
  if (!client.loggedIn() || !client.roundTrip()) return false;
  sent = quorvex::bench::clientFramesOf(server);
  return true;
}

void BM_RawSocketSendToAcknowledgement(benchmark::State& state) {
  FakeMessageServer server;
  quorvex::bench::ClientFrames sent;
  if (!takeClientFrames(server, sent)) {
    state.SkipWithError("the client's frames could not be taken");
    return;
  }
  quorvex::bench::timeRawRoundTrips(state, server.port(), sent, "no answer to a raw upload");
}

// The raw round trips, each followed by one durable commit, `perIteration` of them timed as
// one sample.
void runFloor(benchmark::State& state, int perIteration) {
  FakeMessageServer server;
  quorvex::bench::ClientFrames sent;
  RawDurableCommits commits;
  if (!commits.ready() || !takeClientFrames(server, sent)) {
    state.SkipWithError("the floor could not be set up");
    return;
  }
  quorvex::bench::timeRawRoundTrips(state, server.port(), sent, "no answer to a raw upload",
                                    perIteration, [&] { return commits.commitOne(); });
}

void BM_Floor_RoundTripAndDurableCommit(benchmark::State& state) { runFloor(state, 1); }

void BM_Floor_300RoundTripsAndDurableCommits(benchmark::State& state) {
  runFloor(state, kBurst);
}

void BM_ClientBurstToLastSuccess(benchmark::State& state) {
  FakeMessageServer server;
  LoggedInClient client(server);
  if (!client.loggedIn()) {
    state.SkipWithError("the client did not log in");
    return;
  }
  std::vector<double> calls;
  const long long syncsBefore = SyncCountingVfs::syncs();
  const long sentBefore = client.sent();
  quorvex::bench::timeRoundTrips(state, "a burst did not succeed", [&] {
    for (int i = 0; i < kBurst; ++i) calls.push_back(client.send(chatMessage()));
    return client.waitForAll();
  });
  countSyncs(state, syncsBefore, client.sent() - sentBefore);
  state.counters["call_p50_us"] = quorvex::bench::percentile(calls, 0.5);
  state.counters["call_p99_us"] = quorvex::bench::percentile(calls, 0.99);
}

void BM_ClientSendMessageCall(benchmark::State& state) {
  FakeMessageServer server;
  LoggedInClient client(server);
  if (!client.loggedIn()) {
    state.SkipWithError("the client did not log in");
    return;
  }
  std::vector<double> calls;
  for (auto _ : state) {
    calls.push_back(client.send(chatMessage()));
    state.PauseTiming();
    const bool succeeded = client.waitForAll();
    state.ResumeTiming();
    if (!succeeded) {
      state.SkipWithError("a send did not succeed");
      return;
    }
  }
  state.counters["p50_us"] = quorvex::bench::percentile(calls, 0.5);
  state.counters["p99_us"] = quorvex::bench::percentile(calls, 0.99);
}

BENCHMARK(BM_ClientSendToAcknowledgement)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSocketSendToAcknowledgement)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_RoundTripAndDurableCommit)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientBurstToLastSuccess)
    ->Iterations(kBursts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_300RoundTripsAndDurableCommits)
    ->Iterations(kBursts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientSendMessageCall)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
