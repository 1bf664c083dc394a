// The chat manager's readers of outside JSON under libFuzzer: every input is read as a
// group acknowledgement's counts, a group read-acknowledgement notice and an upload answer
// (ChatJsonFuzzDriver.h says what must hold). Seeds: fuzz/chat/seeds/ChatJsonFuzz.
#include <cstddef>
#include <cstdint>

#include "ChatJsonFuzzDriver.h"
#include "FuzzDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return quorvex::fuzz::quietLog(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorvex::fuzz::verdict(quorvex::fuzz::readChatJson(quorvex::fuzz::inputText(data, size)));
}
