#include "FrameBuffer.h"

#include "ProtocolLimits.h"

namespace quorvex {
namespace protocol {

FrameBuffer::FrameBuffer() = default;

FrameBuffer::~FrameBuffer() = default;

void FrameBuffer::append(const std::string& bytes) {
  if (mAbandoned || bytes.empty()) return;
  // Frames taken since the last piece leave the memory here, once, not one erase per frame.
  if (mStart > 0) {
    mBytes.erase(0, mStart);
    mStart = 0;
  }
  mBytes += bytes;
}

std::size_t FrameBuffer::size() const { return mBytes.size() - mStart; }

std::size_t FrameBuffer::length() const {
  if (!hasLength()) return 0;
  std::size_t length = 0;
  for (std::size_t i = 0; i < kPrefixSize; ++i) {
    length = (length << 8) | static_cast<unsigned char>(mBytes[mStart + i]);
  }
  return length;
}

bool FrameBuffer::hasLength() const { return size() >= kPrefixSize; }

bool FrameBuffer::tooLong() const { return length() > kMaxFrameSize; }

bool FrameBuffer::complete() const {
  return hasLength() && !tooLong() && length() <= size() - kPrefixSize;
}

std::string FrameBuffer::take() {
  if (!complete()) return std::string();
  const std::size_t envelope = length();
  std::string frame = mBytes.substr(mStart + kPrefixSize, envelope);
  mStart += kPrefixSize + envelope;
  return frame;
}

void FrameBuffer::abandon() {
  clear();
  mAbandoned = true;
}

bool FrameBuffer::abandoned() const { return mAbandoned; }

void FrameBuffer::clear() {
  // Swapped out rather than cleared, so that a buffer grown to a large frame gives its
  // memory back.
  std::string().swap(mBytes);
  mStart = 0;
  mAbandoned = false;
}

}  // namespace protocol
}  // namespace quorvex
