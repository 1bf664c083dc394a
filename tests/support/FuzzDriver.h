// What the fuzz drivers of the readers of outside bytes share with their libFuzzer programs
// (fuzz/) and their randomised tests: a driver reads one input and names the first rule it
// saw broken, in words, or gives an empty text.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::quietLog(); }
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//     return fuzz::verdict(fuzz::readMucAnswer(fuzz::inputText(data, size)));
//   }
#ifndef QUORVEX_TESTS_FUZZDRIVER_H
#define QUORVEX_TESTS_FUZZDRIVER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "QVLog.h"

namespace quorvex {
namespace fuzz {

// One reader's outcome: what it broke, empty when nothing.
struct ReaderCheck {
  const char* reader;
  std::string broken;
};

// The first broken rule of the checks, with its reader's name.
inline std::string firstBroken(std::initializer_list<ReaderCheck> checks) {
  for (const ReaderCheck& check : checks) {
    if (!check.broken.empty()) return std::string(check.reader) + ": " + check.broken;
  }
  return std::string();
}

inline std::string inputText(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// For LLVMFuzzerInitialize: nothing of a run is worth a log line but the errors.
inline int quietLog() {
  QVLog::getInstance(0)->setLogLevel(QVLog::LOG_ERROR);
  return 0;
}

// For LLVMFuzzerTestOneInput: a broken rule is a finding, told and kept as a crash.
inline int verdict(const std::string& broken) {
  if (broken.empty()) return 0;
  std::fprintf(stderr, "broken rule: %s\n", broken.c_str());
  __builtin_trap();
}

}  // namespace fuzz
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FUZZDRIVER_H
