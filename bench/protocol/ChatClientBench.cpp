// Send to tracked answer on loopback: a logged-in chat client sends a chat message with a
// tracking handler and the sending thread waits for the server's acknowledgement to reach
// that handler on the connection thread, as the chat manager's send does. Beside it, in the
// same run and against the same fake message server, a raw socket sends the very bytes the
// client wrote for that message and reads the acknowledgement's bytes back: what remains is
// the loopback, the server and nothing of the client.
//
// Zlib is agreed at login in both rows; the argument turns payload encryption off (0) or on
// (1). Each row is 10,000 round trips; p50 and p99 are in microseconds. The logs keep
// warnings and errors, as a deployed client's do: no frame dumps, no per-payload lines, and
// the main log goes to a folder of the run's own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChatClient.h"
#include "FakeMessageServer.h"
#include "Message.h"
#include "MessageBody.h"
#include "MessageBodyContent.h"
#include "RoundTrips.h"
#include "QuietMainLog.h"
#include "RawFrameSocket.h"
#include "QVCryptoAdapter.h"
#include "QVEncryptUtils.h"
#include "QVLog.h"

namespace {

using quorvex::QVCryptoAdapter;
using quorvex::QVEncryptUtils;
using quorvex::QVLog;
using quorvex::protocol::ChatClient;
using quorvex::protocol::ConnectionError;
using quorvex::protocol::ConnectionListener;
using quorvex::protocol::JID;
using quorvex::protocol::Message;
using quorvex::protocol::MessageBody;
using quorvex::protocol::MessageBodyContent;
using quorvex::protocol::SyncDL;
using quorvex::protocol::SyncTrackHandler;
using quorvex::test::FakeMessageServer;

constexpr int kRoundTrips = 10000;
constexpr auto kAnswerWait = std::chrono::seconds(10);

std::string payloadIv() {
  return std::string(reinterpret_cast<const char*>(QVEncryptUtils::initVector()),
                     QVEncryptUtils::kInitVectorLength);
}

using quorvex::bench::quietMainLog;

// A message of a few sentences, enough for zlib to shrink.
std::unique_ptr<Message> chatMessage() {
  auto* content = new MessageBodyContent(MessageBodyContent::TEXT);
  std::string text;
  for (int i = 0; i < 4; ++i) text += "See you at the station at eight, the train leaves at nine. ";
  content->setText(text);
  auto* body = new MessageBody(MessageBody::CHAT, JID("alice"), JID("bob"), content);
  return std::make_unique<Message>(JID("bob", "org#app", "d", ""), body, 0ULL);
}

// Wakes the sending thread when the connection thread hands it an answer.
class AnswerWaiter : public SyncTrackHandler, public ConnectionListener {
 public:
  void handleSync(const SyncDL&) override { signal(mAnswers); }
  void onConnect() override { signal(mConnects); }
  void onDisconnect(ConnectionError) override {}
  void onTLSConnect(quorvex::protocol::CertInfo const&) override {}
  void onPong() override {}
  void onRedirect(std::string const&, int) override {}

  long answers() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mAnswers;
  }
  bool waitForAnswers(long count) { return waitFor(mAnswers, count); }
  bool waitForConnect() { return waitFor(mConnects, 1); }

 private:
  void signal(long& counter) {
    {
      std::lock_guard<std::mutex> guard(mMutex);
      ++counter;
    }
    mChanged.notify_all();
  }
  bool waitFor(long& counter, long count) {
    std::unique_lock<std::mutex> guard(mMutex);
    return mChanged.wait_for(guard, kAnswerWait, [&] { return counter >= count; });
  }

  std::mutex mMutex;
  std::condition_variable mChanged;
  long mAnswers = 0;
  long mConnects = 0;
};

// A chat client logged in to the server, with its connection thread receiving.
class LoggedInClient {
 public:
  LoggedInClient(const FakeMessageServer& server, bool encrypt) {
    quietMainLog();
    mClient.registerConnectionListener(&mWaiter);
    mClient.setServer(server.host(), server.port());
    mClient.setJid(JID("alice", "org#app", "d", "bench"), "$t$bench-token");
    mClient.setCryptoHandler(&mCipher);
    if (encrypt) {
      mClient.setEncryptPublicKey(server.publicKeyPem());
      mClient.setEncryptType(quorvex::protocol::ENCRYPT_AES_128);
    }
    mReceiver = std::thread([this] {
      if (!mClient.connect(false, 5)) return;
      while (!mStop) mClient.recv(100000);
    });
    if (!mWaiter.waitForConnect()) throw std::runtime_error("the client did not log in");
  }
  ~LoggedInClient() {
    mStop = true;
    mReceiver.join();
    mClient.removeConnectionListener(&mWaiter);
    mClient.removeSyncHandler(&mWaiter);
  }

  ChatClient& client() { return mClient; }
  AnswerWaiter& waiter() { return mWaiter; }

 private:
  QVCryptoAdapter mCipher;
  AnswerWaiter mWaiter;
  ChatClient mClient;
  std::atomic<bool> mStop{false};
  std::thread mReceiver;
};

void BM_ChatClientSendToTrackedAnswer(benchmark::State& state) {
  FakeMessageServer server(FakeMessageServer::Options{payloadIv(), nullptr});
  LoggedInClient session(server, state.range(0) != 0);
  std::unique_ptr<Message> message = chatMessage();
  long answered = session.waiter().answers();
  quorvex::bench::timeRoundTrips(state, "no answer to a tracked send", [&] {
    return session.client().send(*message, &session.waiter(), -1, true) &&
           session.waiter().waitForAnswers(++answered);
  });
  state.SetLabel(state.range(0) ? "zlib+aes" : "zlib");
}

void BM_RawSocketSendToAnswer(benchmark::State& state) {
  FakeMessageServer server(FakeMessageServer::Options{payloadIv(), nullptr});
  quorvex::bench::ClientFrames sent;
  {
    // The bytes a chat client writes: its login and one tracked message.
    LoggedInClient session(server, state.range(0) != 0);
    std::unique_ptr<Message> message = chatMessage();
    const long answered = session.waiter().answers();
    if (!session.client().send(*message, &session.waiter(), -1, true) ||
        !session.waiter().waitForAnswers(answered + 1)) {
      state.SkipWithError("the client's frames could not be taken");
      return;
    }
    sent = quorvex::bench::clientFramesOf(server);
  }
  quorvex::bench::timeRawRoundTrips(state, server.port(), sent, "no answer to a raw upload");
  state.SetLabel(state.range(0) ? "zlib+aes" : "zlib");
}

BENCHMARK(BM_ChatClientSendToTrackedAnswer)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSocketSendToAnswer)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kRoundTrips)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
