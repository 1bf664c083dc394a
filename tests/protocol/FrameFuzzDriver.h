// Runs the frame parser over arbitrary bytes, for the libFuzzer program (fuzz/protocol) and
// for the long randomised test that runs in every build (tests/protocol). Besides the
// protocol layer it uses only the wire helpers of FrameBytes.h, which the fuzz program
// compiles in.
//
// Each run feeds the stream in pieces to a fresh parser with a zlib compressor and a cheap
// marker cipher (so that both a successful and a failing decryption can be reached), reads
// every dispatched node the way the chat client does, and checks that the parser never
// holds more than one frame's worth of bytes.
#ifndef QUORVEX_TESTS_PROTOCOL_FRAMEFUZZDRIVER_H
#define QUORVEX_TESTS_PROTOCOL_FRAMEFUZZDRIVER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CommandHandler.h"
#include "CompressionZlib.h"
#include "Conference.h"
#include "CryptoHandler.h"
#include "FrameBuffer.h"
#include "FrameBytes.h"
#include "LogSink.h"
#include "MUCMeta.h"
#include "Message.h"
#include "MetaQueue.h"
#include "Notice.h"
#include "Parser.h"
#include "ProtocolLimits.h"
#include "Provision.h"
#include "RosterMeta.h"
#include "Statistics.h"
#include "SyncDL.h"
#include "UnreadDL.h"

namespace quorvex {
namespace protocol {
namespace fuzz {

// Not a cipher: a marker byte and the bytes flipped, so that a fuzzer can make valid and
// invalid "cipher texts" alike.
class MarkerCipher final : public CryptoHandler {
 public:
  static constexpr char kMarker = 'E';

  static std::string seal(const std::string& plain) {
    std::string text(1, kMarker);
    for (char c : plain) text += static_cast<char>(c ^ 0x5a);
    return text;
  }

  bool initSymmetricEncrypt(int) override { return true; }
  bool unInitSymmetricEncrypt() override { return true; }
  std::string encryptByRSAPublicKey(const std::string&) override { return std::string(); }
  std::string symmetricEncrypt(const std::string& plain) override { return seal(plain); }
  std::string symmetricDecrypt(const std::string& text) override {
    if (text.empty() || text[0] != kMarker) return std::string();
    std::string plain;
    for (std::size_t i = 1; i < text.size(); ++i) plain += static_cast<char>(text[i] ^ 0x5a);
    return plain;
  }
};

// Counts what arrives and reads every synchronised item the way the chat client does: each
// one wrapped in the meta of every namespace, so that each body decoder meets every payload.
class CountingHandler final : public CommandHandler {
 public:
  void handleSync(const SyncDL& sync) override {
    ++dispatched;
    for (int i = 0; i < sync.metaSize(); ++i) {
      const pb::Meta& item = sync.meta(i);
      dumpBytes += Message(item).toString().size() + MUCMeta(item).toString().size() +
                   RosterMeta(item).toString().size() + Conference(item).toString().size() +
                   Statistics(item).toString().size();
    }
  }
  void handleUnread(const UnreadDL& unread) override {
    ++dispatched;
    for (int i = 0; i < unread.queueCount(); ++i) {
      dumpBytes += MetaQueue(unread.queue(i)).queue().toString().size();
    }
  }
  void handleNotice(const Notice& notice) override {
    ++dispatched;
    dumpBytes += notice.queue().toString().size();
  }
  void handleProvision(const Provision& provision) override {
    ++dispatched;
    dumpBytes += provision.resource().size();
  }
  void handleParseFailure(ConnectionError) override { ++failures; }
  void handleDebugString(const std::string& text) override { dumpBytes += text.size(); }

  std::size_t dispatched = 0;
  std::size_t failures = 0;
  std::size_t dumpBytes = 0;
};

// Feeds the stream to a fresh parser in pieces, cut after each of the given offsets
// (ascending), and reports whether the parser held at most one frame's worth of bytes after
// every piece.
inline bool feedInPieces(const std::string& stream, const std::vector<std::size_t>& cuts,
                         bool withCompressor, bool withCipher, CountingHandler& handler) {
  LogSink log;
  Parser parser(&handler, log);
  CompressionZlib zlib;
  MarkerCipher cipher;
  std::size_t from = 0;
  bool bounded = true;
  auto feedUpTo = [&](std::size_t to) {
    parser.feed(stream.substr(from, to - from), withCompressor ? &zlib : nullptr,
                withCipher ? &cipher : nullptr);
    from = to;
    // What stays is at most one incomplete frame within the ceiling.
    if (parser.buffered() >= kMaxFrameSize + FrameBuffer::kPrefixSize) bounded = false;
  };
  for (std::size_t cut : cuts) {
    if (cut > from && cut < stream.size()) feedUpTo(cut);
  }
  feedUpTo(stream.size());
  return bounded;
}

// The libFuzzer entry's logic. The first byte chooses how the rest is read:
//   bit 0: the rest is one envelope (the prefix is added), otherwise a raw stream;
//   bit 1: an envelope's payload is deflated and flagged as such;
//   bit 2: an envelope's payload is sealed by the cipher; bit 3: a cipher is given;
//   bit 4: no compressor is given; bits 5-7: how finely the stream is cut.
inline bool fuzzOnce(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  const std::uint8_t mode = data[0];
  std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 1) {
    pb::MSync envelope;
    if (envelope.ParseFromString(stream)) {
      if (mode & 4) envelope.set_payload(MarkerCipher::seal(envelope.payload()));
      if (mode & 2) {
        envelope.set_payload(test::zlibStream(envelope.payload()));
        envelope.set_compress_algorimth(1);
      }
      stream = envelope.SerializeAsString();
    }
    stream = test::framed(stream);
  }
  std::vector<std::size_t> cuts;
  const std::size_t step = (mode >> 5) + 1;
  for (std::size_t at = step; at < stream.size(); at += step * step) cuts.push_back(at);
  CountingHandler handler;
  return feedInPieces(stream, cuts, (mode & 16) == 0, (mode & 8) != 0, handler);
}

}  // namespace fuzz
}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PROTOCOL_FRAMEFUZZDRIVER_H
