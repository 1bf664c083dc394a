#include "CompressionZlib.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "ProtocolLimits.h"

namespace quorvex {
namespace protocol {

namespace {

// A payload that at most triples fits the first buffer; beyond that the buffer doubles,
// so a highly compressed payload costs one pass rather than one pass per size step.
constexpr std::size_t kFirstGrowthFactor = 3;

}  // namespace

// One zlib stream of either direction, set up on first use and reset before every later
// one. Setting up can fail (no memory); it is tried again at the next use.
class CompressionZlib::Stream {
 public:
  enum class Kind { Deflate, Inflate };

  explicit Stream(Kind kind) : mKind(kind) {}
  ~Stream() {
    if (!mReady) return;
    if (mKind == Kind::Deflate) {
      deflateEnd(&mStream);
    } else {
      inflateEnd(&mStream);
    }
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The stream at the start of a new payload, or null when it cannot be set up.
  z_stream* fresh() {
    if (mReady) {
      const int reset = mKind == Kind::Deflate ? deflateReset(&mStream) : inflateReset(&mStream);
      return reset == Z_OK ? &mStream : nullptr;
    }
    mStream = z_stream{};
    const int made = mKind == Kind::Deflate ? deflateInit(&mStream, Z_DEFAULT_COMPRESSION)
                                            : inflateInit(&mStream);
    mReady = made == Z_OK;
    return mReady ? &mStream : nullptr;
  }

 private:
  const Kind mKind;
  z_stream mStream{};
  bool mReady = false;
};

CompressionZlib::CompressionZlib()
    : mDeflate(new Stream(Stream::Kind::Deflate)), mInflate(new Stream(Stream::Kind::Inflate)) {}

CompressionZlib::~CompressionZlib() = default;

bool CompressionZlib::init() { return true; }

void CompressionZlib::cleanup() {}

bool CompressionZlib::compress(const std::string& input, std::string& output) {
  // One call of the stream counts in 32 bits.
  if (input.empty() || input.size() > std::numeric_limits<uInt>::max()) return false;
  // No room beyond the input's own size: a payload that does not shrink stays as it is.
  std::vector<Bytef> buffer(input.size());
  std::lock_guard<std::mutex> guard(mDeflateLock);
  z_stream* stream = mDeflate->fresh();
  if (!stream) return false;
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream->avail_in = static_cast<uInt>(input.size());
  stream->next_out = buffer.data();
  stream->avail_out = static_cast<uInt>(buffer.size());
  // Anything but the end of the stream means the output did not fit.
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return false;
  output.assign(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream->avail_out);
  return true;
}

bool CompressionZlib::decompress(const std::string& input, std::string& output) {
  if (input.empty() || input.size() > kMaxPayloadSize) return false;
  std::lock_guard<std::mutex> guard(mInflateLock);
  z_stream* stream = mInflate->fresh();
  if (!stream) return false;
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream->avail_in = static_cast<uInt>(input.size());

  // One byte of room past the ceiling tells a payload of exactly the ceiling from a bigger one.
  const std::size_t limit = kMaxPayloadSize + 1;
  std::vector<Bytef> buffer(std::min(input.size() * kFirstGrowthFactor, limit));
  std::size_t produced = 0;
  for (;;) {
    stream->next_out = buffer.data() + produced;
    stream->avail_out = static_cast<uInt>(buffer.size() - produced);
    const int result = inflate(stream, Z_NO_FLUSH);
    produced = buffer.size() - stream->avail_out;
    if (produced > kMaxPayloadSize) return false;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) return false;
    // Room left and nothing more came out: the stream was cut short.
    if (stream->avail_out > 0) return false;
    if (buffer.size() == limit) return false;
    buffer.resize(std::min(buffer.size() * 2, limit));
  }
  output.assign(reinterpret_cast<const char*>(buffer.data()), produced);
  return true;
}

}  // namespace protocol
}  // namespace quorvex
