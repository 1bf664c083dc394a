// History through the receive loop: a logged-in session's connection thread reads 200 sync
// answers of 50 chat messages each that the fake message server pushes, and a chat handler
// counts the messages until it has all 10,000. Beside it, in the same run and against the
// same fake server, a raw socket that replayed the session's login bytes reads the same
// bytes and decodes them with the generated classes alone (length prefix, envelope, inflate,
// sync answer, every message body): what remains is the loopback and nothing of the client.
//
// Zlib is agreed at login in both rows. items_per_second is messages per second. The logs
// keep warnings and errors, as a deployed client's do, in a folder of the run's own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChatHandler.h"
#include "FakeMessageServer.h"
#include "FakeWire.h"
#include "FrameBytes.h"
#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVSessionManager.h"
#include "QuietMainLog.h"
#include "RawFrameSocket.h"
#include "TempDir.h"
#include "messagebody.pb.h"
#include "msync.pb.h"

namespace {

using quorvex::QVChatConfigs;
using quorvex::QVConfigManager;
using quorvex::QVLog;
using quorvex::QVPathUtil;
using quorvex::QVSessionManager;
using quorvex::test::FakeMessageServer;
using quorvex::bench::RawFrameSocket;
using quorvex::test::ReceivedFrame;
using quorvex::test::TempDir;
namespace pb = quorvex::pb;
namespace wire = quorvex::test::wire;

constexpr int kAnswers = 200;
constexpr int kMessagesPerAnswer = 50;
constexpr long kMessages = static_cast<long>(kAnswers) * kMessagesPerAnswer;
constexpr auto kAllArrive = std::chrono::seconds(60);

using quorvex::bench::quietMainLog;

// One page of history: 50 text messages from bob to alice.
std::vector<pb::Meta> historyPage(unsigned long long firstId) {
  std::vector<pb::Meta> metas;
  const pb::JID bob = wire::jid("bob", "d", "", "org#app");
  const pb::JID alice = wire::jid("alice", "d", "", "org#app");
  for (int i = 0; i < kMessagesPerAnswer; ++i) {
    const pb::MessageBody body = wire::textBody(
        pb::MessageBody_Type_CHAT, bob, alice,
        "See you at the station at eight, the train leaves at nine. #" + std::to_string(i));
    metas.push_back(wire::chatMeta(body, firstId + static_cast<unsigned long long>(i)));
  }
  return metas;
}

bool pushHistory(FakeMessageServer& server, int connection, const std::vector<pb::Meta>& page) {
  for (int i = 0; i < kAnswers; ++i) {
    if (!server.pushMetas(connection, page)) return false;
  }
  return true;
}

// Counts the chat messages the connection thread hands over.
class CountingHandler : public quorvex::protocol::ChatHandler {
 public:
  bool handleMessageList(std::vector<quorvex::protocol::Message*> const& messages, bool,
                         std::string) override {
    {
      std::lock_guard<std::mutex> guard(mMutex);
      mCount += static_cast<long>(messages.size());
    }
    mChanged.notify_all();
    return true;
  }
  void handleGroupReadAckStr(std::string) override {}

  long count() {
    std::lock_guard<std::mutex> guard(mMutex);
    return mCount;
  }
  bool waitFor(long count) {
    std::unique_lock<std::mutex> guard(mMutex);
    return mChanged.wait_for(guard, kAllArrive, [&] { return mCount >= count; });
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  long mCount = 0;
};

// A session logged in with a token to the fake server, as a private deployment.
class LoggedInSession {
 public:
  explicit LoggedInSession(const FakeMessageServer& server) {
    quietMainLog();
    const std::string work = mDir.file("work");
    const std::string resources = mDir.file("res");
    if (::mkdir(work.c_str(), 0700) != 0 || ::mkdir(resources.c_str(), 0700) != 0) {
      throw std::runtime_error("no work folder");
    }
    mConfigs = std::make_shared<QVChatConfigs>(resources, work, "org#app", 1);
    mConfigs->setLogLevel(QVLog::LOG_WARNING);
    mConfigs->privateConfigs()->setEnableDns(false);
    mConfigs->privateConfigs()->setChatServer(server.host());
    mConfigs->privateConfigs()->setChatPort(server.port());
    mConfigManager = std::make_shared<QVConfigManager>(
        nullptr, std::make_shared<QVPathUtil>(work, "", ""));
    mConfigManager->init(mConfigs);
    mSession = std::make_unique<QVSessionManager>(mConfigManager);
    mSession->getChatClient()->registerChatHandler(&mHandler);
    if (mSession->login("alice", "bench-token", QVSessionManager::TOKEN)->mErrorCode != 0) {
      throw std::runtime_error("the session did not log in");
    }
  }
  ~LoggedInSession() {
    mSession->logout();
    mSession->getChatClient()->removeChatHandler(&mHandler);
  }

  CountingHandler& handler() { return mHandler; }

 private:
  TempDir mDir;
  std::shared_ptr<QVChatConfigs> mConfigs;
  std::shared_ptr<QVConfigManager> mConfigManager;
  CountingHandler mHandler;
  std::unique_ptr<QVSessionManager> mSession;
};

// The chat messages of one received frame (length prefix and envelope), each body decoded;
// -1 when the frame is unusable.
long decodeMessages(const std::string& frame) {
  pb::MSync envelope;
  if (frame.size() < 4 || !envelope.ParseFromString(frame.substr(4))) return -1;
  if (envelope.command() != pb::MSync_Command_SYNC) return 0;
  std::string payload = envelope.payload();
  if (envelope.compress_algorimth() != 0) {
    bool inflated = false;
    payload = quorvex::test::zlibInflate(envelope.payload(), inflated);
    if (!inflated) return -1;
  }
  pb::CommSyncDL answer;
  if (!answer.ParseFromString(payload)) return -1;
  long messages = 0;
  for (const pb::Meta& meta : answer.metas()) {
    if (meta.ns() != pb::Meta_NameSpace_CHAT) continue;
    pb::MessageBody body;
    if (!body.ParseFromString(meta.payload())) return -1;
    ++messages;
  }
  return messages;
}

// A logged-in session (the server's connection 0) and a raw socket that replayed the
// session's login (connection 1), with the bytes of the whole history as the server writes
// them: pushed once to the raw socket and kept, so every round pushes those very bytes in one
// step and the server's own work is left out of the timings.
struct HistorySetup {
  HistorySetup() : session(server) {
    std::string login;
    for (const ReceivedFrame& frame : server.frames()) {
      if (frame.provision) {
        login = frame.raw;
        break;
      }
    }
    raw = std::make_unique<RawFrameSocket>(server.port());
    std::string frame;
    if (login.empty() || !raw->send(login) || !raw->readFrame(frame)) {
      throw std::runtime_error("the raw login was not answered");
    }
    if (!pushHistory(server, kRawConnection, historyPage(1000))) {
      throw std::runtime_error("the history could not be pushed");
    }
    for (int i = 0; i < kAnswers; ++i) {
      if (!raw->readFrame(frame)) throw std::runtime_error("the history did not arrive");
      history += frame;
    }
  }

  static constexpr int kSessionConnection = 0;
  static constexpr int kRawConnection = 1;
  FakeMessageServer server;
  LoggedInSession session;
  std::unique_ptr<RawFrameSocket> raw;
  std::string history;
};

void BM_SessionHistoryThroughTheReceiveLoop(benchmark::State& state) {
  HistorySetup setup;
  long expected = setup.session.handler().count();
  for (auto _ : state) {
    expected += kMessages;
    if (!setup.server.pushRaw(HistorySetup::kSessionConnection, setup.history) ||
        !setup.session.handler().waitFor(expected)) {
      state.SkipWithError("the history did not arrive");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_RawSocketHistory(benchmark::State& state) {
  HistorySetup setup;
  std::string frame;
  for (auto _ : state) {
    if (!setup.server.pushRaw(HistorySetup::kRawConnection, setup.history)) {
      state.SkipWithError("the history could not be pushed");
      return;
    }
    long received = 0;
    while (received < kMessages) {
      if (!setup.raw->readFrame(frame)) {
        state.SkipWithError("the history did not arrive");
        return;
      }
      const long messages = decodeMessages(frame);
      if (messages < 0) {
        state.SkipWithError("a frame did not decode");
        return;
      }
      received += messages;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

BENCHMARK(BM_SessionHistoryThroughTheReceiveLoop)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSocketHistory)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
