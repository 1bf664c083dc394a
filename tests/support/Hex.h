// Byte strings written as hexadecimal text, for tests that pin wire bytes:
// toHex("\x12\x03") is "12 03", and fromHex reads that form back (spaces optional,
// either case). Both are pure functions, safe from any thread.
#ifndef QUORVEX_TESTS_HEX_H
#define QUORVEX_TESTS_HEX_H

#include <string>

namespace quorvex {
namespace test {

// Lower-case pairs separated by single spaces; "" for no bytes.
std::string toHex(const std::string& bytes);

// Throws std::invalid_argument on an odd number of digits or a character that is neither
// a hex digit nor white space: a typo in a golden value must not pass as other bytes.
std::string fromHex(const std::string& text);

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_HEX_H
