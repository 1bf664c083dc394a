/*
 * Turns the bytes of one client socket into recorded frames and the scripted answers back into
 * bytes. readAvailable() collects input, takeFrames() cuts it at the length prefixes, and handle()
 * records each frame and looks for an answer: first from the hook, then from the server's kept
 * queues, last from the script. Every answer passes through send() into mOutgoing, which flush()
 * empties before it carries out a requested close or reset. A closed socket is marked by mSocket
 * being -1, which the loops and send() check.
 */
#include "FakeServerConnection.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "FakeMessageServer.h"

namespace quorvex {
namespace test {

namespace {

// The length a prefix announces does not include these bytes themselves.
constexpr std::size_t kPrefixBytes = 4;

// A missing status counts as success, but a status without an error code does not.
bool isSuccess(const pb::Provision& answer) {
  return !answer.has_status() || (answer.status().has_error_code() &&
                                  answer.status().error_code() == pb::Status_ErrorCode_OK);
}

}  // namespace

// Takes over the socket: the destructor closes it unless that has already happened.
FakeServerConnection::FakeServerConnection(FakeMessageServer& server, const FakeFrameCodec& codec,
                                           int index, int socket, ConnectionScript script)
    : mServer(server), mCodec(codec), mIndex(index), mSocket(socket), mScript(std::move(script)) {}

FakeServerConnection::~FakeServerConnection() { closeSocket(false); }

void FakeServerConnection::send(const Replies& replies, const ReceivedFrame& trigger) {
  for (const Reply& reply : replies) {
    // Checked before every step, so whatever follows an ending in the same turn is dropped:
    // then(close(), pong()) sends no pong.
    if (mEnding != Ending::None || mSocket < 0) return;
    switch (reply.kind) {
      case Reply::Kind::Frame:
        mOutgoing += encode(reply);
        break;
      case Reply::Kind::Raw:
        mOutgoing += reply.payload;
        break;
      case Reply::Kind::Close:
        mEnding = Ending::Close;
        break;
      case Reply::Kind::Reset:
        mEnding = Ending::Reset;
        break;
      case Reply::Kind::Run:
        // The function may call send() itself; those steps are queued at once, ahead of the rest
        // of this turn.
        if (reply.run) reply.run(*this, trigger);
        break;
    }
  }
}

// Frames are encoded when queued, not when written, so each uses the key and compression in force
// at its place in the turn.
std::string FakeServerConnection::encode(const Reply& reply) {
  if (reply.command != pb::MSync_Command_PROVISION) {
    return mCodec.write(reply.command, reply.payload, mSessionKey, mCompressing);
  }
  pb::Provision answer;
  // The payload is parsed again because the server key and the agreed settings concern fields
  // inside it.
  answer.ParseFromString(reply.payload);
  if (reply.withServerKey) answer.set_encrypt_key(mServer.publicKeyPem());
  if (isSuccess(answer)) {
    // What the answer chose holds for every later frame of the connection.
    mCompressing = answer.compress_type_size() > 0 &&
                   answer.compress_type(0) == pb::Provision_CompressType_COMPRESS_ZLIB;
    mResource = answer.resource();
  }
  return mCodec.write(pb::MSync_Command_PROVISION, answer.SerializeAsString(), mSessionKey,
                      false);
}

void FakeServerConnection::readAvailable() {
  char chunk[65536];
  while (mSocket >= 0) {
    const ssize_t count = ::recv(mSocket, chunk, sizeof chunk, MSG_DONTWAIT);
    if (count > 0) {
      // After a refused frame the bytes are still taken off the socket but dropped; left there,
      // they would keep it readable.
      if (!mRefusing) mIncoming.append(chunk, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The client ended the stream or reset it: nothing more can be said to it.
    mClientClosed = true;
    // Whole frames that arrived before the end are still recorded. Answers queued for them are
    // discarded by closeSocket().
    takeFrames();
    closeSocket(false);
    mServer.changed();
    return;
  }
  takeFrames();
}

// Handles every complete frame in the buffer and keeps the rest for the next read. With 10 bytes
// buffered, an announced length of 5 takes 9 and leaves 1; an announced length of 12 waits, since
// only 6 bytes follow the prefix.
void FakeServerConnection::takeFrames() {
  while (!mRefusing && mIncoming.size() >= kPrefixBytes) {
    const std::uint32_t length = FakeFrameCodec::announcedLength(mIncoming);
    // Decided from the prefix alone, without waiting for the body. Answers queued earlier still go
    // out before flush() closes the stream.
    if (length > FakeFrameCodec::kMaxFrameBytes) {
      ReceivedFrame refused;
      refused.connection = mIndex;
      refused.raw = mIncoming.substr(0, kPrefixBytes);
      refused.error = "frame announces " + std::to_string(length) + " bytes, above the ceiling";
      mServer.record(refused);
      mRefusing = true;
      mIncoming.clear();
      mEnding = Ending::Close;
      return;
    }
    if (mIncoming.size() - kPrefixBytes < length) return;
    std::string frame = mIncoming.substr(0, kPrefixBytes + length);
    mIncoming.erase(0, kPrefixBytes + length);
    ReceivedFrame received = mCodec.read(frame, mSessionKey);
    received.connection = mIndex;
    handle(std::move(received));
  }
}

void FakeServerConnection::handle(ReceivedFrame frame) {
  // Set before the frame is recorded, and even when the frame turns out not to be decodable, as
  // long as its envelope was read.
  if (frame.hasEnvelope && frame.envelope.command() == pb::MSync_Command_PROVISION) {
    mUserName = frame.envelope.guid().name();
  }
  mServer.record(frame);
  // What the server cannot read it does not answer; the record says why.
  if (!frame.decoded()) return;
  if (mScript.onFrame && mScript.onFrame(*this, frame)) return;
  Replies kept;
  if (mServer.answerFromKeptQueues(mUserName, frame, kept)) {
    send(kept, frame);
    return;
  }
  answerByScript(frame);
}

// The turn is moved out before send() plays it, so a Run step may change the script without
// disturbing its own turn. The fallback is copied and stays usable.
Replies FakeServerConnection::nextTurn(std::deque<Replies>& turns, const Replies& fallback) {
  if (turns.empty()) return fallback;
  Replies turn = std::move(turns.front());
  turns.pop_front();
  return turn;
}

// The first matching kind decides; a frame that matches none gets no answer.
void FakeServerConnection::answerByScript(const ReceivedFrame& frame) {
  if (frame.provision) {
    send(nextTurn(mScript.provision, mScript.provisionFallback), frame);
    return;
  }
  if (frame.unread) {
    send(nextTurn(mScript.unread, mScript.unreadFallback), frame);
    return;
  }
  if (frame.isMetaUpload()) {
    if (mScript.acks.kind == AckRule::Kind::Silence) return;
    // Returns the client's own meta id, so that it can match the acknowledgement, next to a new
    // server id.
    send(answer::acknowledge(frame.sync->meta().id(), mServer.nextServerId(),
                             mScript.acks.errorCode),
         frame);
    return;
  }
  if (frame.isQueueRequest()) {
    const pb::JID& queue = frame.sync->queue();
    std::deque<SyncPage>& pages = mScript.pages[queue.name()];
    SyncPage page;
    if (!pages.empty()) {
      page = std::move(pages.front());
      pages.pop_front();
    }
    send(answer::page(queue, page), frame);
  }
}

void FakeServerConnection::flush() {
  while (mSocket >= 0 && !mOutgoing.empty()) {
    const ssize_t count =
        ::send(mSocket, mOutgoing.data(), mOutgoing.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count > 0) {
      mOutgoing.erase(0, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // The socket is full: the remainder stays in mOutgoing, wantsToWrite() stays true, and any
    // ending waits for a later flush().
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The client is gone; what it did not take is lost, as it would be for a real server.
    mClientClosed = true;
    closeSocket(false);
    mServer.changed();
    return;
  }
  if (mSocket >= 0 && mEnding != Ending::None) {
    closeSocket(mEnding == Ending::Reset);
    mServer.changed();
  }
}

// Does nothing on a closed socket, so the destructor may follow any earlier close. Unsent output
// is thrown away.
void FakeServerConnection::closeSocket(bool reset) {
  if (mSocket < 0) return;
  if (reset) {
    // A zero linger time makes close() send a reset instead of the end of the stream.
    linger abrupt{1, 0};
    ::setsockopt(mSocket, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
  }
  ::close(mSocket);
  mSocket = -1;
  mOutgoing.clear();
}

}  // namespace test
}  // namespace quorvex
