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
#include "conferencebody.pb.h"
#include "messagebody.pb.h"
#include "mucbody.pb.h"
#include "rosterbody.pb.h"
#include "statisticsbody.pb.h"

namespace quorvex {
namespace protocol {
namespace {

using fuzz::CountingHandler;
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

  // The body of one synchronised item of the namespace, well formed.
  std::string itemBody(int ns) {
    switch (ns) {
      case pb::Meta_NameSpace_CHAT: {
        pb::MessageBody body;
        body.set_type(pb::MessageBody_Type_CHAT);
        body.mutable_from()->set_name("u" + std::to_string(pick(9)));
        pb::MessageBody_Content* content = body.add_contents();
        content->set_type(pb::MessageBody_Content_Type_TEXT);
        content->set_text(bytes(static_cast<size_t>(pick(40))));
        return body.SerializeAsString();
      }
      case pb::Meta_NameSpace_MUC: {
        pb::MUCBody body;
        body.mutable_muc_id()->set_name("g");
        body.set_operation(static_cast<pb::MUCBody_Operation>(pick(5)));
        body.add_to()->set_name("m");
        return body.SerializeAsString();
      }
      case pb::Meta_NameSpace_ROSTER: {
        pb::RosterBody body;
        body.set_operation(static_cast<pb::RosterBody_Operation>(pick(10)));
        body.mutable_from()->set_name("f");
        return body.SerializeAsString();
      }
      case pb::Meta_NameSpace_STATISTIC: {
        pb::StatisticsBody body;
        body.set_location(bytes(static_cast<size_t>(pick(20))));
        return body.SerializeAsString();
      }
      default: {
        pb::ConferenceBody body;
        body.set_session_id("s");
        return body.SerializeAsString();
      }
    }
  }

  // A well-formed body of the command, the way the server sends it.
  std::string body(int command) {
    switch (command) {
      case pb::MSync_Command_SYNC: {
        pb::CommSyncDL sync;
        sync.set_meta_id(static_cast<uint64_t>(pick(1000)));
        if (chance(30)) sync.mutable_status()->set_error_code(pb::Status_ErrorCode_OK);
        for (int i = pick(4); i > 0; --i) {
          pb::Meta* item = sync.add_metas();
          const int ns = pick(5);
          item->set_ns(static_cast<pb::Meta_NameSpace>(ns));
          // Now and then a payload of another namespace, or none that decodes at all.
          item->set_payload(chance(80) ? itemBody(chance(80) ? ns : pick(5))
                                       : bytes(static_cast<size_t>(pick(30))));
        }
        return sync.SerializeAsString();
      }
      case pb::MSync_Command_UNREAD: {
        pb::CommUnreadDL unread;
        for (int i = pick(3); i > 0; --i) unread.add_unread()->mutable_queue()->set_name("q");
        return unread.SerializeAsString();
      }
      case pb::MSync_Command_NOTICE: {
        pb::CommNotice notice;
        notice.mutable_queue()->set_name("q" + std::to_string(pick(9)));
        return notice.SerializeAsString();
      }
      default: {
        pb::Provision provision;
        provision.set_resource("r");
        provision.add_compress_type(pb::Provision_CompressType_COMPRESS_ZLIB);
        return provision.SerializeAsString();
      }
    }
  }

  // An envelope exactly as a server sends one: a command, its body, sealed when the
  // connection is encrypted (an empty body travels empty), deflated or not.
  std::string wellFormed(bool sealed) {
    const int command = pick(4);
    std::string payload = body(command);
    // Provision answers are never encrypted.
    if (sealed && !payload.empty() && command != pb::MSync_Command_PROVISION) {
      payload = MarkerCipher::seal(payload);
    }
    pb::MSync wire;
    wire.set_command(static_cast<pb::MSync_Command>(command));
    if (chance(50)) {
      wire.set_payload(test::zlibStream(payload));
      wire.set_compress_algorimth(1);
    } else {
      wire.set_payload(payload);
    }
    return wire.SerializeAsString();
  }

  // An envelope the way a server could send one, or a plausible corruption of it.
  std::string envelope() {
    pb::MSync wire;
    const int command = pick(4);
    if (chance(90)) wire.set_command(static_cast<pb::MSync_Command>(command));
    if (chance(30)) wire.set_version(pb::MSync_Version_MSYNC_V1);
    std::string payload;
    switch (pick(3)) {
      case 0: payload = body(command); break;
      case 1: payload = std::string(static_cast<size_t>(pick(2000)), 'p'); break;
      default: payload = bytes(static_cast<size_t>(pick(300)));
    }
    if (chance(40)) payload = MarkerCipher::seal(payload);
    switch (pick(5)) {
      case 0: break;
      case 1:
        payload = test::zlibStream(payload);
        wire.set_compress_algorimth(1);
        break;
      case 2: wire.set_compress_algorimth(0); break;
      case 3: wire.set_compress_algorimth(2); break;
      default: wire.set_compress_algorimth(0x80000000u);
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

TEST(FrameFuzzTest, WellFormedStreamsInRandomPiecesAreDispatchedWhole) {
  StreamMaker maker(1);
  for (int round = 0; round < 2000; ++round) {
    const bool encrypted = maker.chance(50);
    std::string stream;
    const int frames = maker.pick(8) + 1;
    for (int i = 0; i < frames; ++i) stream += test::framed(maker.wellFormed(encrypted));
    CountingHandler handler;
    ASSERT_TRUE(fuzz::feedInPieces(stream, maker.cuts(stream.size()), true, encrypted, handler))
        << "round " << round;
    ASSERT_EQ(handler.failures, 0u) << "round " << round;
    ASSERT_EQ(handler.dispatched, static_cast<size_t>(frames)) << "round " << round;
  }
}

TEST(FrameFuzzTest, PlausibleFramesAreEachDispatchedOrRefusedOnce) {
  StreamMaker maker(4);
  size_t dispatched = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string stream;
    const int frames = maker.pick(8) + 1;
    for (int i = 0; i < frames; ++i) stream += test::framed(maker.envelope());
    CountingHandler handler;
    ASSERT_TRUE(fuzz::feedInPieces(stream, maker.cuts(stream.size()), true, maker.chance(50),
                                   handler))
        << "round " << round;
    // Every frame is whole, so each one is either dispatched or refused: none is lost or
    // doubled.
    ASSERT_EQ(handler.dispatched + handler.failures, static_cast<size_t>(frames))
        << "round " << round;
    dispatched += handler.dispatched;
  }
  EXPECT_GT(dispatched, 0u);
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
    CountingHandler handler;
    ASSERT_TRUE(fuzz::feedInPieces(stream, maker.cuts(stream.size()), maker.chance(80),
                                   maker.chance(50), handler))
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
