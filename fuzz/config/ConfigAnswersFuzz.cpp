// The readers of the token, security and device answers under libFuzzer: every input is read
// as each of those answers (ConfigAnswersFuzzDriver.h says what must hold). Seeds:
// fuzz/config/seeds/ConfigAnswersFuzz.
#include <cstddef>
#include <cstdint>

#include "ConfigAnswersFuzzDriver.h"
#include "FuzzDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return quorvex::fuzz::quietLog(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorvex::fuzz::verdict(
      quorvex::fuzz::readConfigAnswer(quorvex::fuzz::inputText(data, size)));
}
