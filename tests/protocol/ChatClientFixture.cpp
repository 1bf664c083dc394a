/*
 * Runs the chat client under test on a thread of its own and gives the tests ways to wait for it.
 * ConnectionThread alternates between queued tasks and short receive steps; connect() and
 * disconnectOnConnectionThread() go through its queue, so they never overlap a receive step. The
 * other helpers wait on the journal or on the frames the server received.
 */
#include "ChatClientFixture.h"

#include <chrono>

#include "FakeWire.h"
#include "QVEncryptUtils.h"
#include "QVLog.h"
#include "Waiting.h"

namespace quorvex {
namespace protocol {

namespace {

// One receive step waits this long for bytes (microseconds), so a task waits at most that.
constexpr int kReceiveStepUs = 5000;

}  // namespace

// mThread is the last member, so the mutex, the queue and the stop flag exist before loop() starts
// to use them.
ConnectionThread::ConnectionThread(ChatClient& client)
    : mClient(client), mThread([this] { loop(); }) {}

// Tasks still queued are not run, because loop() looks at the flag first. A run() waiting at that
// moment would never return, so the two must not overlap.
ConnectionThread::~ConnectionThread() {
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mStopping = true;
  }
  mWake.notify_all();
  mThread.join();
}

// The queued lambda may capture by reference because this call returns only after it has run.
// Calling it from the connection thread itself would block forever.
void ConnectionThread::run(const std::function<void()>& task) {
  test::Gate done;
  {
    std::lock_guard<std::mutex> guard(mMutex);
    mTasks.push_back([&] {
      task();
      done.open();
    });
  }
  mWake.notify_all();
  done.wait();
}

void ConnectionThread::loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> guard(mMutex);
      if (mStopping) return;
      if (!mTasks.empty()) {
        task = std::move(mTasks.front());
        mTasks.pop_front();
      }
    }
    if (task) {
      // The task runs without the mutex held, so other threads can queue more work meanwhile.
      task();
      continue;
    }
    if (mClient.recv(kReceiveStepUs) == ConnNoConnection) {
      std::unique_lock<std::mutex> guard(mMutex);
      // Without a connection there is nothing to receive, so the thread sleeps briefly instead of
      // spinning; a new task, such as a connect, wakes it early.
      mWake.wait_for(guard, std::chrono::microseconds(kReceiveStepUs),
                     [this] { return mStopping || !mTasks.empty(); });
    }
  }
}

ChatClientTest::ChatClientTest()
    : mServer(test::FakeMessageServer::Options{payloadIv(), nullptr}) {
  QVLog::getInstance(0)->setLogPath(mLogFolder.path());
  mClient = std::make_unique<ChatClient>();
  mClient->logInstance()->registerLogHandler(LogLevelDebug, 0xffffff, &mLog);
  mClient->registerConnectionListener(&mListener);
  mClient->setServer(mServer.host(), mServer.port());
  mClient->setJid(userJid(), kToken);
  mClient->setClock([this] { return mNow.load(); });
  // The thread starts last, when the client is fully set up. It may call the clock while a test
  // moves it, hence the atomic mNow.
  mThread = std::make_unique<ConnectionThread>(*mClient);
}

ChatClientTest::~ChatClientTest() {
  // The thread uses the client and so ends first; the log is destroyed once the client is gone.
  mThread.reset();
  mClient.reset();
  QVLog::destroy();
}

std::string ChatClientTest::payloadIv() {
  return std::string(reinterpret_cast<const char*>(QVEncryptUtils::initVector()),
                     QVEncryptUtils::kInitVectorLength);
}

JID ChatClientTest::userJid() { return JID("alice", "org#app", "d", "res"); }

void ChatClientTest::useEncryption() {
  mCipher = std::make_unique<QVCryptoAdapter>();
  mClient->setCryptoHandler(mCipher.get());
  mClient->setEncryptPublicKey(mServer.publicKeyPem());
  mClient->setEncryptType(ENCRYPT_AES_128);
}

bool ChatClientTest::connect() {
  bool connected = false;
  mThread->run([&] { connected = mClient->connect(false, 5); });
  return connected;
}

void ChatClientTest::logIn(bool answeredQuery) {
  // Both counts are taken before connecting, since the events may arrive before connect() returns.
  const int connects = mJournal.count("connect");
  const int pongs = mJournal.count("pong");
  ASSERT_TRUE(connect());
  ASSERT_TRUE(mJournal.waitFor("connect", connects + 1));
  if (answeredQuery) {
    ASSERT_TRUE(mJournal.waitFor("pong", pongs + 1));
  }
}

void ChatClientTest::disconnectOnConnectionThread(ConnectionError reason) {
  mThread->run([&] { mClient->disconnect(reason); });
}

std::vector<test::ReceivedFrame> ChatClientTest::framesOf(pb::MSync_Command command) const {
  std::vector<test::ReceivedFrame> found;
  for (const test::ReceivedFrame& frame : mServer.frames()) {
    if (frame.command() == command) found.push_back(frame);
  }
  return found;
}

bool ChatClientTest::waitForFramesOf(pb::MSync_Command command, std::size_t count) const {
  return mServer.waitUntil([&](const std::vector<test::ReceivedFrame>& frames) {
    std::size_t seen = 0;
    for (const test::ReceivedFrame& frame : frames) seen += frame.command() == command ? 1 : 0;
    return seen >= count;
  });
}

void ChatClientTest::settle() {
  // A pong still on its way from earlier would satisfy this wait too soon, so none may be
  // outstanding here.
  const int before = mJournal.count("pong");
  const int connection = mServer.connectionCount() - 1;
  ASSERT_TRUE(mServer.push(connection, test::answer::pong()));
  ASSERT_TRUE(mJournal.waitFor("pong", before + 1));
}

}  // namespace protocol
}  // namespace quorvex
