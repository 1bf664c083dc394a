// The randomised counterpart of the fuzz program (fuzz/protocol), run in every build and
// under the sanitizers: streams of well-formed, damaged and hostile frames, fed in random
// pieces, must never crash, never trip a sanitizer and never make the receiving side hold
// more than one frame's worth of bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FrameBytes.h"
#include "FrameFuzzDriver.h"

namespace quorvex {
namespace protocol {
namespace {

using fuzz::Counts;
using fuzz::MarkerCipher;

class StreamMaker {
 public:
  explicit StreamMaker(unsigned seed) : mRandom(seed) {}

  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(mRandom); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string bytes(size_t count) {
    std::string out(count, '\0');
    for (char& c : out) c = static_cast<char>(pick(256));
    return out;
  }

  // An envelope the way a server could send one, or a plausible corruption of it.
  std::string envelope() {
    pb::MSync wire;
    if (chance(90)) wire.set_command(static_cast<pb::MSync_Command>(pick(4)));
    if (chance(30)) wire.set_version(pb::MSync_Version_MSYNC_V1);
    std::string payload = chance(50) ? std::string(static_cast<size_t>(pick(2000)), 'p')
                                     : bytes(static_cast<size_t>(pick(300)));
    if (chance(40)) payload = MarkerCipher::seal(payload);
    const int compression = pick(5);
    if (compression == 1) payload = test::zlibStream(payload);
    if (compression > 0) {
      const uint32_t flags[] = {0, 1, 2, 0x80000000u};
      wire.set_compress_algorimth(flags[compression - 1]);
    }
    if (chance(90)) wire.set_payload(payload);
    if (chance(20)) wire.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
    if (chance(10)) wire.set_auth("token");
    return wire.SerializeAsString();
  }

  // Damage of every kind a stream can suffer, on a copy.
  std::string damage(std::string stream) {
    if (stream.empty()) return bytes(static_cast<size_t>(pick(64)));
    switch (pick(6)) {
      case 0:  // flipped bytes
        for (int i = pick(4) + 1; i > 0; --i) {
          stream[static_cast<size_t>(pick(static_cast<int>(stream.size())))] ^=
              static_cast<char>(pick(255) + 1);
        }
        break;
      case 1:  // cut short
        stream.resize(static_cast<size_t>(pick(static_cast<int>(stream.size()))));
        break;
      case 2:  // bytes spliced in
        stream.insert(static_cast<size_t>(pick(static_cast<int>(stream.size()))),
                      bytes(static_cast<size_t>(pick(16) + 1)));
        break;
      case 3:  // a length prefix that lies
        stream = test::lengthPrefix(static_cast<uint32_t>(mRandom())) + stream;
        break;
      case 4:  // a length prefix above the ceiling, then more frames
        stream = test::lengthPrefix(static_cast<uint32_t>(kMaxFrameSize + 1 + pick(1000))) +
                 stream;
        break;
      default:  // garbage
        stream = bytes(static_cast<size_t>(pick(200)));
    }
    return stream;
  }

  std::vector<size_t> cuts(size_t size) {
    std::vector<size_t> at;
    for (size_t next = static_cast<size_t>(pick(12)); next < size;
         next += static_cast<size_t>(pick(300) + 1)) {
      at.push_back(next);
    }
    return at;
  }

 private:
  std::mt19937 mRandom;
};

TEST(FrameFuzzTest, WellFormedStreamsInRandomPiecesAccountForEveryFrame) {
  StreamMaker maker(1);
  for (int round = 0; round < 2000; ++round) {
    std::string stream;
    const int frames = maker.pick(8) + 1;
    for (int i = 0; i < frames; ++i) stream += test::framed(maker.envelope());
    Counts counts;
    ASSERT_TRUE(fuzz::feedInPieces(stream, maker.cuts(stream.size()), true, maker.chance(50),
                                   counts))
        << "round " << round;
    // Every frame is whole, so each one is either read or refused: none is lost or doubled.
    ASSERT_EQ(counts.decoded + counts.failures, static_cast<size_t>(frames)) << "round " << round;
  }
}

TEST(FrameFuzzTest, DamagedStreamsNeverCrashOrHoldMoreThanAFrame) {
  StreamMaker maker(2);
  for (int round = 0; round < 6000; ++round) {
    std::string stream;
    for (int i = maker.pick(6) + 1; i > 0; --i) {
      const std::string frame = test::framed(maker.envelope());
      stream += maker.chance(40) ? maker.damage(frame) : frame;
    }
    if (maker.chance(30)) stream = maker.damage(stream);
    Counts counts;
    ASSERT_TRUE(fuzz::feedInPieces(stream, maker.cuts(stream.size()), maker.chance(80),
                                   maker.chance(50), counts))
        << "round " << round;
  }
}

TEST(FrameFuzzTest, RandomInputsReadTheWayTheFuzzProgramReadsThem) {
  StreamMaker maker(3);
  for (int round = 0; round < 6000; ++round) {
    std::string input = maker.bytes(1);
    input += maker.chance(50) ? maker.envelope() : maker.bytes(static_cast<size_t>(maker.pick(400)));
    if (maker.chance(50)) input = input.substr(0, 1) + maker.damage(input.substr(1));
    ASSERT_TRUE(fuzz::fuzzOnce(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
        << "round " << round;
  }
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
