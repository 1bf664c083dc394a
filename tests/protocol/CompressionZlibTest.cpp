/*
 * Checks the payload compressor against streams made by zlib itself, in both directions.
 * Compression is expected to report false when the result would be larger than the input or the
 * input is empty, and decompression when the stream is incomplete, damaged or expands past the
 * payload ceiling. In those cases the caller's string must stay as it was, which the tests see by
 * filling it beforehand. The later tests run many calls, then several threads, through one
 * instance, because state left by one call must not reach the next.
 */
#include "CompressionZlib.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FrameBytes.h"
#include "ProtocolLimits.h"

namespace quorvex {
namespace protocol {
namespace {

using test::zlibStream;

// Put into an output before a call that should fail; finding it again proves that the call wrote
// nothing, not even a partial result.
const std::string kUntouched = "untouched";

// The seed makes the bytes repeatable. With the full alphabet of 256 they do not compress; a
// smaller one gives letters from 'a' on, so 4 yields only 'a' to 'd', about 2 bits of content per
// byte, which compresses well.
std::string randomBytes(size_t count, unsigned seed, int alphabet = 256) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, alphabet - 1);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(alphabet == 256 ? byte(generator) : 'a' + byte(generator));
  return bytes;
}

TEST(CompressionZlibTest, ThousandEqualBytesCompressToAZlibStreamAndBack) {
  CompressionZlib zlib;
  const std::string input(1000, 'x');
  std::string compressed;
  ASSERT_TRUE(zlib.compress(input, compressed));
  ASSERT_GE(compressed.size(), 2u);
  // 0x78 0x9c is the header of a zlib stream with a 32 KB window and the default level.
  EXPECT_EQ(static_cast<unsigned char>(compressed[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(compressed[1]), 0x9c);
  EXPECT_LT(compressed.size(), input.size());

  std::string restored;
  ASSERT_TRUE(zlib.decompress(compressed, restored));
  EXPECT_EQ(restored, input);
}

TEST(CompressionZlibTest, PayloadsThatDoNotShrinkStayUncompressed) {
  CompressionZlib zlib;
  for (const std::string& input : {std::string(), randomBytes(16, 1), randomBytes(4096, 2)}) {
    std::string output = kUntouched;
    EXPECT_FALSE(zlib.compress(input, output)) << input.size() << " bytes";
    EXPECT_EQ(output, kUntouched);
  }
}

TEST(CompressionZlibTest, RandomDataRoundTrips) {
  CompressionZlib zlib;
  // Random bytes do not compress, so zlib itself makes their stream.
  const std::string bytes = randomBytes(10000, 3);
  std::string restored;
  ASSERT_TRUE(zlib.decompress(zlibStream(bytes), restored));
  EXPECT_EQ(restored, bytes);

  const std::string text = randomBytes(10000, 4, 4);
  std::string compressed;
  ASSERT_TRUE(zlib.compress(text, compressed));
  ASSERT_TRUE(zlib.decompress(compressed, restored));
  EXPECT_EQ(restored, text);
}

TEST(CompressionZlibTest, PayloadsThatGrowFarMoreThanThreefoldComeBackWhole) {
  CompressionZlib zlib;
  const std::string input(1 << 20, '\0');
  std::string compressed;
  ASSERT_TRUE(zlib.compress(input, compressed));
  // The input is 1048576 bytes, so the stream must stay below 10486. An output buffer sized as a
  // small multiple of the stream would not hold the result.
  ASSERT_LT(compressed.size() * 100, input.size());
  std::string restored;
  ASSERT_TRUE(zlib.decompress(compressed, restored));
  EXPECT_EQ(restored, input);
}

TEST(CompressionZlibTest, BytesAfterTheEndOfTheStreamAreIgnored) {
  CompressionZlib zlib;
  std::string restored;
  ASSERT_TRUE(zlib.decompress(zlibStream("hello") + "trailing", restored));
  EXPECT_EQ(restored, "hello");
}

TEST(CompressionZlibTest, WhatIsNotACompleteStreamFailsAndLeavesTheOutputAlone) {
  CompressionZlib zlib;
  const std::string stream = zlibStream(std::string(5000, 'q'));
  const std::string raw = zlibStream("abc").substr(2);  // deflate data without the header
  // A zlib stream ends with a checksum of four bytes. "no trailer" cuts off just those, so all the
  // data is there but unconfirmed; "bad checksum" flips one bit in the last byte.
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"empty", ""},
      {"not zlib", "this is not a zlib stream"},
      {"raw deflate", raw},
      {"truncated", stream.substr(0, stream.size() / 2)},
      {"no trailer", stream.substr(0, stream.size() - 4)},
      {"bad checksum", stream.substr(0, stream.size() - 1) + static_cast<char>(stream.back() ^ 1)},
  };
  for (const auto& c : cases) {
    std::string output = kUntouched;
    EXPECT_FALSE(zlib.decompress(c.input, output)) << c.name;
    EXPECT_EQ(output, kUntouched) << c.name;
  }
}

TEST(CompressionZlibTest, DecompressionStopsAtTheCeiling) {
  CompressionZlib zlib;
  std::string output = kUntouched;
  // A small frame that would expand past the ceiling fails...
  const std::string bomb = zlibStream(std::string(kMaxPayloadSize + 1, '\0'));
  // Makes sure that the input itself is small, so the refusal can only come from the expanded
  // size.
  ASSERT_LT(bomb.size(), 64u * 1024u);
  EXPECT_FALSE(zlib.decompress(bomb, output));
  EXPECT_EQ(output, kUntouched);

  // ...while one that reaches it exactly still comes back.
  ASSERT_TRUE(zlib.decompress(zlibStream(std::string(kMaxPayloadSize, '\0')), output));
  EXPECT_EQ(output.size(), kMaxPayloadSize);
}

// The compressor reuses its streams; whatever came before, including a payload that did
// not fit or a damaged stream, each call must give what a new zlib stream gives.
TEST(CompressionZlibTest, EveryCallWritesAndReadsWhatAFreshStreamDoes) {
  const std::string text = randomBytes(5000, 5, 6);
  const std::string other = randomBytes(300, 6, 3);
  const std::string noise = randomBytes(4096, 7);
  const std::string zeros(200000, '\0');
  // The order matters: noise that does not fit and an empty input stand between payloads that
  // compress, and text and other return later to show that the same input still gives the same
  // bytes.
  const std::string inputs[] = {text, noise, other, std::string(1000, 'a'), std::string(),
                                text, zeros, other};
  CompressionZlib zlib;
  for (const std::string& input : inputs) {
    const std::string reference = input.empty() ? std::string() : zlibStream(input);
    // A stream exactly as long as its input still counts as compressed; one byte more and the call
    // must return false.
    const bool shrinks = !input.empty() && reference.size() <= input.size();
    std::string output = kUntouched;
    EXPECT_EQ(zlib.compress(input, output), shrinks) << input.size() << " bytes";
    EXPECT_EQ(output, shrinks ? reference : kUntouched) << input.size() << " bytes";
  }

  const std::string stream = zlibStream(text);
  // Failed reads alternate with good ones, so data or an error left over from a truncated or
  // damaged stream would spoil the read after it.
  const struct {
    std::string input;
    bool ok;
    std::string content;
  } reads[] = {
      {stream, true, text},
      {stream.substr(0, stream.size() / 2), false, ""},
      {zlibStream(other), true, other},
      {"not a zlib stream", false, ""},
      {zlibStream(zeros), true, zeros},
      {stream.substr(0, stream.size() - 1) + static_cast<char>(stream.back() ^ 1), false, ""},
      {stream, true, text},
  };
  for (const auto& read : reads) {
    std::string output = kUntouched;
    EXPECT_EQ(zlib.decompress(read.input, output), read.ok) << read.input.size() << " bytes";
    EXPECT_EQ(output, read.ok ? read.content : kUntouched) << read.input.size() << " bytes";
  }
}

TEST(CompressionZlibTest, OneInstanceServesSeveralThreadsAtOnce) {
  CompressionZlib zlib;
  // The other tests call neither init() nor cleanup(), so compressing does not depend on this
  // call.
  EXPECT_TRUE(zlib.init());
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (size_t t = 0; t < good.size(); ++t) {
    threads.emplace_back([&zlib, &good, t] {
      // Each thread's number is its seed, so the texts differ and a mix-up between threads would
      // show as a wrong result.
      const std::string input = randomBytes(20000, static_cast<unsigned>(t), 3);
      for (int i = 0; i < 50; ++i) {
        std::string compressed;
        std::string restored;
        if (zlib.compress(input, compressed) && zlib.decompress(compressed, restored) &&
            restored == input) {
          // Each thread writes only its own element and the vector keeps its size, so no lock is
          // needed; the counts are read after the join.
          ++good[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : good) EXPECT_EQ(count, 50);
  zlib.cleanup();
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex
