// Wire bytes built the way the message server builds them, for tests that play the server:
// the 4-byte length prefix by shifts and zlib called directly, never the client's own frame
// code, so that a wrong byte in that code shows. Pure functions, safe from any thread.
#ifndef QUORVEX_TESTS_FRAMEBYTES_H
#define QUORVEX_TESTS_FRAMEBYTES_H

#include <cstdint>
#include <string>

namespace quorvex {
namespace test {

// The four bytes of `length`, most significant first.
std::string lengthPrefix(std::uint32_t length);
// One frame: the length prefix of the envelope bytes, then the bytes.
std::string framed(const std::string& envelope);

// The zlib stream (header 78 9c at the default level) of the bytes, with all the room
// zlib asks for, so it exists even for bytes that do not shrink.
std::string zlibStream(const std::string& bytes);
// The content of one complete zlib stream; `ok` is false for anything else.
std::string zlibInflate(const std::string& stream, bool& ok);

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FRAMEBYTES_H
