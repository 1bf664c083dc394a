// The reader of the service's refusals of an account registration under libFuzzer: every
// input is read as such a refusal (AccountAnswerFuzzDriver.h says what must hold). Seeds:
// fuzz/session/seeds/AccountAnswerFuzz.
#include <cstddef>
#include <cstdint>

#include "AccountAnswerFuzzDriver.h"
#include "FuzzDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return quorvex::fuzz::quietLog(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorvex::fuzz::verdict(
      quorvex::fuzz::readAccountAnswer(quorvex::fuzz::inputText(data, size)));
}
