/*
 * Plays scripted HTTP or HTTPS exchanges over real sockets and records each parsed request.
 * start() hands a Listener to a background thread; for each accepted socket a worker thread wraps
 * it in a Connection, lets httplib parse the request, and reaches Listener::answer() through a
 * thread-local pointer. That calls receive(), which records the request, picks the answer and sits
 * out its delay, and then the answer is turned into an httplib response. mMutex guards scripts,
 * records, the stop flag and the release count; mChanged wakes the threads waiting for any of
 * them.
 */
#include "FakeHttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "TestCertificate.h"

namespace quorvex {
namespace test {

namespace {

const char kHost[] = "127.0.0.1";
const std::chrono::milliseconds kReadTimeout(5000);
const std::chrono::milliseconds kWriteTimeout(5000);
// Upper bound on one sleep in the wait loops, so a stop or a departed client is noticed within
// about 10 ms instead of after the whole timeout.
const std::chrono::milliseconds kWaitSlice(10);
// A stalled answer never outlives this, even when its client never leaves.
const std::chrono::milliseconds kLongestStall(60000);
const size_t kReadChunk = 4096;
const size_t kBodyPiece = 4096;

// A server that writes to a client which has gone away must not kill the test process.
void ignoreBrokenPipes() {
  // The signal disposition belongs to the whole process, so setting it once is enough. Plain
  // sockets also pass MSG_NOSIGNAL, but SSL_write does its own socket write and depends on this.
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void addressOf(int socket, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int result = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                          : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  // On failure, or for an address that is not IPv4, ip and port keep the values the caller gave
  // them.
  if (result != 0 || address.ss_family != AF_INET) return;
  const auto* inet = reinterpret_cast<const sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(inet->sin_port);
}

}  // namespace

// One accepted connection, plain or TLS, as the stream httplib parses and answers; it keeps
// every byte it reads for the request's record.
class FakeHttpServer::Connection : public httplib::Stream {
 public:
  Connection(const FakeHttpServer& owner, int socket, SSL* tls)
      : mOwner(owner), mSocket(socket), mTls(tls) {}

  // Frees the TLS session before closing the socket it writes to. A dropped connection skips
  // SSL_shutdown, so the client gets no close notification and sees the stream break off.
  ~Connection() override {
    if (mTls) {
      if (!mDropped) SSL_shutdown(mTls);
      SSL_free(mTls);
    }
    ::shutdown(mSocket, SHUT_RDWR);
    ::close(mSocket);
  }

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool is_readable() const override { return waitReadable(kReadTimeout); }

  bool is_writable() const override { return !mDropped && pollFor(POLLOUT, kWriteTimeout); }

  // Serves buffered bytes first and receives at most one more chunk when there are none, so a call
  // may return less than asked. End of stream, an error, a timeout and a stopping server are all
  // reported as -1.
  ssize_t read(char* data, size_t size) override {
    if (mBuffered.empty() && !fill()) return -1;
    const size_t count = std::min(size, mBuffered.size());
    std::copy(mBuffered.begin(), mBuffered.begin() + static_cast<long>(count), data);
    mBuffered.erase(0, count);
    return static_cast<ssize_t>(count);
  }

  using httplib::Stream::write;
  // Loops because one send may take only part of the data; the result is either the full size or
  // -1. After drop() every write fails, which is how a dropped answer leaves the client without a
  // single byte.
  ssize_t write(const char* data, size_t size) override {
    if (mDropped) return -1;
    size_t written = 0;
    while (written < size) {
      const ssize_t sent = mTls ? SSL_write(mTls, data + written, static_cast<int>(size - written))
                                : ::send(mSocket, data + written, size - written, MSG_NOSIGNAL);
      if (sent <= 0) return -1;
      written += static_cast<size_t>(sent);
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    addressOf(mSocket, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    addressOf(mSocket, false, ip, port);
  }
  int socket() const override { return mSocket; }

  const std::string& raw() const { return mRaw; }
  // Nothing more is sent; the connection closes when the exchange ends.
  void drop() { mDropped = true; }

  // After a whole request, curl sends nothing until it has the answer: anything readable
  // now is the client closing (or resetting) the connection.
  bool peerHasLeft() const {
    if (mTls && SSL_pending(mTls) > 0) return true;
    // The zero timeout makes this a mere look, so it can be called with the server's mutex held.
    // Errors and hang-ups are reported by poll even though they are not requested.
    pollfd entry{mSocket, POLLIN | POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0;
  }

 private:
  // Waits in short slices so that stop() can interrupt it. A true result may also mean a hang-up
  // or an error, which the following read or write then reports. isStopping() locks the server's
  // mutex, so never call this while holding it.
  bool pollFor(short events, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!mOwner.isStopping()) {
      pollfd entry{mSocket, events, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(kWaitSlice.count()));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return false;
  }

  bool waitReadable(std::chrono::milliseconds timeout) const {
    // Bytes OpenSSL has already decrypted no longer show on the socket; polling alone could time
    // out with data at hand.
    if (!mBuffered.empty() || (mTls && SSL_pending(mTls) > 0)) return true;
    return pollFor(POLLIN, timeout);
  }

  bool fill() {
    if (!waitReadable(kReadTimeout)) return false;
    char chunk[kReadChunk];
    const ssize_t received = mTls ? SSL_read(mTls, chunk, sizeof chunk)
                                  : ::recv(mSocket, chunk, sizeof chunk, 0);
    if (received <= 0) return false;
    // Both strings get the same bytes, but read() erases only from mBuffered; mRaw keeps growing
    // and is what receive() parses.
    mBuffered.append(chunk, static_cast<size_t>(received));
    mRaw.append(chunk, static_cast<size_t>(received));
    return true;
  }

  const FakeHttpServer& mOwner;
  // The connection owns the socket and the TLS session; mTls is null for plain HTTP.
  int mSocket;
  SSL* mTls;
  bool mDropped = false;
  std::string mBuffered;
  std::string mRaw;
};

// httplib's server with the connection handling replaced by ours, so that the raw bytes of
// each request are kept and TLS uses the test certificate.
class FakeHttpServer::Listener : public httplib::Server {
 public:
  // Takes ownership of the TLS context; null means plain HTTP. Every path goes to the same
  // handler, since choosing an answer is left to the server's scripts. The handler is given no
  // stream by httplib, hence the thread-local connection.
  Listener(FakeHttpServer& owner, SSL_CTX* tls) : mOwner(owner), mTls(tls) {
    const std::string every = ".*";
    auto serve = [this](const httplib::Request&, httplib::Response& response) {
      answer(*sCurrentConnection, response);
    };
    Get(every, serve);
    Post(every, serve);
    Put(every, serve);
    Patch(every, serve);
    Delete(every, serve);
    Options(every, serve);
  }

  ~Listener() override { SSL_CTX_free(mTls); }

 private:
  // Runs on httplib's worker threads, one connection at a time per thread.
  bool process_and_close_socket(int socket) override {
    SSL* tls = nullptr;
    if (mTls) {
      tls = SSL_new(mTls);
      // A failed handshake ends here with nothing recorded, because no request was read. SSL_free
      // accepts the null left by a failed SSL_new.
      if (!tls || SSL_set_fd(tls, socket) != 1 || SSL_accept(tls) != 1) {
        SSL_free(tls);
        ::close(socket);
        return false;
      }
    }
    // From here on the Connection owns socket and session, and its destructor closes both on
    // return.
    Connection connection(mOwner, socket, tls);
    sCurrentConnection = &connection;
    bool closed = false;
    // The `true` asks httplib to close after this response, which keeps one request per connection
    // and so one request in raw().
    process_request(connection, true, closed, [](httplib::Request&) {});
    sCurrentConnection = nullptr;
    return true;
  }

  void answer(Connection& connection, httplib::Response& response) {
    const FakeHttpAnswer scripted = mOwner.receive(connection);
    // Returning early leaves httplib to write a default response, but the dropped connection
    // refuses every write.
    if (scripted.drop) {
      connection.drop();
      return;
    }
    response.status = scripted.status;
    for (const auto& field : scripted.headers) response.set_header(field.first, field.second);
    // An uncut body of known length needs no provider. stallAtCut has no effect without a cut.
    if (scripted.framing == FakeHttpAnswer::Framing::Length && scripted.cutAfter < 0) {
      response.set_content(scripted.body, scripted.contentType);
      return;
    }
    // httplib calls the providers after this method has returned and `scripted` is gone, so they
    // share ownership of the body.
    const auto body = std::make_shared<std::string>(scripted.body);
    const bool cut = scripted.cutAfter >= 0;
    // For a 10-byte body, cutAfter 4 gives a limit of 4, while cutAfter 50 is capped at 10.
    const size_t limit =
        cut ? std::min(static_cast<size_t>(scripted.cutAfter), body->size()) : body->size();
    const bool stall = scripted.stallAtCut;
    // Holding the connection by reference works because the providers run inside
    // process_request(), while the Connection is still on the worker's stack.
    auto atCut = [this, &connection, stall] {
      if (stall) mOwner.waitWhileConnected(connection, kLongestStall);
    };
    // Providers without a length: pieces up to the cut, then the end or the cut.
    auto piecewise = [body, limit, cut, atCut](size_t offset, httplib::DataSink& sink) {
      // A 10000-byte body without a cut goes out as 4096, 4096 and 1808 bytes, then done(). Cut at
      // 5000 it goes out as 4096 and 904 bytes, then the provider fails and httplib abandons the
      // response.
      if (offset < limit) {
        return sink.write(body->data() + offset, std::min(kBodyPiece, limit - offset));
      }
      if (cut) {
        atCut();
        return false;
      }
      sink.done();
      return true;
    };
    switch (scripted.framing) {
      case FakeHttpAnswer::Framing::Length:
        // The full size is announced even when the body is cut: with 10 bytes and a cut after 4,
        // the client is promised 10, receives 4 and then loses the connection.
        response.set_content_provider(
            body->size(), scripted.contentType,
            [body, limit, atCut](size_t offset, size_t length, httplib::DataSink& sink) {
              if (offset < limit) {
                return sink.write(body->data() + offset, std::min(length, limit - offset));
              }
              atCut();
              return false;
            });
        break;
      case FakeHttpAnswer::Framing::Chunked:
        response.set_chunked_content_provider(scripted.contentType, piecewise);
        break;
      case FakeHttpAnswer::Framing::CloseDelimited:
        response.set_content_provider(scripted.contentType, piecewise);
        break;
    }
  }

  // The connection of the worker thread, for the handlers httplib calls on that thread.
  static thread_local Connection* sCurrentConnection;

  FakeHttpServer& mOwner;
  // Owned, and null for plain HTTP; each connection's session is created from it.
  SSL_CTX* mTls;
};

thread_local FakeHttpServer::Connection* FakeHttpServer::Listener::sCurrentConnection = nullptr;

FakeHttpServer::FakeHttpServer() : FakeHttpServer(Options()) {}

FakeHttpServer::FakeHttpServer(const Options& options) : mOptions(options) { start(); }

FakeHttpServer::~FakeHttpServer() { stop(); }

void FakeHttpServer::start() {
  ignoreBrokenPipes();
  SSL_CTX* tls = nullptr;
  if (mOptions.https) {
    mCertificate = std::make_unique<TestCertificate>(mOptions.certificateHosts);
    tls = SSL_CTX_new(TLS_server_method());
    if (!tls || SSL_CTX_use_certificate(tls, mCertificate->certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(tls, mCertificate->key()) != 1) {
      SSL_CTX_free(tls);
      throw std::runtime_error("fake HTTPS server: TLS context refused");
    }
  }
  mListener = std::make_unique<Listener>(*this, tls);
  mPort = mListener->bind_to_any_port(kHost);
  // Both errors are thrown before the thread starts. The destructor does not run after a
  // constructor throws, and destroying a joinable std::thread would end the process.
  if (mPort <= 0) throw std::runtime_error("fake HTTP server: cannot bind 127.0.0.1");
  mThread = std::thread([this] { mListener->listen_after_bind(); });
  // Returns once the accept loop runs, so users of a constructed server need no wait of their own;
  // after 10 seconds it stops waiting without an error.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!mListener->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The flag is set and announced first, so workers in a delay or stall give up before the
// listener's thread is joined. The lock is released before the join because those workers need it
// to finish. A later call, such as the destructor's after an explicit stop(), returns at once.
void FakeHttpServer::stop() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStopping) return;
    mStopping = true;
  }
  mChanged.notify_all();
  mListener->stop();
  if (mThread.joinable()) mThread.join();
}

std::string FakeHttpServer::baseUrl() const {
  return std::string(mOptions.https ? "https://" : "http://") + kHost + ":" +
         std::to_string(mPort);
}

std::string FakeHttpServer::url(const std::string& pathAndQuery) const {
  return baseUrl() + pathAndQuery;
}

std::string FakeHttpServer::caFile() const {
  return mCertificate ? mCertificate->caFile() : std::string();
}

void FakeHttpServer::answer(const std::string& method, const std::string& path,
                            const FakeHttpAnswer& single) {
  answer(method, path, std::vector<FakeHttpAnswer>{single});
}

void FakeHttpServer::answer(const std::string& method, const std::string& path,
                            const std::vector<FakeHttpAnswer>& sequence) {
  std::lock_guard<std::mutex> lock(mMutex);
  // Replacing a script starts it from its first answer; requests already being answered hold their
  // own copy.
  Script& script = mScripts[{method, path}];
  script.answers = sequence;
  script.next = 0;
}

void FakeHttpServer::setResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mMutex);
  mResponder = std::move(responder);
}

std::vector<FakeHttpRecord> FakeHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRequests;
}

size_t FakeHttpServer::requestCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRequests.size();
}

FakeHttpRecord FakeHttpServer::lastRequest() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRequests.empty() ? FakeHttpRecord() : mRequests.back();
}

bool FakeHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mMutex);
  // Counts the records currently held, so clearRequests() starts the count again from zero.
  return mChanged.wait_for(lock, timeout, [&] { return mRequests.size() >= count; });
}

void FakeHttpServer::clearRequests() {
  std::lock_guard<std::mutex> lock(mMutex);
  mRequests.clear();
}

void FakeHttpServer::releaseDelays() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Requests arriving later take the new count as their starting value, so their delays are not
    // shortened.
    ++mReleases;
  }
  mChanged.notify_all();
}

FakeHttpAnswer FakeHttpServer::receive(Connection& connection) {
  const FakeHttpRecord record = FakeHttpRecord::parse(connection.raw());
  FakeHttpAnswer answer;
  unsigned releases = 0;
  bool scripted = false;
  Responder responder;
  {
    // Recording, choosing the answer and noting the release count happen under one lock. Answers
    // are thus used in the order of the records, and a test that sees the request and then calls
    // releaseDelays() is sure to end its delay.
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.push_back(record);
    scripted = nextAnswerLocked(record.method, record.path, answer);
    responder = mResponder;
    releases = mReleases;
  }
  mChanged.notify_all();
  // Runs on a copy of the responder with the lock released, since mMutex is not recursive and the
  // responder may call back into the server.
  if (!scripted) answer = responder ? responder(record) : FakeHttpAnswer::withStatus(404);
  if (answer.delay.count() > 0 && !waitWhileConnected(connection, answer.delay, &releases)) {
    answer.drop = true;
  }
  return answer;
}

// Expects mMutex to be held by the caller.
bool FakeHttpServer::nextAnswerLocked(const std::string& method, const std::string& path,
                                      FakeHttpAnswer& answer) {
  auto script = mScripts.find({method, path});
  if (script == mScripts.end()) script = mScripts.find({"*", path});
  // An empty sequence counts as unscripted, yet it still hides a "*" script of the same path,
  // because the exact match was found first.
  if (script == mScripts.end() || script->second.answers.empty()) return false;
  Script& found = script->second;
  // With two answers, successive requests see `next` as 0, 1, 2, 2 and get answers 0, 1, 1, 1.
  answer = found.answers[std::min(found.next, found.answers.size() - 1)];
  if (found.next < found.answers.size()) ++found.next;
  return true;
}

bool FakeHttpServer::waitWhileConnected(Connection& connection,
                                        std::chrono::milliseconds duration,
                                        const unsigned* releases) const {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  std::unique_lock<std::mutex> lock(mMutex);
  // Reads mStopping directly, because isStopping() would lock the mutex already held here.
  while (!mStopping) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || (releases && mReleases != *releases)) return true;
    if (connection.peerHasLeft()) return false;
    // Nothing signals mChanged when a client leaves, so the wait is cut into slices and the socket
    // checked after each; the last slice shrinks to the time left.
    mChanged.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kWaitSlice,
                                                                          deadline - now));
  }
  return false;
}

bool FakeHttpServer::isStopping() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mStopping;
}

}  // namespace test
}  // namespace quorvex
