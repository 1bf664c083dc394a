// Construction, setters, connecting and the provision handshake of the chat client. Sending
// of metas, the sync dispatch and the handler lists are in ChatClientSync.cpp.
#include "ChatClient.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "CompressionZlib.h"
#include "MSync.h"
#include "MutexGuard.h"
#include "QVUtil.h"
#include "Status.h"
#include "UnreadUL.h"

namespace quorvex {
namespace protocol {

// Carries a login from opening the connection to the first successful answer, and takes the client
// back to its idle state when the connection ends. connect opens the connection, handleConnect
// sends the provision with the credentials, and received bytes go through the parser, which hands
// the server's answer to handleProvision. That answer completes the login, restarts the handshake
// with other encryption, redirects or disconnects. Failures and deliberate closing meet in
// handleDisconnect, which resets the handshake and queue state. Provision sends run inside a
// SendScope, whose depth count and deferred reason keep listener calls outside the frame lock.
ChatClient::SendScope::SendScope(ChatClient& client) : mClient(client) {
  mClient.mFrameLock.lock();
  if (mClient.mSendDepth++ == 0) mClient.mSendingThread = std::this_thread::get_id();
}

ChatClient::SendScope::~SendScope() {
  ConnectionError deferred = ConnOk;
  // Scopes nest on one thread: renegotiate opens one and the send inside it another. The inner
  // exit takes the depth from 2 to 1 and reports nothing; the outer one takes it to 0 and picks up
  // the deferred reason.
  if (--mClient.mSendDepth == 0) {
    mClient.mSendingThread = std::thread::id();
    // Copied and reset while the lock is still held, because another thread may start its own send
    // as soon as it is released.
    deferred = mClient.mDeferredDisconnect;
    mClient.mDeferredDisconnect = ConnOk;
  }
  mClient.mFrameLock.unlock();
  if (deferred != ConnOk) mClient.notifyOnDisconnect(deferred);
}

ChatClient::ChatClient() : ChatClient(&ConnectionFactory::getConnection) {}

// An empty maker, or one that returns null, leaves the client without a connection: connect then
// returns false and recv returns ConnNoConnection. The parser is given mLog, so mLog has to stay
// declared before mParser in the class.
ChatClient::ChatClient(ConnectionMaker makeConnection)
    : mConnection(makeConnection ? makeConnection(ConnectionTypeTCPClient) : nullptr),
      mCompressor(std::make_unique<CompressionZlib>()),
      mUserJid(std::string()),
      mParser(this, mLog) {
  if (mConnection) {
    mConnection->registerConnectionDataHandler(this);
    mConnection->setLogInstance(&mLog);
  }
}

ChatClient::~ChatClient() {
  // The connection logs into the sink while it closes, so it goes before everything else.
  mConnection.reset();
  mCompressor.reset();
}

void ChatClient::setJid(const JID& jid, const std::string& token) {
  // Must come before mUserJid is overwritten. The bare JIDs are compared, so a change of resource
  // alone keeps the password.
  if (jid.bare() != mUserJid.bare()) mPassword.clear();
  mUserJid = jid;
  mToken = token;
}

void ChatClient::setPassword(const JID& jid, const std::string& password) {
  if (jid.bare() != mUserJid.bare()) mToken.clear();
  mUserJid = jid;
  mPassword = password;
}

void ChatClient::clearCredentials() {
  mToken.clear();
  mPassword.clear();
  mProvision.clearCredentials();
  // The lock covers the dispatched ids alone; the credentials above are plain members without a
  // lock.
  util::MutexGuard guard(mSyncLock);
  mDispatchedOfUnkeptPages.clear();
}

void ChatClient::setServer(const std::string& host, int port) {
  mHost = host;
  mPort = port;
}

// The resource lives inside mUserJid, so a later setJid or setPassword replaces it with whatever
// its own JID carries.
void ChatClient::setResouce(const std::string& resource) { mUserJid.setClientResource(resource); }

void ChatClient::setDeviceID(unsigned int id) { mDeviceId = id; }

void ChatClient::setCryptoHandler(CryptoHandler* handler) { mCrypto = handler; }

void ChatClient::setEncryptPublicKey(const std::string& key) {
  std::lock_guard<std::mutex> guard(mServerKeyLock);
  mServerPublicKey = key;
}

std::string ChatClient::getEncryptPublicKey() const {
  std::lock_guard<std::mutex> guard(mServerKeyLock);
  return mServerPublicKey;
}

void ChatClient::setEncryptType(EncryptType type) { mEncryptType = type; }

EncryptType ChatClient::getEncryptType() const {
  return static_cast<EncryptType>(mEncryptType.load());
}

Provision* ChatClient::provision() { return &mProvision; }

LogSink* ChatClient::logInstance() { return &mLog; }

void ChatClient::setPageRetryDelay(std::chrono::milliseconds delay) {
  // Zero and negative delays become 1 ms.
  mPageRetryDelayMs = std::max<long long>(1, delay.count());
}

void ChatClient::setClock(Clock clock) {
  std::lock_guard<std::mutex> guard(mClockLock);
  mClock = std::move(clock);
}

long long ChatClient::now() const {
  {
    std::lock_guard<std::mutex> guard(mClockLock);
    // The clock runs while mClockLock is held, and that mutex is not recursive: a clock function
    // must not call back into setClock or now.
    if (mClock) return mClock();
  }
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ChatClient::logDebug(const std::string& text) const { mLog.dbg(LogAreaClient, text); }

void ChatClient::logWarning(const std::string& text) const { mLog.warn(LogAreaClient, text); }

void ChatClient::logError(const std::string& text) const { mLog.err(LogAreaClient, text); }

bool ChatClient::connect(bool stayInReceiveLoop, int timeout) {
  logError("ChatClient::connect() ");
  if (mHost.empty() || !mConnection) return false;
  const int state = mConnection->state();
  // A second call while the connection is opening or open changes nothing: the stored server and
  // loop choice stay as they were, and it does not enter the receive loop.
  if (state == ConnectionBase::StateConnecting || state == ConnectionBase::StateConnected) {
    return true;
  }
  mStayInReceiveLoop = stayInReceiveLoop;
  mConnection->setServer(mHost, mPort);
  if (mConnection->connect(timeout, false) != ConnOk) return false;
  // The first login message could not be written: the connection is closed again (its
  // disconnect has been reported), and a connect that left nothing to read from failed.
  if (mConnection->state() == ConnectionBase::StateDisconnected) {
    logError("ChatClient::connect(): the connection closed while the login was sent");
    return false;
  }
  // Blocks the calling thread until the receive loop ends; the result is still true then, since
  // the connect itself succeeded.
  if (mStayInReceiveLoop) mConnection->receive();
  return true;
}

void ChatClient::disconnect(ConnectionError reason) {
  logError("ChatClient::disconnect()");
  if (!mConnection) return;
  // Takes the same path as a disconnect reported by the connection, so the state is reset
  // identically whoever closes it.
  handleDisconnect(mConnection.get(), reason);
}

ConnectionError ChatClient::recv(int timeout) {
  if (!mConnection || mConnection->state() == ConnectionBase::StateDisconnected) {
    return ConnNoConnection;
  }
  // Held back until the login is complete, so that no queue request goes out ahead of the
  // provision exchange.
  if (mConnectedNotified) sendPlannedStarts();
  return mConnection->recv(timeout);
}

void ChatClient::dropReceived(bool drop) { mDropReceived = drop; }

bool ChatClient::takesFrames() const { return !mDropReceived; }

void ChatClient::handleReceivedData(const ConnectionBase*, const std::string& data) {
  mParser.feed(data, mCompressor.get(), mCrypto);
}

void ChatClient::handleConnect(const ConnectionBase*) {
  {
    // A page of the last connection that came in while it closed is no business of this
    // one: its login starts every queue anew.
    util::MutexGuard guard(mSyncLock);
    mPlannedStarts.clear();
  }
  mParser.cleanup();
  applyCredentials();
  // Copied into the atomic because senders on other threads must not read the provision node
  // itself.
  mCompressType = mProvision.compressType();
  mHandshakeCounter = kHandshakeRounds;
  send(mProvision, true);
}

// The provision carries exactly the credentials set now: none left over from an earlier
// login, whatever was put into the node since.
void ChatClient::applyCredentials() {
  mProvision.clearCredentials();
  if (!mPassword.empty()) mProvision.setPassword(mPassword);
  if (!mToken.empty()) mProvision.setAuth(mToken);
}

void ChatClient::handleDisconnect(const ConnectionBase*, ConnectionError reason) {
  // Cleared first: recv stops sending planned starts, and the next successful provision counts as
  // a new login, with onConnect and an unread query of its own.
  mConnectedNotified = false;
  if (mConnection) {
    mConnection->disconnect();
    mConnection->cleanup();
  }
  if (mCompressor) mCompressor->cleanup();
  mHandshakeCounter = kHandshakeRounds;
  logError("handleDisconnect:" + std::to_string(reason));
  if (reason != ConnClosedByClient) {
    // A write that failed inside a frame send: told once that send lets go of the lock.
    if (mSendingThread.load() == std::this_thread::get_id()) {
      // A single reason is kept, so if several writes fail within one outermost scope the
      // listeners hear the last one.
      mDeferredDisconnect = reason;
    } else {
      notifyOnDisconnect(reason);
    }
  }
  // Taken after the listeners were called, so none of them runs under the synchronisation lock.
  util::MutexGuard guard(mSyncLock);
  mSyncingQueues.clear();
  mNoticedQueues.clear();
  mPlannedStarts.clear();
}

void ChatClient::handleParseFailure(ConnectionError reason) {
  handleDisconnect(mConnection.get(), reason);
}

void ChatClient::handleDebugString(const std::string& text) {
  logDebug("RECV:\n" + text + "\n");
}

// Without a cipher nothing can be encrypted: frames go in clear rather than not at all.
EncryptType ChatClient::effectiveEncryptType() const {
  return mCrypto ? static_cast<EncryptType>(mEncryptType.load()) : ENCRYPT_NONE;
}

bool ChatClient::send(Provision& provision, bool withCredentials) {
  SendScope scope(*this);
  if (!withCredentials) {
    MSync envelope(provision, mDeviceId, provision.compressType());
    envelope.setEncryptType(effectiveEncryptType());
    return writeEnvelope(envelope, provision, LogLevelDebug);
  }

  EncryptType type = effectiveEncryptType();
  const std::string serverKey = getEncryptPublicKey();
  // A type above ENCRYPT_NONE implies a cipher, because effectiveEncryptType returns ENCRYPT_NONE
  // without one. Both branches below that use mCrypto depend on this.
  const bool wrapKey = !serverKey.empty() && type > ENCRYPT_NONE;
  // With encryption the token travels only inside the encrypted provision.
  MSync envelope(provision, mUserJid, wrapKey ? std::string() : mToken, mDeviceId,
                 Provision::COMPRESS_NONE);
  if (mCrypto) mCrypto->initSymmetricEncrypt(type);
  if (wrapKey) {
    const std::string wrapped = mCrypto->encryptByRSAPublicKey(serverKey);
    if (wrapped.empty()) {
      logError("encryptByRSAPublicKey failure!\n");
      type = ENCRYPT_NONE;
      mEncryptType = type;
      mCrypto->unInitSymmetricEncrypt();
    }
    envelope.setEncryptKey(wrapped);
  } else if (type > ENCRYPT_NONE) {
    // A session key the server is never given would make the payload unreadable to it.
    logWarning("ChatClient::send: no server public key, provision sent in clear");
    type = ENCRYPT_NONE;
    // Stored as well as used here, so later frames also go in clear until setEncryptType or a
    // renegotiation sets another type.
    mEncryptType = type;
    mCrypto->unInitSymmetricEncrypt();
  }
  envelope.setEncryptType(type);
  return writeEnvelope(envelope, provision, LogLevelDebug);
}

void ChatClient::handleProvision(const Provision& answer) {
  const Status* status = answer.status();
  // An answer without a status counts as success, the same as code 0.
  const int code = status ? status->statusCode() : 0;
  switch (code) {
    case 0:
      onProvisionSuccess(answer);
      return;
    case 2:
      disconnect(ConnAuthenticationFailed);
      return;
    case 5:
      notifyOnRedirect(*status);
      return;
    case 11:
      disconnect(ConnUserBindAnotherDevice);
      return;
    case 12:
      disconnect(ConnUserForbidden);
      return;
    case 13:
      disconnect(ConnUserLoginTooManyDevices);
      return;
    case 16:
      logError("Server ENCRYPT_DISABLE");
      renegotiate(std::string(), ENCRYPT_NONE);
      return;
    case 17:
      logError("Server ENCRYPT_ENABLE");
      renegotiateWithServerKey(answer);
      return;
    case 18:
      logError("Server DECRYPT_FAILURE");
      renegotiateWithServerKey(answer);
      return;
    // Any other code leaves the connection open and sends nothing, so the login stays where it
    // was.
    default:
      logWarning("ChatClient::handleProvision: status code " + std::to_string(code) +
                 " ignored");
      return;
  }
}

void ChatClient::onProvisionSuccess(const Provision& answer) {
  mHandshakeCounter = kHandshakeRounds;
  mProvision.setResource(answer.resource());
  // A further success on the same connection refreshes the resource and the interaction time, but
  // does not announce the connection again or repeat the unread query.
  if (!mConnectedNotified) {
    notifyOnConnect();
    mConnectedNotified = true;
    mProvision.setCompressType(answer.compressType());
    // Set before the unread query, whose envelope is built with the compression type that senders
    // use.
    mCompressType = mProvision.compressType();
    sendUnreadQuery();
  }
  updateInteractTime();
}

void ChatClient::renegotiateWithServerKey(const Provision& answer) {
  // Encrypting under a session key needs the server's key to hand the session key over.
  if (answer.encryptKey().empty() || !mCrypto) {
    logError("ChatClient::handleProvision: encryption asked for without a usable server key");
    disconnect(ConnTransferEncryptionFailure);
    return;
  }
  renegotiate(answer.encryptKey(), ENCRYPT_AES_128);
}

void ChatClient::renegotiate(const std::string& serverKey, EncryptType type) {
  // The counter starts at 3: the first two requests bring it to 2 and 1 and each resend the
  // provision, while the third brings it to 0 and ends the connection. This stops a server that
  // keeps asking from looping the handshake forever.
  const bool exhausted = --mHandshakeCounter <= 0;
  {
    // The new key and type and the provision that announces them go out as one step: no
    // frame of another thread comes between them.
    SendScope scope(*this);
    // An empty key, as passed for ENCRYPT_NONE, also discards the earlier one, so the next
    // provision wraps no session key.
    setEncryptPublicKey(serverKey);
    mEncryptType = type;
    if (!exhausted) {
      mProvision.setEncryptType(type);
      send(mProvision, true);
    }
  }
  // Outside the scope above, so this thread is no longer marked as sending by it and the listeners
  // are told directly instead of through the deferred reason.
  if (exhausted) disconnect(ConnTransferEncryptionFailure);
}

bool ChatClient::sendUnreadQuery() {
  UnreadUL query;
  MSync envelope(query, mDeviceId, senderCompressType());
  return writeFrame(envelope, query, LogLevelError);
}

void ChatClient::notifyOnConnect() {
  util::MutexGuard guard(mHandlerLock);
  for (ConnectionListener* listener : mConnectionListeners) listener->onConnect();
}

void ChatClient::notifyOnDisconnect(ConnectionError reason) {
  util::MutexGuard guard(mHandlerLock);
  for (ConnectionListener* listener : mConnectionListeners) listener->onDisconnect(reason);
}

void ChatClient::notifyOnPong() {
  util::MutexGuard guard(mHandlerLock);
  for (ConnectionListener* listener : mConnectionListeners) listener->onPong();
}

void ChatClient::notifyOnRedirect(const Status& status) {
  if (status.redirectInfoSize() == 0) return;
  std::vector<Status::RedirectInfo> usable;
  for (int i = 0; i < status.redirectInfoSize(); ++i) {
    Status::RedirectInfo entry = status.redirectInfo(i);
    // Entries without a host or with a port of 0 or less are left out before the draw. Of three
    // entries with one at port 0, two remain and the index must be 0 or 1.
    if (!entry.host.empty() && entry.port > 0) usable.push_back(entry);
  }
  if (usable.empty()) {
    logWarning("ChatClient::notifyOnRedirect: no server of the redirect can be reached");
    return;
  }
  const Status::RedirectInfo& chosen =
      usable[static_cast<std::size_t>(QVUtil::getRandom(static_cast<int>(usable.size())))];
  // Closes the connection directly instead of through handleDisconnect, so no disconnect reason is
  // reported from here. The chosen address is passed on but not stored: connect keeps using mHost
  // and mPort until setServer is called.
  if (mConnection) mConnection->disconnect();
  util::MutexGuard guard(mHandlerLock);
  for (ConnectionListener* listener : mConnectionListeners) {
    listener->onRedirect(chosen.host, chosen.port);
  }
}

}  // namespace protocol
}  // namespace quorvex
