/*
 * Splits serialised bytes into top-level records: a varint key gives the field number in its upper
 * bits and the wire type in its low three, then the value is stepped over. One position passes by
 * reference through the helpers, so each record starts where the last ended. A failed step or
 * field number 0 stops the walk, leaving the earlier tags in the vector.
 */
#include "WireTags.h"

#include <cstdint>

namespace quorvex {
namespace test {

namespace {

bool readVarint(const std::string& bytes, size_t& pos, uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (pos >= bytes.size()) return false;
    uint8_t byte = static_cast<uint8_t>(bytes[pos++]);
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

bool skip(const std::string& bytes, size_t& pos, uint64_t count) {
  // Comparing with the bytes left, instead of adding count to pos, keeps a huge length from
  // wrapping around. It relies on pos never exceeding the size.
  if (count > bytes.size() - pos) return false;
  pos += static_cast<size_t>(count);
  return true;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const WireTag& tag) {
  return out << "{field " << tag.field << ", wire type " << tag.wireType << "}";
}

bool readWireTags(const std::string& bytes, std::vector<WireTag>& tags) {
  tags.clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    uint64_t key = 0;
    if (!readVarint(bytes, pos, key)) return false;
    WireTag tag{static_cast<int>(key >> 3), static_cast<int>(key & 7)};
    uint64_t value = 0;
    bool ok = false;
    switch (tag.wireType) {
      case kVarint: ok = readVarint(bytes, pos, value); break;
      case kFixed64: ok = skip(bytes, pos, 8); break;
      case kLengthDelimited: ok = readVarint(bytes, pos, value) && skip(bytes, pos, value); break;
      case kFixed32: ok = skip(bytes, pos, 4); break;
      default: ok = false; break;
    }
    if (!ok || tag.field == 0) return false;
    tags.push_back(tag);
  }
  return true;
}

}  // namespace test
}  // namespace quorvex
