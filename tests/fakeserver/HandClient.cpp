/*
 * Drives the fake server from the outside over one blocking loopback socket, and converts between
 * generated envelopes and the length-prefixed frames that cross it. Each read loop polls against a
 * deadline on the steady clock before it receives, so a silent server ends the wait instead of
 * hanging a test. A test usually goes from envelopeOf through frameOf to send, then from readFrame
 * through envelopeIn to clearPayloadOf. The socket position is the state the calls share: bytes
 * taken by one read are gone for the next.
 */
#include "HandClient.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "FrameBytes.h"
#include "LoopbackSocket.h"
#include "ReferenceCipher.h"

namespace quorvex {
namespace test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever"; a deadline already past
// becomes a single check without waiting.
int millisLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

HandClient::HandClient(int port) : mSocket(LoopbackSocket::connectTo(port)) {
  if (mSocket < 0) throw std::runtime_error("HandClient: cannot connect");
}

HandClient::~HandClient() {
  if (mSocket >= 0) ::close(mSocket);
}

void HandClient::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // The kernel may take only part of the bytes, hence the offset. MSG_NOSIGNAL turns a write to
    // a closed peer into an error return instead of a SIGPIPE that would kill the test process.
    const ssize_t count = ::send(mSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw std::runtime_error("HandClient: send failed");
    sent += static_cast<std::size_t>(count);
  }
}

// `count` is the size `into` must reach in total, not the number of bytes to add. On false,
// whatever did arrive stays in `into`.
bool HandClient::readExactly(std::string& into, std::size_t count, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char chunk[65536];
  while (into.size() < count) {
    pollfd entry{mSocket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, millisLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // Never asks for more than is missing, so the start of a following frame stays in the socket
    // for the next read.
    const std::size_t wanted = std::min(sizeof chunk, count - into.size());
    const ssize_t got = ::recv(mSocket, chunk, wanted, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

std::string HandClient::readFrame(int timeoutMs) {
  std::string frame;
  if (!readExactly(frame, 4, timeoutMs)) return std::string();
  // The prefix is big-endian and counts only the bytes after it: 00 00 01 02 gives 258, so the
  // whole frame is 262 bytes. Without the unsigned char casts a byte of 0x80 or more could
  // sign-extend and spoil the sum.
  const std::size_t length = (static_cast<std::size_t>(static_cast<unsigned char>(frame[0])) << 24) |
                             (static_cast<std::size_t>(static_cast<unsigned char>(frame[1])) << 16) |
                             (static_cast<std::size_t>(static_cast<unsigned char>(frame[2])) << 8) |
                             static_cast<std::size_t>(static_cast<unsigned char>(frame[3]));
  // Continues the same string, so the target includes the 4 prefix bytes. This wait gets a fresh
  // timeoutMs, and a call can therefore last up to twice that.
  if (!readExactly(frame, 4 + length, timeoutMs)) return std::string();
  return frame;
}

int HandClient::endOfStream(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char chunk[4096];
  for (;;) {
    pollfd entry{mSocket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, millisLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    const ssize_t got = ::recv(mSocket, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return 0;
    if (got < 0) return errno;
  }
}

std::string HandClient::readToEnd(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string bytes;
  char chunk[4096];
  for (;;) {
    pollfd entry{mSocket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, millisLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return bytes;
    const ssize_t got = ::recv(mSocket, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// A closed or reset stream also wakes poll, so it counts as not quiet, just like data.
bool HandClient::quietFor(int timeoutMs) {
  pollfd entry{mSocket, POLLIN, 0};
  return ::poll(&entry, 1, timeoutMs) == 0;
}

pb::MSync envelopeOf(pb::MSync_Command command, const std::string& payload) {
  pb::MSync envelope;
  envelope.set_version(pb::MSync_Version_MSYNC_V1);
  envelope.set_command(command);
  envelope.set_payload(payload);
  return envelope;
}

std::string frameOf(const pb::MSync& envelope) { return framed(envelope.SerializeAsString()); }

pb::MSync envelopeIn(const std::string& frame) {
  pb::MSync envelope;
  if (frame.size() < 4 || !envelope.ParseFromString(frame.substr(4))) {
    throw std::runtime_error("not a frame of one envelope");
  }
  return envelope;
}

std::string clearPayloadOf(const pb::MSync& envelope, const std::string& key,
                           const std::string& iv) {
  std::string payload = envelope.payload();
  // Undoes the layers from the outside in: inflate first, then base64, then AES. Only the first
  // encrypt_type entry is looked at.
  if (envelope.compress_algorimth() == 1) {
    bool ok = false;
    payload = zlibInflate(payload, ok);
    if (!ok) throw std::runtime_error("payload flagged zlib does not inflate");
  }
  if (envelope.encrypt_type_size() > 0 && envelope.encrypt_type(0) > 0) {
    payload = ReferenceCipher::aesCbcDecrypt(key, iv, ReferenceCipher::unbase64(payload));
  }
  return payload;
}

}  // namespace test
}  // namespace quorvex
