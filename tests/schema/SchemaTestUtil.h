// Helpers of the schema tests: a message's wire bytes as hex text, and parsing hex text
// into a message with a readable failure.
#ifndef QUORVEX_TESTS_SCHEMA_SCHEMATESTUTIL_H
#define QUORVEX_TESTS_SCHEMA_SCHEMATESTUTIL_H

#include "Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace test {

template <class Message>
std::string wireHex(const Message& message) {
  std::string bytes;
  if (!message.SerializeToString(&bytes)) return "<serialisation failed>";
  return toHex(bytes);
}

template <class Message>
::testing::AssertionResult parseHex(const std::string& hex, Message& message) {
  if (message.ParseFromString(fromHex(hex))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << message.GetTypeName() << " refused " << hex;
}

// Parses and serialises again: what a message keeps of its input, known and unknown.
template <class Message>
std::string reserialisedHex(const std::string& hex) {
  Message message;
  if (!message.ParseFromString(fromHex(hex))) return "<parse failed>";
  return wireHex(message);
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SCHEMA_SCHEMATESTUTIL_H
