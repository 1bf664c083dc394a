// Reading a wire message out of bytes, all or nothing.
//
// The runtime's ParseFromString clears its message first and, on malformed bytes, leaves
// behind whatever it read before the error: a half message that a reader cannot tell from
// a whole one. Nodes read through parseReplacing instead, which parses into a message of
// its own and swaps it in only when the bytes were whole, so a failed read leaves the
// target exactly as it was (empty, for a node being built from received bytes).
//
// Pure function of its arguments; safe from any thread for distinct targets.
#ifndef QUORVEX_PROTOCOL_WIREPARSE_H
#define QUORVEX_PROTOCOL_WIREPARSE_H

#include <string>

namespace quorvex {
namespace protocol {

// True when `bytes` are one whole `Wire` message, which then replaces `target`'s content.
template <class Wire>
bool parseReplacing(Wire& target, const std::string& bytes) {
  Wire parsed;
  if (!parsed.ParseFromString(bytes)) return false;
  target.Swap(&parsed);
  return true;
}

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_WIREPARSE_H
