// The set-up of the chat-client tests: a fake message server on 127.0.0.1, a chat client with
// the real session-key cipher, a thread that plays the session manager's connection thread
// (connect, then receive steps), a journal of everything the listeners and handlers hear, the
// client's protocol log, and a clock the test moves by hand.
#ifndef QUORVEX_TESTS_PROTOCOL_CHATCLIENTFIXTURE_H
#define QUORVEX_TESTS_PROTOCOL_CHATCLIENTFIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChatClient.h"
#include "ChatClientRecorders.h"
#include "FakeMessageServer.h"
#include "QVCryptoAdapter.h"
#include "RecordingLogHandler.h"
#include "TempDir.h"

namespace quorvex {
namespace protocol {

// Connects and receives on one thread of its own, running the tasks it is given between two
// receive steps, as the session manager's connection queue does.
class ConnectionThread {
 public:
  explicit ConnectionThread(ChatClient& client);
  // Stops after the running step and joins.
  ~ConnectionThread();
  ConnectionThread(const ConnectionThread&) = delete;
  ConnectionThread& operator=(const ConnectionThread&) = delete;

  // Runs the task there and waits for it to finish.
  void run(const std::function<void()>& task);

 private:
  void loop();

  ChatClient& mClient;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<std::function<void()>> mTasks;
  bool mStopping = false;
  std::thread mThread;
};

class ChatClientTest : public ::testing::Test {
 protected:
  static constexpr const char* kToken = "$t$secret-token-1";
  static constexpr const char* kPassword = "secret-password-1";

  ChatClientTest();
  ~ChatClientTest() override;

  static std::string payloadIv();
  static JID userJid();

  // The cipher installed, the server's key given and encryption type 1 asked for.
  void useEncryption();
  // connect(false, 5) on the connection thread.
  bool connect();
  // connect() and wait for onConnect and, with `answeredQuery`, for the pong that answers
  // the unread query of the login (a script that answers it otherwise passes false), so that
  // no pong of the login arrives later than settle()'s.
  void logIn(bool answeredQuery = true);
  void disconnectOnConnectionThread(ConnectionError reason);

  // The frames the server received of one command, in order.
  std::vector<test::ReceivedFrame> framesOf(pb::MSync_Command command) const;
  std::vector<test::ReceivedFrame> provisions() const { return framesOf(pb::MSync_Command_PROVISION); }
  // Waits until the server holds `count` frames of the command.
  bool waitForFramesOf(pb::MSync_Command command, std::size_t count) const;
  // Pushes a pong and waits for its onPong: everything pushed before it has been handled.
  void settle();

  test::TempDir mLogFolder;
  test::FakeMessageServer mServer;
  Journal mJournal;
  RecordingListener mListener{mJournal};
  RecordingLogHandler mLog;
  std::unique_ptr<QVCryptoAdapter> mCipher;
  std::atomic<long long> mNow{1000};
  std::unique_ptr<ChatClient> mClient;
  std::unique_ptr<ConnectionThread> mThread;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PROTOCOL_CHATCLIENTFIXTURE_H
