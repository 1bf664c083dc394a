// Send to acknowledgement through the whole client on loopback: a logged-in client's chat
// manager sends a text message and the sending thread waits for the message's callback to
// report success, which comes once the fake message server's acknowledgement has reached
// the client, been matched to the message and stored with it. Beside it, in the same run
// and against the same kind of fake message server, a raw socket sends the very bytes the
// client wrote for such a message and reads the acknowledgement's bytes back: what remains
// is the loopback, the server and nothing of the client.
//
// Zlib is agreed at login in both rows, no payload encryption. Each row is 2,000 round
// trips; p50 and p99 are in microseconds. The logs keep warnings and errors, as a deployed
// client's do, in a folder of the run's own; the user's database is in a fresh work folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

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
#include "RoundTrips.h"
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
using quorvex::test::FakeMessageServer;
using quorvex::test::TempDir;

constexpr int kRoundTrips = 2000;
constexpr auto kAnswerWait = std::chrono::seconds(10);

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
    std::shared_ptr<QVMessage> message = chatMessage();
    message->setCallback(mOutcomes.callback(mHandle));
    mClient->chatClient()->getChatManager()->sendMessage(message);
    return mOutcomes.waitForSuccesses(++mSent);
  }

 private:
  TempDir mDir;
  QVCallbackObserverHandle mHandle;
  Outcomes mOutcomes;
  long mSent = 0;
  bool mLoggedIn = false;
  std::unique_ptr<QVClient> mClient;  // last: gone before what its callbacks reach
};

void BM_ClientSendToAcknowledgement(benchmark::State& state) {
  FakeMessageServer server;
  LoggedInClient client(server);
  if (!client.loggedIn()) {
    state.SkipWithError("the client did not log in");
    return;
  }
  quorvex::bench::timeRoundTrips(state, "a send did not succeed", [&] { return client.roundTrip(); });
}

void BM_RawSocketSendToAcknowledgement(benchmark::State& state) {
  FakeMessageServer server;
  quorvex::bench::ClientFrames sent;
  {
    // The bytes a client writes: its login and one message.
    LoggedInClient client(server);
    if (!client.loggedIn() || !client.roundTrip()) {
      state.SkipWithError("the client's frames could not be taken");
      return;
    }
    sent = quorvex::bench::clientFramesOf(server);
  }
  quorvex::bench::timeRawRoundTrips(state, server.port(), sent, "no answer to a raw upload");
}

BENCHMARK(BM_ClientSendToAcknowledgement)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSocketSendToAcknowledgement)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
