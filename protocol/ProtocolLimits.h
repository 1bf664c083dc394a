// Bounds on what the message server can make this client hold in memory. Sizes that come
// from the wire (a frame's length prefix, a payload's decompressed size) are checked against
// them before anything is allocated for them.
#ifndef QUORVEX_PROTOCOL_PROTOCOLLIMITS_H
#define QUORVEX_PROTOCOL_PROTOCOLLIMITS_H

#include <cstddef>

namespace quorvex {
namespace protocol {

// The largest envelope one received frame may announce in its 4-byte length prefix. A frame
// carries its payload as sent, so this also bounds a clear payload and a compressed one
// before inflation. Far above any page of synchronised items the server sends, far below the
// 4 GiB a hostile length prefix could ask the parser to buffer.
constexpr std::size_t kMaxFrameSize = 4 * 1024 * 1024;

// The largest payload the client accepts after inflation. Larger than a frame, so that a
// well-compressed page that fits in a frame can unfold; bounded, so that a deflate bomb
// cannot.
constexpr std::size_t kMaxPayloadSize = 16 * 1024 * 1024;

// Every compressed payload that fits in a frame must also be one the inflater takes.
static_assert(kMaxFrameSize <= kMaxPayloadSize,
              "a frame must not carry more than a payload may unfold to");

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_PROTOCOLLIMITS_H
