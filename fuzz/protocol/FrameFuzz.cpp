// The frame parser under libFuzzer: arbitrary streams, and envelopes framed, deflated and
// sealed for it, down to every node a received frame decodes into (FrameFuzzDriver.h says
// how an input is read).
#include <cstddef>
#include <cstdint>

#include "FrameFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A parser that keeps more than one frame's worth of bytes is a finding.
  if (!quorvex::protocol::fuzz::fuzzOnce(data, size)) __builtin_trap();
  return 0;
}
