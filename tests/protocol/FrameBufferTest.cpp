/*
 * Checks how a byte stream is cut back into frames, each a four-byte length followed by that many
 * bytes. Pieces of any size go in through append; complete tells whether a whole frame is there,
 * and take removes it and leaves the rest. A length above the ceiling is reported and never waited
 * for. After abandon the buffer drops its input until clear makes it ready for a new stream.
 */
#include "FrameBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "FrameBytes.h"
#include "Hex.h"
#include "ProtocolLimits.h"

namespace quorvex {
namespace protocol {
namespace {

using test::framed;
using test::fromHex;
using test::lengthPrefix;

TEST(FrameBufferTest, TwoFramesInOnePieceComeOutInOrder) {
  FrameBuffer buffer;
  buffer.append(framed("first") + framed("second!"));
  ASSERT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.take(), "first");
  ASSERT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.take(), "second!");
  EXPECT_FALSE(buffer.hasLength());
  EXPECT_EQ(buffer.size(), 0u);
}

TEST(FrameBufferTest, AFrameSplitAnywhereCompletesWithTheNextPiece) {
  const std::string frame = framed("envelope bytes");
  // The frame has 18 bytes, so the splits run from 1 to 17; the length is known from 4 on.
  for (size_t split = 1; split < frame.size(); ++split) {
    FrameBuffer buffer;
    buffer.append(frame.substr(0, split));
    EXPECT_FALSE(buffer.complete()) << split;
    EXPECT_EQ(buffer.hasLength(), split >= 4) << split;
    // Taking too early returns an empty string and must not use up any bytes, or the second piece
    // could not complete the frame.
    EXPECT_EQ(buffer.take(), "") << split;
    buffer.append(frame.substr(split));
    ASSERT_TRUE(buffer.complete()) << split;
    EXPECT_EQ(buffer.take(), "envelope bytes") << split;
  }
}

TEST(FrameBufferTest, TheLengthIsReadUnsignedAndBigEndian) {
  // For example, 00 40 00 00 is 64 * 65536 = 4194304. The last two values would be negative as
  // signed 32-bit numbers.
  struct Case {
    const char* prefix;
    size_t length;
  } cases[] = {{"00 00 00 00", 0},       {"00 00 00 0a", 10},       {"00 00 01 00", 256},
               {"00 40 00 00", 4194304}, {"80 00 00 01", 2147483649u}, {"ff ff ff ff", 4294967295u}};
  for (const Case& c : cases) {
    FrameBuffer buffer;
    buffer.append(fromHex(c.prefix));
    EXPECT_EQ(buffer.length(), c.length) << c.prefix;
  }
  FrameBuffer shortBuffer;
  shortBuffer.append(fromHex("00 00 01"));
  // With fewer than four bytes the length reads 0, the same as for an empty frame; hasLength tells
  // them apart.
  EXPECT_EQ(shortBuffer.length(), 0u);
}

TEST(FrameBufferTest, AZeroLengthFrameIsCompleteAndEmpty) {
  FrameBuffer buffer;
  buffer.append(lengthPrefix(0) + framed("x"));
  ASSERT_TRUE(buffer.complete());
  // An empty result can be a real frame, so a reading loop has to ask complete() and not test the
  // string.
  EXPECT_EQ(buffer.take(), "");
  EXPECT_EQ(buffer.take(), "x");
}

TEST(FrameBufferTest, LengthsAboveTheCeilingAreNeverWaitedFor) {
  for (uint32_t length : {static_cast<uint32_t>(kMaxFrameSize + 1), 0x80000001u, 0xffffffffu}) {
    FrameBuffer buffer;
    buffer.append(lengthPrefix(length));
    EXPECT_TRUE(buffer.tooLong()) << length;
    EXPECT_FALSE(buffer.complete()) << length;
  }
}

TEST(FrameBufferTest, AFrameOfExactlyTheCeilingIsTaken) {
  // The ceiling is inclusive and counts the envelope without its four prefix bytes.
  const std::string envelope(kMaxFrameSize, 'e');
  FrameBuffer buffer;
  buffer.append(framed(envelope));
  EXPECT_FALSE(buffer.tooLong());
  ASSERT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.take().size(), kMaxFrameSize);
}

TEST(FrameBufferTest, AnAbandonedBufferDropsEverythingUntilCleared) {
  FrameBuffer buffer;
  buffer.append(lengthPrefix(0xffffffffu) + "junk");
  buffer.abandon();
  EXPECT_TRUE(buffer.abandoned());
  EXPECT_EQ(buffer.size(), 0u);
  // Even a well-formed frame is dropped, because after a bad length nothing shows where the next
  // frame starts.
  buffer.append(framed("after the loss"));
  EXPECT_EQ(buffer.size(), 0u);

  buffer.clear();
  EXPECT_FALSE(buffer.abandoned());
  buffer.append(framed("new stream"));
  ASSERT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.take(), "new stream");
}

TEST(FrameBufferTest, ClearInTheMiddleOfAFrameStartsANewFrameAtTheNextByte) {
  FrameBuffer buffer;
  // Seven bytes are the prefix and "old"; if clear kept them, the new frame would be read as the
  // rest of the old one.
  buffer.append(framed("old connection").substr(0, 7));
  buffer.clear();
  buffer.append(framed("new"));
  ASSERT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.take(), "new");
}

TEST(FrameBufferTest, BytesAppendedAfterTakenFramesFollowTheRemainder) {
  FrameBuffer buffer;
  const std::string second = framed("second");
  buffer.append(framed("first") + second.substr(0, 6));
  EXPECT_EQ(buffer.take(), "first");
  // Four prefix bytes and "se" remain after the first frame is removed.
  EXPECT_EQ(buffer.size(), 6u);
  buffer.append(second.substr(6));
  ASSERT_TRUE(buffer.complete());
  EXPECT_EQ(buffer.take(), "second");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
