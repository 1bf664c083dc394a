/*
 * Runs a message server on a loopback port for tests. One thread polls the listener, a wake pipe
 * and the open connections; each pass accepts clients, reads input, flushes every connection and
 * notifies mChanged. Test threads script connections, inspect recorded frames or hand over replies
 * with push(), which wakes that thread. mMutex guards the shared state and is released while
 * polling; it is recursive, so a wait condition or a holder of lock() may call other members.
 */
#include "FakeMessageServer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "LoopbackSocket.h"

namespace quorvex {
namespace test {

namespace {

// A poll that sleeps through nothing still looks again this often, so a missed wake-up
// costs little.
constexpr int kPollMs = 200;

// Resetting the descriptor to -1 makes a second call harmless and keeps a reused number from being
// closed by mistake.
void closeQuietly(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

}  // namespace

const TestRsaKey& FakeMessageServer::sharedTestKey() {
  // Built on the first call and shared by the servers that are given no key of their own.
  static const TestRsaKey key(2048);
  return key;
}

FakeMessageServer::FakeMessageServer() : FakeMessageServer(Options()) {}

FakeMessageServer::FakeMessageServer(Options options)
    : mServerKey(options.serverKey ? *options.serverKey : sharedTestKey()),
      mCodec(std::move(options.payloadIv), &mServerKey) {
  mListener = LoopbackSocket::bind("FakeMessageServer", mPort);
  int wake[2];
  // Both pipe ends are non-blocking, so wake() cannot hang on a full pipe and the draining loop
  // ends on an empty one. The listener is closed by hand on failure because the destructor does
  // not run when the constructor throws.
  if (::listen(mListener, 64) != 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    closeQuietly(mListener);
    throw std::runtime_error("FakeMessageServer: cannot listen on 127.0.0.1");
  }
  mWakeRead = wake[0];
  mWakeWrite = wake[1];
  ::fcntl(mListener, F_SETFL, ::fcntl(mListener, F_GETFL) | O_NONBLOCK);
  // Started last, since run() uses the descriptors set above at once.
  mThread = std::thread([this] { run(); });
}

FakeMessageServer::~FakeMessageServer() {
  {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mStopping = true;
  }
  wake();
  // Connections and descriptors are released only after the join, when nothing polls them any
  // more; that is also why no lock is needed here.
  mThread.join();
  mConnections.clear();
  closeQuietly(mListener);
  closeQuietly(mWakeRead);
  closeQuietly(mWakeWrite);
}

const std::string& FakeMessageServer::publicKeyPem() const { return mServerKey.publicPem(); }

void FakeMessageServer::run() {
  pthread_setname_np(pthread_self(), "FakeMsgServer");
  std::vector<pollfd> polled;
  // Plain pointers stay valid across a pass: closed connections remain in mConnections, and growth
  // of the vector moves only the unique_ptrs, not the connections.
  std::vector<FakeServerConnection*> polledConnections;
  for (;;) {
    polled.clear();
    polledConnections.clear();
    {
      std::lock_guard<std::recursive_mutex> guard(mMutex);
      if (mStopping) return;
      // The order matters below: the listener is entry 0, the wake pipe entry 1, and polled
      // connection i is entry i + 2.
      polled.push_back(pollfd{mListener, POLLIN, 0});
      polled.push_back(pollfd{mWakeRead, POLLIN, 0});
      for (const auto& connection : mConnections) {
        if (!connection->open()) continue;
        // POLLOUT is requested only with output waiting; an idle socket is nearly always writable
        // and would keep the loop spinning.
        const short events = connection->wantsToWrite() ? (POLLIN | POLLOUT) : POLLIN;
        polled.push_back(pollfd{connection->socket(), events, 0});
        polledConnections.push_back(connection.get());
      }
    }
    // Polls without the lock, so test threads can work meanwhile. After an interrupted poll the
    // zeroed revents make every entry look idle.
    if (::poll(polled.data(), polled.size(), kPollMs) < 0 && errno != EINTR) return;

    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mStopping) return;
    char drained[64];
    // Empties the pipe, because any byte left would end the next poll at once.
    while (::read(mWakeRead, drained, sizeof drained) > 0) {
    }
    // Connections accepted now are not in polledConnections, so their input is read in the next
    // pass.
    if (polled[0].revents & POLLIN) acceptWaiting();
    for (std::size_t i = 0; i < polledConnections.size(); ++i) {
      // Only the server's thread closes sockets, so a connection polled is still the one
      // that owns the descriptor unless it was closed in this very pass.
      FakeServerConnection* connection = polledConnections[i];
      if (connection->open() && (polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) {
        connection->readAvailable();
      }
    }
    // Covers all connections, including new ones and those given replies by push() during the
    // poll.
    for (const auto& connection : mConnections) connection->flush();
    mChanged.notify_all();
  }
}

// Accepts until no client is waiting. An index is the connection's place in order of arrival,
// starting at 0, and stays the same after it closes.
void FakeMessageServer::acceptWaiting() {
  for (;;) {
    const int socket = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const int index = static_cast<int>(mConnections.size());
    // A script set for this index is used up here; otherwise the connection gets its own copy of
    // the default, which later changes to the default do not reach.
    ConnectionScript script = mDefaultScript;
    const auto own = mScripts.find(index);
    if (own != mScripts.end()) {
      script = std::move(own->second);
      mScripts.erase(own);
    }
    mConnections.push_back(
        std::make_unique<FakeServerConnection>(*this, mCodec, index, socket, std::move(script)));
  }
}

void FakeMessageServer::wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  (void)!::write(mWakeWrite, &byte, 1);
}

// Takes no lock itself, so the caller has to hold mMutex.
void FakeMessageServer::record(const ReceivedFrame& frame) {
  mFrames.push_back(frame);
  mChanged.notify_all();
}

void FakeMessageServer::changed() { mChanged.notify_all(); }

// Returns null for an index out of range as well as for a closed connection. The caller holds
// mMutex.
FakeServerConnection* FakeMessageServer::openConnection(int connection) const {
  if (connection < 0 || connection >= static_cast<int>(mConnections.size())) return nullptr;
  FakeServerConnection* found = mConnections[static_cast<std::size_t>(connection)].get();
  return found->open() ? found : nullptr;
}

void FakeMessageServer::setDefaultScript(ConnectionScript script) {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  mDefaultScript = std::move(script);
}

void FakeMessageServer::setScript(int connection, ConnectionScript script) {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  // An accepted connection has its script replaced in place; a negative index also comes here and
  // is ignored. Scripts for later connections wait in mScripts until acceptWaiting() takes them.
  if (connection < static_cast<int>(mConnections.size())) {
    if (connection >= 0) mConnections[static_cast<std::size_t>(connection)]->script() = script;
    return;
  }
  mScripts[connection] = std::move(script);
}

bool FakeMessageServer::addSyncPage(int connection, const std::string& queueName, SyncPage page) {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  if (connection >= static_cast<int>(mConnections.size())) {
    auto own = mScripts.find(connection);
    // A future connection without a script of its own starts from a copy of the current default,
    // so the page is added to the default behaviour instead of replacing it.
    if (own == mScripts.end()) own = mScripts.emplace(connection, mDefaultScript).first;
    own->second.pages[queueName].push_back(std::move(page));
    return true;
  }
  FakeServerConnection* open = openConnection(connection);
  if (!open) return false;
  open->script().pages[queueName].push_back(std::move(page));
  return true;
}

void FakeMessageServer::keepMessages(const std::string& userName, const pb::JID& queue,
                                     const std::vector<pb::Meta>& metas, std::size_t pageSize) {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  mKeptQueues.keep(userName, queue, metas, pageSize);
}

std::size_t FakeMessageServer::keptMessageCount(const std::string& userName,
                                                const std::string& queueName) const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  return mKeptQueues.count(userName, queueName);
}

bool FakeMessageServer::answerFromKeptQueues(const std::string& userName,
                                             const ReceivedFrame& frame, Replies& replies) {
  const bool answered = mKeptQueues.answer(userName, frame, replies);
  // Answering may have dropped acknowledged messages, so waits that look at keptMessageCount()
  // must check again.
  if (answered) mChanged.notify_all();
  return answered;
}

bool FakeMessageServer::push(int connection, const Replies& replies) {
  {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    FakeServerConnection* open = openConnection(connection);
    if (!open) return false;
    open->send(replies);
  }
  // Without this the server's thread might sleep on for up to kPollMs before flushing. True means
  // the replies were handed over, not that the client has them.
  wake();
  return true;
}

bool FakeMessageServer::pushNotice(int connection, const pb::JID& queue) {
  return push(connection, answer::notice(queue));
}

bool FakeMessageServer::pushPage(int connection, const pb::JID& queue, const SyncPage& page) {
  return push(connection, answer::page(queue, page));
}

bool FakeMessageServer::pushMetas(int connection, const std::vector<pb::Meta>& metas) {
  pb::CommSyncDL answer;
  for (const pb::Meta& meta : metas) *answer.add_metas() = meta;
  // The variable does not hide the `answer` before `::`, because name lookup there ignores
  // variables.
  return push(connection, answer::sync(answer));
}

bool FakeMessageServer::pushRaw(int connection, const std::string& bytes) {
  return push(connection, answer::raw(bytes));
}

bool FakeMessageServer::closeConnection(int connection) {
  return push(connection, answer::close());
}

bool FakeMessageServer::resetConnection(int connection) {
  return push(connection, answer::reset());
}

std::vector<ReceivedFrame> FakeMessageServer::frames() const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  return mFrames;
}

std::vector<ReceivedFrame> FakeMessageServer::frames(int connection) const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  std::vector<ReceivedFrame> own;
  for (const ReceivedFrame& frame : mFrames) {
    if (frame.connection == connection) own.push_back(frame);
  }
  return own;
}

std::size_t FakeMessageServer::frameCount() const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  return mFrames.size();
}

int FakeMessageServer::connectionCount() const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  return static_cast<int>(mConnections.size());
}

bool FakeMessageServer::isOpen(int connection) const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  return openConnection(connection) != nullptr;
}

bool FakeMessageServer::clientClosed(int connection) const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  // Looks at mConnections directly, since openConnection() would give null for the closed
  // connections this is asked about.
  if (connection < 0 || connection >= static_cast<int>(mConnections.size())) return false;
  return mConnections[static_cast<std::size_t>(connection)]->clientClosed();
}

std::string FakeMessageServer::userOf(int connection) const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  if (connection < 0 || connection >= static_cast<int>(mConnections.size())) return "";
  return mConnections[static_cast<std::size_t>(connection)]->userName();
}

int FakeMessageServer::connectionOf(const std::string& userName) const {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  // Searches from the newest connection, so a user who has reconnected is found on the latest one.
  for (auto it = mConnections.rbegin(); it != mConnections.rend(); ++it) {
    if ((*it)->open() && (*it)->userName() == userName) return (*it)->index();
  }
  return -1;
}

// The lock ends with this call while the pointer lives as long as the server; hold lock() while
// using the connection.
FakeServerConnection* FakeMessageServer::connection(int index) {
  std::lock_guard<std::recursive_mutex> guard(mMutex);
  if (index < 0 || index >= static_cast<int>(mConnections.size())) return nullptr;
  return mConnections[static_cast<std::size_t>(index)].get();
}

std::unique_lock<std::recursive_mutex> FakeMessageServer::lock() const {
  return std::unique_lock<std::recursive_mutex>(mMutex);
}

bool FakeMessageServer::waitFor(const std::function<bool()>& condition,
                                std::chrono::milliseconds timeout) const {
  std::unique_lock<std::recursive_mutex> guard(mMutex);
  // The condition runs on the calling thread with mMutex held, first before any waiting and again
  // after each notification. Do not call this while holding lock(): the wait releases only one
  // level of the recursive mutex, and the server's thread would stay blocked.
  return mChanged.wait_for(guard, timeout, condition);
}

bool FakeMessageServer::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitFor([&] { return mFrames.size() >= count; }, timeout);
}

bool FakeMessageServer::waitForFrames(int connection, std::size_t count,
                                      std::chrono::milliseconds timeout) const {
  return waitFor(
      [&] {
        std::size_t own = 0;
        for (const ReceivedFrame& frame : mFrames) own += frame.connection == connection ? 1 : 0;
        return own >= count;
      },
      timeout);
}

bool FakeMessageServer::waitForConnections(int count, std::chrono::milliseconds timeout) const {
  return waitFor([&] { return static_cast<int>(mConnections.size()) >= count; }, timeout);
}

bool FakeMessageServer::waitForClientClose(int connection,
                                           std::chrono::milliseconds timeout) const {
  return waitFor(
      [&] {
        // A connection not yet accepted counts as not closed, so a test may start waiting before
        // the client connects.
        return connection >= 0 && connection < static_cast<int>(mConnections.size()) &&
               mConnections[static_cast<std::size_t>(connection)]->clientClosed();
      },
      timeout);
}

bool FakeMessageServer::waitUntil(
    const std::function<bool(const std::vector<ReceivedFrame>&)>& condition,
    std::chrono::milliseconds timeout) const {
  // The condition sees the live list under the lock, without a copy, so it must not keep
  // references to frames after it returns.
  return waitFor([&] { return condition(mFrames); }, timeout);
}

}  // namespace test
}  // namespace quorvex
