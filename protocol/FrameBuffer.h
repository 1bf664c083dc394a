// The reassembly buffer of the frame parser: bytes of the message-server stream, fed in the
// pieces the connection reads them, cut back into frames (a 4-byte big-endian length N, then
// N bytes of envelope).
//
// The buffer always begins at a frame boundary. A length above kMaxFrameSize
// (ProtocolLimits.h) is never waited for: the owner abandons the buffer, which then drops
// every byte until clear(), since after a lost boundary no byte can be trusted to start a
// frame. Nothing is ever allocated from a length field: the buffer holds only what was fed.
//
// Each frame costs one copy out of the buffer; consumed bytes are dropped from memory once
// per append, not once per frame.
//
// Not thread-safe: it belongs to the parser's (the connection's) receiving thread.
#ifndef QUORVEX_PROTOCOL_FRAMEBUFFER_H
#define QUORVEX_PROTOCOL_FRAMEBUFFER_H

#include <cstddef>
#include <string>

namespace quorvex {
namespace protocol {

class FrameBuffer {
 public:
  // The bytes of the length prefix in front of every envelope.
  static constexpr std::size_t kPrefixSize = 4;

  FrameBuffer();
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Adds the bytes at the end; ignored while the buffer is abandoned.
  void append(const std::string& bytes);

  // Bytes held and not yet taken, length prefixes included.
  std::size_t size() const;
  // The length prefix of the frame at the front, read unsigned and big-endian; 0 while
  // fewer than four bytes are held.
  std::size_t length() const;
  // At least the four bytes of a length prefix are held.
  bool hasLength() const;
  // The frame at the front announces more than kMaxFrameSize.
  bool tooLong() const;
  // The frame at the front is whole and within the limit.
  bool complete() const;

  // The envelope bytes of the complete frame at the front, which is consumed; "" and
  // nothing consumed when the front frame is not complete().
  std::string take();

  // Drops everything and ignores further bytes until clear().
  void abandon();
  bool abandoned() const;
  // Empty, and taking bytes again: the start of a new stream.
  void clear();

 private:
  std::string mBytes;
  std::size_t mStart = 0;  // the first byte not yet taken
  bool mAbandoned = false;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_FRAMEBUFFER_H
