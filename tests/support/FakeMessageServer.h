// A small message server for tests and demonstrations: listens on 127.0.0.1 on a port of the
// system's choice, accepts any number of clients, reads every frame they send with its own
// reading of the wire format (FakeFrameCodec: never the client's frame, compression, cipher
// or chat-client code), records each one, and answers from a script per connection.
//
// Logging a client in takes no set-up: the default script answers a login with success
// (resource "r1", zlib), the unread query and every keep-alive with an empty unread answer,
// every delivered meta with an acknowledgement (status 0), and every queue request with an
// empty last page. A test changes what it needs, before the client connects or at any time:
//
//   FakeMessageServer server({payloadIv});
//   server.setDefaultScript(ConnectionScript().provisionAnswers(
//       {answer::encryptEnable(), answer::success()}));
//   ... connect the client to server.host(), server.port() ...
//   ASSERT_TRUE(server.waitForFrames(2));
//   EXPECT_EQ(server.frames()[1].provision->auth(), "$t$token");
//
// Payload encryption: the server holds an RSA-2048 key (the process-wide test key unless
// one is given); a client is handed publicKeyPem() (with answer 17 or 18, or out of band).
// The session key a login sends in encrypt_key is unwrapped with it, and from then on the
// connection's payloads are read and written under that key with the deployment's
// initialisation vector, which the server is given.
//
// Kept queues (keepMessages): messages the server keeps for a user across connections until
// the client acknowledges each page with its continuation, as a real server does
// (FakeKeptQueues). They answer before the connection's script, after its onFrame hook.
//
// Connections are numbered from 0 in the order they were accepted. Pushes (notices, pages,
// metas, provision answers, raw bytes, an end of the stream) go to a connection by number,
// after everything already queued on it. Hooks see each connection (FakeServerConnection)
// with the user name it logged in with, so a relay between users can be built on them:
// ConnectionScript::onFrame sees every frame first, and a hook may push to other
// connections.
//
// Threads: the server runs one thread of its own ("FakeMsgServer"), which alone touches the
// sockets. Every public member is safe from any thread. Script hooks and Reply::run
// functions run on the server's thread while it holds its lock: they may call any member
// except the waits, and must not block. The destructor stops the thread and closes every
// socket; no hook runs after it returns.
#ifndef QUORVEX_TESTS_FAKEMESSAGESERVER_H
#define QUORVEX_TESTS_FAKEMESSAGESERVER_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeFrameCodec.h"
#include "FakeKeptQueues.h"
#include "FakeServerConnection.h"
#include "FakeServerScript.h"
#include "ReferenceCipher.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {

class FakeMessageServer {
 public:
  struct Options {
    // The deployment's 16-byte initialisation vector of the payload cipher. Without it,
    // encrypted payloads are recorded as unreadable.
    std::string payloadIv;
    // The RSA key of the server, borrowed; null: sharedTestKey().
    const TestRsaKey* serverKey = nullptr;
  };

  // How long a wait lasts unless told otherwise: generous, for loaded and sanitized runs.
  static constexpr std::chrono::milliseconds kDefaultWait{20000};

  // Throws std::runtime_error when no listening socket or thread can be made.
  FakeMessageServer();
  explicit FakeMessageServer(Options options);
  ~FakeMessageServer();
  FakeMessageServer(const FakeMessageServer&) = delete;
  FakeMessageServer& operator=(const FakeMessageServer&) = delete;

  // An RSA-2048 key made once per process, on first use.
  static const TestRsaKey& sharedTestKey();

  std::string host() const { return "127.0.0.1"; }
  int port() const { return mPort; }
  const std::string& publicKeyPem() const;

  // --- Scripts ---
  // The script of every connection that has none of its own (copied at accept).
  void setDefaultScript(ConnectionScript script);
  // The script of connection `connection`, replacing the one it runs now if it is open.
  void setScript(int connection, ConnectionScript script);
  // One more page of the queue for that connection (an open one, or the next with that
  // number); false for a connection that is closed.
  bool addSyncPage(int connection, const std::string& queueName, SyncPage page);

  // --- Kept queues (FakeKeptQueues) ---
  // Messages for the user's queue, kept until acknowledged, served in pages of at most
  // pageSize to whichever connection of the user asks.
  void keepMessages(const std::string& userName, const pb::JID& queue,
                    const std::vector<pb::Meta>& metas, std::size_t pageSize);
  // How many messages of the queue no continuation has acknowledged yet.
  std::size_t keptMessageCount(const std::string& userName, const std::string& queueName) const;

  // --- Pushes; false when the connection does not exist or is no longer open ---
  bool push(int connection, const Replies& replies);
  bool pushNotice(int connection, const pb::JID& queue);
  bool pushPage(int connection, const pb::JID& queue, const SyncPage& page);
  // The metas in one sync answer without a queue, meta id or end mark.
  bool pushMetas(int connection, const std::vector<pb::Meta>& metas);
  bool pushRaw(int connection, const std::string& bytes);
  bool closeConnection(int connection);
  bool resetConnection(int connection);

  // --- Records ---
  // Every frame received, in the order read, across connections.
  std::vector<ReceivedFrame> frames() const;
  std::vector<ReceivedFrame> frames(int connection) const;
  std::size_t frameCount() const;
  int connectionCount() const;
  bool isOpen(int connection) const;
  bool clientClosed(int connection) const;
  // The user name connection `connection` logged in with ("" before a login).
  std::string userOf(int connection) const;
  // The newest open connection of the user, -1 when there is none.
  int connectionOf(const std::string& userName) const;
  // The connection itself, for hooks and for calls made while holding nothing else; null
  // for a number never accepted. Valid for the server's life; use it under lock() only.
  FakeServerConnection* connection(int index);
  // The server's lock, for a caller that reads a connection from another thread.
  std::unique_lock<std::recursive_mutex> lock() const;

  // --- Waits, each bounded; true when the condition held in time ---
  bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;
  bool waitForFrames(int connection, std::size_t count,
                     std::chrono::milliseconds timeout = kDefaultWait) const;
  bool waitForConnections(int count, std::chrono::milliseconds timeout = kDefaultWait) const;
  bool waitForClientClose(int connection,
                          std::chrono::milliseconds timeout = kDefaultWait) const;
  // Any condition over the frames recorded so far, checked whenever something changes.
  bool waitUntil(const std::function<bool(const std::vector<ReceivedFrame>&)>& condition,
                 std::chrono::milliseconds timeout = kDefaultWait) const;

 private:
  friend class FakeServerConnection;

  // For connections, under the lock.
  void record(const ReceivedFrame& frame);
  // The kept queues' answer to a frame of the user's connection; false when none is theirs.
  bool answerFromKeptQueues(const std::string& userName, const ReceivedFrame& frame,
                            Replies& replies);
  void changed();
  unsigned long long nextServerId() { return ++mServerId; }

  void run();
  void acceptWaiting();
  void wake();
  // Under the lock: the open connection with that number, or null.
  FakeServerConnection* openConnection(int connection) const;
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const;

  const TestRsaKey& mServerKey;
  FakeFrameCodec mCodec;
  int mPort = 0;
  int mListener = -1;
  int mWakeRead = -1;
  int mWakeWrite = -1;

  mutable std::recursive_mutex mMutex;
  mutable std::condition_variable_any mChanged;
  bool mStopping = false;
  ConnectionScript mDefaultScript;
  std::map<int, ConnectionScript> mScripts;  // for connections not accepted yet
  std::vector<std::unique_ptr<FakeServerConnection>> mConnections;
  std::vector<ReceivedFrame> mFrames;
  FakeKeptQueues mKeptQueues;
  unsigned long long mServerId = 0;

  std::thread mThread;  // last: starts once everything above exists
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEMESSAGESERVER_H
