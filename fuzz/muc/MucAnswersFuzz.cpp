// The readers of the group and chat-room REST answers under libFuzzer: every input is read as
// the answer to every request of a group and of a chat room (MucAnswersFuzzDriver.h says what
// must hold). Seeds: fuzz/muc/seeds/MucAnswersFuzz.
#include <cstddef>
#include <cstdint>

#include "FuzzDriver.h"
#include "MucAnswersFuzzDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return quorvex::fuzz::quietLog(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorvex::fuzz::verdict(quorvex::fuzz::readMucAnswer(quorvex::fuzz::inputText(data, size)));
}
