// The readers of the contact, block-list, push-settings and profile answers under libFuzzer:
// every input is read as each of those answers (ContactAnswersFuzzDriver.h says what must
// hold). Seeds: fuzz/contact/seeds/ContactAnswersFuzz.
#include <cstddef>
#include <cstdint>

#include "ContactAnswersFuzzDriver.h"
#include "FuzzDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return quorvex::fuzz::quietLog(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorvex::fuzz::verdict(
      quorvex::fuzz::readContactAnswer(quorvex::fuzz::inputText(data, size)));
}
