/*
 * Loads a SQLite write-ahead log into memory, lists the page each frame holds, and lets a test
 * damage bytes and write the file back. The constructor settles the word order, page size and
 * frame list that the other methods rely on; a file that is too short or has another magic number
 * leaves the list empty. Overwrites change the bytes in memory and then rewrite the whole file, so
 * successive ones add up.
 */
#include "WriteAheadLogFile.h"

#include <utility>

#include "TempDir.h"

namespace quorvex {
namespace test {

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
// The magic number's last bit tells the byte order of the words the checksum adds up.
constexpr std::uint32_t kMagic = 0x377f0682;

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 4; i-- > 0;) {
    bytes[at + i] = static_cast<char>(value & 0xff);
    value >>= 8;
  }
}

struct Checksum {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

// The format's running checksum over `length` bytes (a multiple of 8) from `at`.
Checksum add(Checksum sum, const std::string& bytes, std::size_t at, std::size_t length,
             bool bigEndianWords) {
  for (std::size_t i = at; i < at + length; i += 8) {
    const auto word = [&](std::size_t w) {
      return bigEndianWords ? bigEndian(bytes, w) : littleEndian(bytes, w);
    };
    // The order matters, because second takes in the first just updated: from 0 and 0, the words 1
    // and 2 give first 1 and second 3. Overflow wraps modulo 2^32, as the format expects.
    sum.first += word(i) + sum.second;
    sum.second += word(i + 4) + sum.first;
  }
  return sum;
}

}  // namespace

WriteAheadLogFile::WriteAheadLogFile(std::string path)
    : mPath(std::move(path)), mBytes(TempDir::readFile(mPath)) {
  // The size is checked before any header word is read. Masking the last bit lets both byte orders
  // of the magic number through.
  if (mBytes.size() < kHeaderBytes || (bigEndian(mBytes, 0) & ~1u) != kMagic) return;
  mBigEndianWords = (bigEndian(mBytes, 0) & 1u) != 0;
  mPageSize = bigEndian(mBytes, 8);
  for (std::size_t frame = 0;; ++frame) {
    const std::size_t at = frameOffset(frame);
    // An incomplete last frame is left out.
    if (mPageSize == 0 || at + kFrameHeaderBytes + mPageSize > mBytes.size()) return;
    // A frame of an earlier generation carries other salts: the log ends before it.
    if (mBytes.compare(at + 8, 8, mBytes, 16, 8) != 0) return;
    mFramePages.push_back(bigEndian(mBytes, at));
  }
}

// The search runs backwards because a page may be logged several times and the latest frame
// counts. The result is -1 when no frame holds the page.
long WriteAheadLogFile::lastFrameOf(std::uint32_t page) const {
  for (std::size_t frame = mFramePages.size(); frame-- > 0;) {
    if (mFramePages[frame] == page) return static_cast<long>(frame);
  }
  return -1;
}

bool WriteAheadLogFile::endsATransaction(std::size_t frame) const {
  return bigEndian(mBytes, frameOffset(frame) + 4) != 0;
}

// The offset counts from the start of the page, and offset plus length must stay within the page
// size, or the next frame's header is overwritten.
void WriteAheadLogFile::overwritePage(std::size_t frame, std::size_t offset,
                                      const std::string& bytes, Checksums checksums) {
  mBytes.replace(frameOffset(frame) + kFrameHeaderBytes + offset, bytes.size(), bytes);
  if (checksums == Checksums::MadeRight) rechecksumFrom(frame);
  TempDir::writeFile(mPath, mBytes);
}

// The header's checksum and the values read by the constructor stay as they were.
void WriteAheadLogFile::overwriteHeader(std::size_t offset, const std::string& bytes) {
  mBytes.replace(offset, bytes.size(), bytes);
  TempDir::writeFile(mPath, mBytes);
}

// With pages of 4096 bytes, frame 1 starts at 32 + 4120 = 4152.
std::size_t WriteAheadLogFile::frameOffset(std::size_t frame) const {
  return kHeaderBytes + frame * (kFrameHeaderBytes + mPageSize);
}

void WriteAheadLogFile::rechecksumFrom(std::size_t first) {
  // Each frame's checksum goes on from the one before it, the first frame's from the
  // header's.
  Checksum sum;
  if (first == 0) {
    sum = {bigEndian(mBytes, 24), bigEndian(mBytes, 28)};
  } else {
    const std::size_t previous = frameOffset(first - 1);
    sum = {bigEndian(mBytes, previous + 16), bigEndian(mBytes, previous + 20)};
  }
  for (std::size_t frame = first; frame < mFramePages.size(); ++frame) {
    const std::size_t at = frameOffset(frame);
    // Only the first 8 bytes of the frame header are summed; the salts and the stored checksum are
    // not.
    sum = add(sum, mBytes, at, 8, mBigEndianWords);
    sum = add(sum, mBytes, at + kFrameHeaderBytes, mPageSize, mBigEndianWords);
    putBigEndian(mBytes, at + 16, sum.first);
    putBigEndian(mBytes, at + 20, sum.second);
  }
}

}  // namespace test
}  // namespace quorvex
