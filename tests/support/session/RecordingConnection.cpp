/*
 * Wraps a real connection in one that tests can watch, hold and make fail. The maker gives the
 * chat client connections that share one journal; connect, recv, send and disconnect report to it
 * before the inner connection acts, and the state is then copied outwards. Events travel the other
 * way, from the inner connection through the handler methods to the client's handler. The
 * journal's fields are guarded by one mutex, and its condition variable wakes the tests and the
 * held calls. Gates are waited on with that mutex free.
 */
#include "RecordingConnection.h"

#include <chrono>
#include <utility>

#include "ConnectionFactory.h"

namespace quorvex {
namespace test {

using protocol::ConnectionError;

// The journal must already be owned by a shared_ptr. The maker and each connection hold a share,
// so it outlives them; the requested connection type is ignored.
protocol::ChatClient::ConnectionMaker ConnectionJournal::maker() {
  std::shared_ptr<ConnectionJournal> self = shared_from_this();
  return [self](protocol::ConnectionType) -> std::unique_ptr<protocol::ConnectionBase> {
    return std::make_unique<RecordingConnection>(self);
  };
}

// Stays in force for later connects until set again; ConnOk lets them through.
void ConnectionJournal::failConnectsWith(ConnectionError reason) {
  std::lock_guard<std::mutex> lock(mMutex);
  mFailure = reason;
}

void ConnectionJournal::failSendsWith(ConnectionError reason) {
  std::lock_guard<std::mutex> lock(mMutex);
  mSendFailure = reason;
}

ConnectionError ConnectionJournal::sendFailure() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mSendFailure;
}

// Applies to every later connect until replaced, null meaning no hold. A connect already waiting
// has its own copy of the pointer, so replacing the gate does not free it.
void ConnectionJournal::holdConnectsAt(std::shared_ptr<Gate> gate) {
  std::lock_guard<std::mutex> lock(mMutex);
  mConnectGate = std::move(gate);
}

// Unlike the connect gate, this one is used up by a single send.
void ConnectionJournal::holdNextSendAt(std::shared_ptr<Gate> gate) {
  std::lock_guard<std::mutex> lock(mMutex);
  mSendGate = std::move(gate);
}

void ConnectionJournal::pauseNextReceive() {
  std::lock_guard<std::mutex> lock(mMutex);
  mPauseArmed = true;
}

void ConnectionJournal::resumeReceiving() {
  std::lock_guard<std::mutex> lock(mMutex);
  // Disarming too cancels a pause that no receive has reached yet.
  mPauseArmed = false;
  mPaused = false;
  mChanged.notify_all();
}

// Affects later sends only: one already waiting goes on until a delivery or the time limit.
void ConnectionJournal::holdSendsUntilAnswered(bool hold) {
  std::lock_guard<std::mutex> lock(mMutex);
  mHoldSends = hold;
}

std::vector<int> ConnectionJournal::connectTimeouts() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mConnectTimeouts;
}

// Counts attempts, including those made to fail.
std::size_t ConnectionJournal::connectCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mConnectTimeouts.size();
}

std::size_t ConnectionJournal::receiveCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReceives;
}

std::size_t ConnectionJournal::disconnectCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mDisconnects;
}

// The predicate runs with mMutex held, so it must read the fields directly; calling a locking
// method such as connectCount() from it would deadlock.
template <class Predicate>
bool ConnectionJournal::waitUntil(Predicate predicate, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mMutex);
  return mChanged.wait_for(lock, timeout, predicate);
}

bool ConnectionJournal::waitForConnects(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
  return waitUntil([&] { return mConnectTimeouts.size() >= count; }, timeout);
}

// Tells whether a connect is held now, not whether one ever was; the flag falls once the gate
// opens.
bool ConnectionJournal::waitForHeldConnect() const {
  return waitUntil([&] { return mConnectHeld; });
}

bool ConnectionJournal::waitForPausedReceive() const {
  return waitUntil([&] { return mPaused; });
}

bool ConnectionJournal::waitForHeldSend() const {
  return waitUntil([&] { return mSendHeld; });
}

bool ConnectionJournal::waitForDisconnects(std::size_t count) const {
  return waitUntil([&] { return mDisconnects >= count; });
}

ConnectionError ConnectionJournal::enterConnect(int timeout) {
  std::shared_ptr<Gate> gate;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Recorded before the gate, so waitForConnects also sees a connect that is still held.
    mConnectTimeouts.push_back(timeout);
    gate = mConnectGate;
    mConnectHeld = gate != nullptr;
    mChanged.notify_all();
  }
  // Waiting without the lock leaves the journal usable meanwhile. The failure is read afterwards,
  // so a test can choose it while the connect is held.
  if (gate) gate->wait();
  std::lock_guard<std::mutex> lock(mMutex);
  mConnectHeld = false;
  return mFailure;
}

void ConnectionJournal::enterSend() {
  std::shared_ptr<Gate> gate;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Taking the gate out under the lock ensures that just one send waits at it.
    gate = std::exchange(mSendGate, nullptr);
    mSendHeld = gate != nullptr;
    mChanged.notify_all();
  }
  if (!gate) return;
  gate->wait();
  std::lock_guard<std::mutex> lock(mMutex);
  mSendHeld = false;
}

void ConnectionJournal::enterReceive() {
  std::unique_lock<std::mutex> lock(mMutex);
  ++mReceives;
  if (mPauseArmed) {
    mPauseArmed = false;
    mPaused = true;
    mChanged.notify_all();
    // The wait gives up the lock, which lets resumeReceiving take it and end the pause.
    mChanged.wait_for(lock, kLongEnough, [&] { return !mPaused; });
  }
  mChanged.notify_all();
}

void ConnectionJournal::recordDisconnect() {
  std::lock_guard<std::mutex> lock(mMutex);
  ++mDisconnects;
  mChanged.notify_all();
}

// Has to be read before the write, since the answer may arrive before holdAfterSend begins. With 4
// read here, a delivery makes 5 and the hold ends at once.
std::size_t ConnectionJournal::deliveriesBeforeSend() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mDeliveries;
}

// Any delivery ends the hold, whether or not it answers this send.
void ConnectionJournal::holdAfterSend(std::size_t deliveriesBefore) {
  std::unique_lock<std::mutex> lock(mMutex);
  if (!mHoldSends) return;
  mChanged.wait_for(lock, kLongEnough, [&] { return mDeliveries > deliveriesBefore; });
}

void ConnectionJournal::recordDelivery() {
  std::lock_guard<std::mutex> lock(mMutex);
  ++mDeliveries;
  mChanged.notify_all();
}

// ---- RecordingConnection ----

RecordingConnection::RecordingConnection(std::shared_ptr<ConnectionJournal> journal)
    : protocol::ConnectionBase(nullptr, protocol::ConnectionFactory::kDefaultHost,
                               protocol::ConnectionFactory::kDefaultPort),
      mJournal(std::move(journal)),
      mInner(protocol::ConnectionFactory::getConnection(protocol::ConnectionTypeTCPClient)) {
  // With this object as its handler, the inner connection's events pass through here before the
  // client sees them.
  mInner->registerConnectionDataHandler(this);
}

// The inner connection holds a pointer to this object as its handler, so it goes while the other
// members still exist.
RecordingConnection::~RecordingConnection() { mInner.reset(); }

// Reading and storing under one lock keeps a slower thread from overwriting a newer state with an
// older one.
void RecordingConnection::mirrorState() {
  std::lock_guard<std::mutex> lock(mMirrorLock);
  setState(static_cast<State>(mInner->state()));
}

ConnectionError RecordingConnection::connect(int timeout, bool quiet) {
  // A planned failure returns without touching the inner connection; quiet suppresses the notice
  // but not the returned reason.
  const ConnectionError failure = mJournal->enterConnect(timeout);
  if (failure != protocol::ConnOk) {
    if (!quiet && dataHandler()) dataHandler()->handleDisconnect(this, failure);
    return failure;
  }
  // Passed on at each connect, as the client sets host and port on this object, not on the inner
  // one.
  mInner->setServer(host(), port());
  const ConnectionError result = mInner->connect(timeout, quiet);
  mirrorState();
  return result;
}

// Counted and possibly paused before the inner read; receive() below bypasses the journal.
ConnectionError RecordingConnection::recv(int timeout) {
  mJournal->enterReceive();
  const ConnectionError result = mInner->recv(timeout);
  mirrorState();
  return result;
}

bool RecordingConnection::send(const std::string& data, bool withLength) {
  mJournal->enterSend();
  // Read after the gate, so a failure set while the send is held applies to that same send.
  const ConnectionError failure = mJournal->sendFailure();
  if (failure != protocol::ConnOk) {
    // What the connection does with a write the socket refuses.
    mInner->cleanup();
    // Mirrored before the notice, so a handler that asks for the state sees the one after cleanup.
    mirrorState();
    if (dataHandler()) dataHandler()->handleDisconnect(this, failure);
    return false;
  }
  const std::size_t deliveries = mJournal->deliveriesBeforeSend();
  const bool sent = mInner->send(data, withLength);
  mirrorState();
  if (sent) mJournal->holdAfterSend(deliveries);
  return sent;
}

ConnectionError RecordingConnection::receive() {
  const ConnectionError result = mInner->receive();
  mirrorState();
  return result;
}

void RecordingConnection::disconnect() {
  // Counts calls to disconnect, not connections lost on their own.
  mJournal->recordDisconnect();
  mInner->disconnect();
  mirrorState();
}

void RecordingConnection::cleanup() {
  mInner->cleanup();
  mirrorState();
}

void RecordingConnection::getStatistics(long& received, long& sent) {
  mInner->getStatistics(received, sent);
}

// The new connection shares the journal, so counts and planned failures carry over to it.
std::unique_ptr<protocol::ConnectionBase> RecordingConnection::newInstance() const {
  return std::make_unique<RecordingConnection>(mJournal);
}

void RecordingConnection::handleReceivedData(const protocol::ConnectionBase*,
                                             const std::string& data) {
  // The client knows this object, not the inner one, so `this` is passed. The delivery is recorded
  // after the handler returns, which keeps a held send waiting until the data has been handled.
  if (dataHandler()) dataHandler()->handleReceivedData(this, data);
  mJournal->recordDelivery();
}

void RecordingConnection::handleConnect(const protocol::ConnectionBase*) {
  mirrorState();
  if (dataHandler()) dataHandler()->handleConnect(this);
}

void RecordingConnection::handleDisconnect(const protocol::ConnectionBase*,
                                           ConnectionError reason) {
  mirrorState();
  if (dataHandler()) dataHandler()->handleDisconnect(this, reason);
}

}  // namespace test
}  // namespace quorvex
