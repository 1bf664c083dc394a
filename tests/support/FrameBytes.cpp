/*
 * Turns an envelope into a length-prefixed frame, and packs or unpacks zlib streams in memory.
 * Framing and compression are independent here, so a test that needs both compresses first and
 * frames the result.
 */
#include "FrameBytes.h"

#include <zlib.h>

#include <stdexcept>

namespace quorvex {
namespace test {

std::string lengthPrefix(std::uint32_t length) {
  std::string bytes;
  // Each cast keeps the low eight bits of the shifted value, so 258 (0x0102) gives 00 00 01 02
  // whatever the host's byte order.
  bytes += static_cast<char>(length >> 24);
  bytes += static_cast<char>(length >> 16);
  bytes += static_cast<char>(length >> 8);
  bytes += static_cast<char>(length);
  return bytes;
}

std::string framed(const std::string& envelope) {
  return lengthPrefix(static_cast<std::uint32_t>(envelope.size())) + envelope;
}

std::string zlibStream(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (::compress(reinterpret_cast<Bytef*>(&out[0]), &size,
                 reinterpret_cast<const Bytef*>(bytes.data()),
                 static_cast<uLong>(bytes.size())) != Z_OK) {
    throw std::runtime_error("zlib compress failed");
  }
  // compress() has replaced the bound in size with the length really written; the unused tail is
  // cut off.
  out.resize(size);
  return out;
}

std::string zlibInflate(const std::string& stream, bool& ok) {
  ok = false;
  z_stream inflater{};
  if (inflateInit(&inflater) != Z_OK) return std::string();
  inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  inflater.avail_in = static_cast<uInt>(stream.size());
  std::string content;
  char chunk[16384];
  int result = Z_OK;
  // Z_OK means there may be more to do. A stream cut short ends the loop with Z_BUF_ERROR, so ok
  // stays false.
  while (result == Z_OK) {
    inflater.next_out = reinterpret_cast<Bytef*>(chunk);
    inflater.avail_out = sizeof chunk;
    result = inflate(&inflater, Z_NO_FLUSH);
    content.append(chunk, sizeof chunk - inflater.avail_out);
  }
  inflateEnd(&inflater);
  ok = result == Z_STREAM_END;
  return content;
}

}  // namespace test
}  // namespace quorvex
