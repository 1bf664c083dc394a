#include "CompressionZlib.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ProtocolLimits.h"

namespace quorvex {
namespace protocol {

namespace {

// A payload that at most triples fits the first buffer; beyond that the buffer doubles,
// so a highly compressed payload costs one pass rather than one pass per size step.
constexpr std::size_t kFirstGrowthFactor = 3;

class InflateStream {
 public:
  InflateStream() { mReady = inflateInit(&mStream) == Z_OK; }
  ~InflateStream() {
    if (mReady) inflateEnd(&mStream);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool ready() const { return mReady; }
  z_stream& get() { return mStream; }

 private:
  z_stream mStream{};
  bool mReady = false;
};

}  // namespace

CompressionZlib::CompressionZlib() = default;

CompressionZlib::~CompressionZlib() = default;

bool CompressionZlib::init() { return true; }

void CompressionZlib::cleanup() {}

bool CompressionZlib::compress(const std::string& input, std::string& output) {
  if (input.empty()) return false;
  // No room beyond the input's own size: a payload that does not shrink stays as it is.
  std::vector<Bytef> buffer(input.size());
  uLongf produced = static_cast<uLongf>(buffer.size());
  const int result = ::compress(buffer.data(), &produced,
                                reinterpret_cast<const Bytef*>(input.data()),
                                static_cast<uLong>(input.size()));
  if (result != Z_OK) return false;
  output.assign(reinterpret_cast<const char*>(buffer.data()), produced);
  return true;
}

bool CompressionZlib::decompress(const std::string& input, std::string& output) {
  if (input.empty() || input.size() > kMaxPayloadSize) return false;
  InflateStream inflater;
  if (!inflater.ready()) return false;
  z_stream& stream = inflater.get();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());

  // One byte of room past the ceiling tells a payload of exactly the ceiling from a bigger one.
  const std::size_t limit = kMaxPayloadSize + 1;
  std::vector<Bytef> buffer(std::min(input.size() * kFirstGrowthFactor, limit));
  std::size_t produced = 0;
  for (;;) {
    stream.next_out = buffer.data() + produced;
    stream.avail_out = static_cast<uInt>(buffer.size() - produced);
    const int result = inflate(&stream, Z_NO_FLUSH);
    produced = buffer.size() - stream.avail_out;
    if (produced > kMaxPayloadSize) return false;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) return false;
    // Room left and nothing more came out: the stream was cut short.
    if (stream.avail_out > 0) return false;
    if (buffer.size() == limit) return false;
    buffer.resize(std::min(buffer.size() * 2, limit));
  }
  output.assign(reinterpret_cast<const char*>(buffer.data()), produced);
  return true;
}

}  // namespace protocol
}  // namespace quorvex
