// Reads a gzip file with zlib's inflate directly, so tests check bundles without going
// through the code under test.
#ifndef QUORVEX_TESTS_GUNZIP_H
#define QUORVEX_TESTS_GUNZIP_H

#include <string>

namespace quorvex {
namespace test {

// The uncompressed content of every gzip member in the file. `ok` is set to false when the
// file is missing, is not gzip, or ends before its stream is complete.
std::string gunzipFile(const std::string& path, bool& ok);

// Runs a shell command and reports whether it exited with status 0 (output discarded).
bool commandSucceeds(const std::string& command);
// The standard output of a shell command.
std::string commandOutput(const std::string& command);

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_GUNZIP_H
