/*
 * Takes a client's frame apart and builds the server's frames. Reading works from the outside in:
 * length prefix, envelope, session key, compression, encryption, and last the message itself,
 * chosen by command. The first step that fails puts its reason in the record's error and stops, so
 * the fields filled before it stay available. Writing adds the layers the other way round. The
 * caller holds the session key and must read a connection's frames in order of arrival with the
 * same key string, because a login replaces it and later encrypted frames depend on it.
 */
#include "FakeFrameCodec.h"

// The library's headers declare C functions without saying so.
extern "C" {
#include <b64/cencode.h>
}

#include <stdexcept>
#include <utility>
#include <vector>

#include "FrameBytes.h"

namespace quorvex {
namespace test {

namespace {

constexpr std::size_t kPrefixBytes = 4;

// Judges by length alone: 32 bytes give 2 and any other length gives 1. A key from unwrapKey has
// 16 or 32 bytes, so there 1 stands for 16.
int encryptTypeOfKey(const std::string& key) { return key.size() == 32 ? 2 : 1; }

}  // namespace

int ReceivedFrame::command() const {
  if (!hasEnvelope || !envelope.has_command()) return -1;
  return static_cast<int>(envelope.command());
}

bool ReceivedFrame::isMetaUpload() const { return sync.has_value() && sync->has_meta(); }

// A request with both a meta and a queue counts as a meta upload, so the two tests never both
// hold.
bool ReceivedFrame::isQueueRequest() const {
  return sync.has_value() && !sync->has_meta() && sync->has_queue();
}

FakeFrameCodec::FakeFrameCodec(std::string payloadIv, const TestRsaKey* serverKey)
    : mPayloadIv(std::move(payloadIv)), mServerKey(serverKey) {}

std::uint32_t FakeFrameCodec::announcedLength(const std::string& bytes) {
  if (bytes.size() < kPrefixBytes) return 0;
  const auto byte = [&bytes](std::size_t i) {
    // Through unsigned char first: where char is signed, a byte of 0x80 or more would otherwise
    // widen to a negative number and set the higher bits of the sum.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  // Bytes 00 00 01 2C give 256 + 44 = 300.
  return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

std::string FakeFrameCodec::base64Lines(const std::string& bytes) {
  // libb64 writes at most 4 characters per 3 bytes plus a line feed per 72 characters,
  // and its end adds up to 4 more and a line feed.
  std::vector<char> text(bytes.size() * 2 + 16);
  // The state carries the bits of an unfinished 3-byte group from the block call to the end call,
  // so both need the same one.
  base64_encodestate state;
  base64_init_encodestate(&state);
  int length = base64_encode_block(bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                   &state);
  // Appends after what the block call wrote: the rest of an unfinished group, its padding and the
  // final line feed.
  length += base64_encode_blockend(text.data() + length, &state);
  return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string FakeFrameCodec::unwrapKey(const std::string& text, std::string& error) const {
  if (!mServerKey) {
    error = "encrypt_key given but the server has no RSA key";
    return std::string();
  }
  std::string key;
  // Bad base64 or a failed decryption becomes error text, so a test sees an unreadable login as a
  // record and not as an exception.
  try {
    key = mServerKey->decrypt(ReferenceCipher::unbase64(text));
  } catch (const std::runtime_error&) {
    error = "encrypt_key does not unwrap with the server's RSA key";
    return std::string();
  }
  if (key.size() != 16 && key.size() != 32) {
    error = "encrypt_key unwraps to " + std::to_string(key.size()) + " bytes, not a session key";
    return std::string();
  }
  return key;
}

ReceivedFrame FakeFrameCodec::read(const std::string& frame, std::string& sessionKey) const {
  ReceivedFrame received;
  received.raw = frame;
  // The size test comes first because the subtraction would wrap around on a shorter frame. A
  // 10-byte frame must announce exactly 6; bytes left over are refused as well as missing ones.
  if (frame.size() < kPrefixBytes || announcedLength(frame) != frame.size() - kPrefixBytes) {
    received.error = "length prefix does not match the frame";
    return received;
  }
  received.hasEnvelope = received.envelope.ParseFromString(frame.substr(kPrefixBytes));
  if (!received.hasEnvelope) {
    received.error = "envelope does not parse";
    return received;
  }
  const pb::MSync& envelope = received.envelope;
  if (!envelope.has_command()) {
    received.error = "envelope without a command";
    return received;
  }

  if (envelope.command() == pb::MSync_Command_PROVISION) {
    // Every login starts a new session key, or none.
    sessionKey.clear();
    // A failed unwrap leaves the connection's key empty, so later encrypted frames are refused
    // until a login brings a good key.
    if (!envelope.encrypt_key().empty()) {
      std::string error;
      sessionKey = unwrapKey(envelope.encrypt_key(), error);
      received.sessionKey = sessionKey;
      if (!error.empty()) {
        received.error = error;
        return received;
      }
    }
  }

  std::string payload = envelope.payload();
  switch (envelope.compress_algorimth()) {
    case 0:
      break;
    case 1: {
      bool inflated = false;
      payload = zlibInflate(payload, inflated);
      if (!inflated) {
        received.error = "payload flagged zlib is not one zlib stream";
        return received;
      }
      break;
    }
    default:
      received.error = "unknown compress_algorimth " + std::to_string(envelope.compress_algorimth());
      return received;
  }

  // Only the first type counts, and only whether it is above 0; its value is not compared with the
  // key's length. The key may come from this very frame, so a login can encrypt its own payload
  // under the key it brings.
  if (envelope.encrypt_type_size() > 0 && envelope.encrypt_type(0) > 0) {
    if (sessionKey.empty()) {
      received.error = "encrypted payload but the server holds no session key";
      return received;
    }
    try {
      payload = ReferenceCipher::aesCbcDecrypt(sessionKey, mPayloadIv,
                                               ReferenceCipher::unbase64(payload));
    } catch (const std::runtime_error&) {
      received.error = "payload does not decrypt under the session key";
      return received;
    }
  }
  received.payload = std::move(payload);
  decodeBody(received);
  return received;
}

void FakeFrameCodec::decodeBody(ReceivedFrame& frame) const {
  switch (frame.envelope.command()) {
    case pb::MSync_Command_PROVISION:
      // Parsing needs an object to fill. It is removed again on failure, so a set optional always
      // holds a message that parsed.
      frame.provision.emplace();
      if (!frame.provision->ParseFromString(frame.payload)) {
        frame.provision.reset();
        frame.error = "PROVISION payload is not a provision";
      }
      return;
    case pb::MSync_Command_SYNC:
      frame.sync.emplace();
      if (!frame.sync->ParseFromString(frame.payload)) {
        frame.sync.reset();
        frame.error = "SYNC payload is not a sync request";
      }
      return;
    case pb::MSync_Command_UNREAD: {
      pb::CommUnreadUL unread;
      // The parse result is itself the flag: the message has no content to keep, and an empty
      // payload parses.
      frame.unread = unread.ParseFromString(frame.payload);
      if (!frame.unread) frame.error = "UNREAD payload is not an unread request";
      return;
    }
    default:
      frame.error = "command " + std::to_string(frame.envelope.command()) +
                    " is never sent by a client";
      return;
  }
}

std::string FakeFrameCodec::write(pb::MSync_Command command, const std::string& payload,
                                  const std::string& sessionKey, bool compress) const {
  pb::MSync envelope;
  envelope.set_version(pb::MSync_Version_MSYNC_V1);
  envelope.set_command(command);
  std::string body = payload;
  // A login answer goes out in clear even when a key is held. The type is added only along with
  // encryption, since a reader decides by it whether to decrypt.
  if (command != pb::MSync_Command_PROVISION && !sessionKey.empty()) {
    body = base64Lines(ReferenceCipher::aesCbcEncrypt(sessionKey, mPayloadIv, body));
    envelope.add_encrypt_type(static_cast<pb::EncryptType>(encryptTypeOfKey(sessionKey)));
  }
  // Tests the body after encryption. An encrypted one is never empty, because base64Lines ends
  // with a line feed, so the emptiness test only spares an empty clear payload.
  if (compress && command != pb::MSync_Command_PROVISION && !body.empty()) {
    body = zlibStream(body);
    envelope.set_compress_algorimth(1);
  }
  envelope.set_payload(body);
  return framed(envelope.SerializeAsString());
}

}  // namespace test
}  // namespace quorvex
