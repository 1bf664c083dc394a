// The receiving side of the frame layer under libFuzzer: arbitrary streams, and envelopes
// framed, deflated and sealed for it (FrameFuzzDriver.h says how an input is read).
#include <cstddef>
#include <cstdint>

#include "FrameFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A buffer that keeps more than one frame's worth of bytes is a finding.
  if (!quorvex::protocol::fuzz::fuzzOnce(data, size)) __builtin_trap();
  return 0;
}
