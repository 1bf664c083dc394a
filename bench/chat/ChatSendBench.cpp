// Send to success: a logged-in chat manager sends texts one after another to the fake message
// server, which acknowledges each the moment it has read it; every text is timed from
// sendMessage to its callback's success (stored in its conversation, queued, sent, answered,
// renamed, written back and reported on the callback thread). Beside it, in the same run and
// against the same fake server, a raw socket that replayed the session's login writes the
// very frame the chat manager wrote for a text and reads the acknowledgement's bytes back:
// what remains is the loopback, the server and nothing of the client.
//
// Zlib is agreed at login in both rows. Each row is 2,000 texts; p50 and p99 are in
// microseconds, items_per_second is texts per second. The logs keep warnings and errors, as a
// deployed client's do, in a folder of the run's own.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "FakeMessageServer.h"
#include "RoundTrips.h"
#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVPathUtil.h"
#include "QVSessionManager.h"
#include "QVTextMessageBody.h"
#include "QuietMainLog.h"
#include "RawFrameSocket.h"
#include "TempDir.h"

namespace {

using quorvex::QVCallback;
using quorvex::QVCallbackObserverHandle;
using quorvex::QVChatConfigs;
using quorvex::QVChatManager;
using quorvex::QVConfigManager;
using quorvex::QVDatabase;
using quorvex::QVError;
using quorvex::QVLog;
using quorvex::QVMessage;
using quorvex::QVPathUtil;
using quorvex::QVSessionManager;
using quorvex::QVTextMessageBody;
using quorvex::test::FakeMessageServer;
using quorvex::test::TempDir;

constexpr int kTexts = 2000;
constexpr auto kResultWait = std::chrono::seconds(10);
const char* const kText =
    "See you at the station at eight, the train leaves at nine. Bring the tickets.";

// The one result of one text.
class ResultWaiter {
 public:
  std::shared_ptr<QVCallback> callback() {
    return std::make_shared<QVCallback>(
        mHandle, [this] { return signal(true); },
        [this](std::shared_ptr<QVError>) { return signal(false); });
  }
  // True when the result came in time and was a success.
  bool waitForSuccess() {
    std::unique_lock<std::mutex> guard(mMutex);
    const bool came = mChanged.wait_for(guard, kResultWait, [&] { return mDone; });
    const bool succeeded = came && mSucceeded;
    mDone = false;
    return succeeded;
  }

 private:
  bool signal(bool succeeded) {
    {
      std::lock_guard<std::mutex> guard(mMutex);
      mDone = true;
      mSucceeded = succeeded;
    }
    mChanged.notify_all();
    return true;
  }

  QVCallbackObserverHandle mHandle;
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mDone = false;
  bool mSucceeded = false;
};

// A chat manager over a session logged in with a token to the fake server, as a private
// deployment, with the user's database open in a work folder of its own.
class LoggedInChat {
 public:
  explicit LoggedInChat(const FakeMessageServer& server) {
    quorvex::bench::quietMainLog();
    const std::string work = mDir.file("work");
    const std::string resources = mDir.file("res");
    if (::mkdir(work.c_str(), 0700) != 0 || ::mkdir(resources.c_str(), 0700) != 0) {
      throw std::runtime_error("no work folder");
    }
    QVLog::getInstance(1)->setLogPath(mDir.file("work"));
    mConfigs = std::make_shared<QVChatConfigs>(resources, work, "org#app", 1);
    mConfigs->setLogLevel(QVLog::LOG_WARNING);
    mConfigs->privateConfigs()->setEnableDns(false);
    mConfigs->privateConfigs()->setChatServer(server.host());
    mConfigs->privateConfigs()->setChatPort(server.port());
    auto pathUtil = std::make_shared<QVPathUtil>(work, "", "");
    mDatabase = std::make_shared<QVDatabase>(pathUtil);
    mConfigManager = std::make_shared<QVConfigManager>(mDatabase, pathUtil);
    mConfigManager->init(mConfigs);
    if (!mDatabase->open("alice", "", false)) throw std::runtime_error("no database");
    mSession = std::make_shared<QVSessionManager>(mConfigManager);
    if (mSession->login("alice", "bench-token", QVSessionManager::TOKEN)->mErrorCode != 0) {
      throw std::runtime_error("the session did not log in");
    }
    mChat = std::make_shared<QVChatManager>(mConfigManager, mSession, mDatabase,
                                            QVChatManager::Settings());
    mSession->addConnectionListener(mChat.get());
  }
  ~LoggedInChat() {
    mSession->logout();
    mChat->onDestroy();
    mSession->removeConnectionListener(mChat.get());
    mChat.reset();
    mSession.reset();
    mDatabase->close();
  }

  // Sends one text and waits for its success.
  bool sendText(ResultWaiter& waiter) {
    auto message = QVMessage::createSendMessage("alice", "bob",
                                                std::make_shared<QVTextMessageBody>(kText),
                                                QVMessage::CHAT);
    message->setCallback(waiter.callback());
    mChat->sendMessage(message);
    return waiter.waitForSuccess();
  }

 private:
  TempDir mDir;
  std::shared_ptr<QVChatConfigs> mConfigs;
  std::shared_ptr<QVDatabase> mDatabase;
  std::shared_ptr<QVConfigManager> mConfigManager;
  std::shared_ptr<QVSessionManager> mSession;
  std::shared_ptr<QVChatManager> mChat;
};

void BM_ChatManagerSendToSuccess(benchmark::State& state) {
  FakeMessageServer server;
  LoggedInChat chat(server);
  ResultWaiter waiter;
  quorvex::bench::timeRoundTrips(state, "a text did not succeed",
                                 [&] { return chat.sendText(waiter); });
  state.SetItemsProcessed(state.iterations());
}

void BM_RawSocketTextToAnswer(benchmark::State& state) {
  FakeMessageServer server;
  quorvex::bench::ClientFrames sent;
  {
    // The bytes the chat manager writes: its login and one text.
    LoggedInChat chat(server);
    ResultWaiter waiter;
    if (!chat.sendText(waiter)) {
      state.SkipWithError("the chat manager's frames could not be taken");
      return;
    }
    sent = quorvex::bench::clientFramesOf(server);
  }
  quorvex::bench::timeRawRoundTrips(state, server.port(), sent, "no answer to a raw text");
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ChatManagerSendToSuccess)
    ->Iterations(kTexts)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSocketTextToAnswer)
    ->Iterations(kTexts)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
