// Bounds on what the message server can make this client hold in memory. Sizes that come
// from the wire (a frame's length prefix, a payload's decompressed size) are checked against
// them before anything is allocated for them.
#ifndef QUORVEX_PROTOCOL_PROTOCOLLIMITS_H
#define QUORVEX_PROTOCOL_PROTOCOLLIMITS_H

#include <cstddef>

namespace quorvex {
namespace protocol {

// The largest payload of one frame, compressed or not, that the client accepts. Far above
// any page of synchronised items the server sends, far below what a hostile 4-byte length or
// a deflate bomb could ask for.
constexpr std::size_t kMaxPayloadSize = 16 * 1024 * 1024;

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_PROTOCOLLIMITS_H
