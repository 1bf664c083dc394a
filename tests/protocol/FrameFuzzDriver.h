// Runs the receiving side of the frame layer over arbitrary bytes, for the libFuzzer program
// (fuzz/protocol) and for the long randomised test that runs in every build
// (tests/protocol). Besides the protocol layer it uses only the wire helpers of FrameBytes.h,
// which the fuzz program compiles in.
//
// Each run cuts the stream, fed in pieces, into frames, reads every envelope's payload with
// a zlib compressor and a cheap marker cipher (so that both a successful and a failing
// decryption can be reached), dumps it, and checks that the buffer never holds more than one
// frame's worth of bytes.
#ifndef QUORVEX_TESTS_PROTOCOL_FRAMEFUZZDRIVER_H
#define QUORVEX_TESTS_PROTOCOL_FRAMEFUZZDRIVER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CompressionZlib.h"
#include "CryptoHandler.h"
#include "FrameBuffer.h"
#include "FrameBytes.h"
#include "MSync.h"
#include "ProtocolLimits.h"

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

// What one run saw.
struct Counts {
  std::size_t decoded = 0;
  std::size_t failures = 0;
  std::size_t dumpBytes = 0;
};

// Reads the frames at the front of the buffer the way the receiving side does: a length
// above the ceiling loses the stream; every complete frame is taken and its payload read.
inline void readFrames(FrameBuffer& buffer, CompressionBase* compressor, CryptoHandler* crypto,
                       Counts& counts) {
  while (!buffer.abandoned()) {
    if (buffer.tooLong()) {
      buffer.abandon();
      ++counts.failures;
      return;
    }
    if (!buffer.complete()) return;
    MSync msync(buffer.take());
    std::string body;
    if (msync.readPayload(compressor, crypto, body) != MSync::ReadStatus::Decoded) {
      ++counts.failures;
      continue;
    }
    ++counts.decoded;
    counts.dumpBytes += msync.debugStringWithPayload(std::to_string(body.size())).size();
  }
}

// Feeds the stream in pieces, cut after each of the given offsets (ascending), and reports
// whether the buffer stayed within one frame's worth after every piece.
inline bool feedInPieces(const std::string& stream, const std::vector<std::size_t>& cuts,
                         bool withCompressor, bool withCipher, Counts& counts) {
  FrameBuffer buffer;
  CompressionZlib zlib;
  MarkerCipher cipher;
  std::size_t from = 0;
  bool bounded = true;
  auto feedUpTo = [&](std::size_t to) {
    buffer.append(stream.substr(from, to - from));
    readFrames(buffer, withCompressor ? &zlib : nullptr, withCipher ? &cipher : nullptr, counts);
    from = to;
    // What stays is at most one incomplete frame within the ceiling.
    if (buffer.size() >= kMaxFrameSize + FrameBuffer::kPrefixSize) bounded = false;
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
  Counts counts;
  return feedInPieces(stream, cuts, (mode & 16) == 0, (mode & 8) != 0, counts);
}

}  // namespace fuzz
}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PROTOCOL_FRAMEFUZZDRIVER_H
