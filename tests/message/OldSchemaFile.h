// Database files as earlier versions of the store left them, made here from the schema of
// each version, with a few rows in every table.
//
//   test::OldSchemaFile::write(path, 3);   // a file of version 3
#ifndef QUORVEX_TESTS_OLDSCHEMAFILE_H
#define QUORVEX_TESTS_OLDSCHEMAFILE_H

#include <string>

namespace quorvex {
namespace test {

class OldSchemaFile {
 public:
  // Tables, index and version `version` (1 to 6), and the rows below. The user of the
  // file is "alice"; a second profile row belongs to "zed".
  static void write(const std::string& path, int version);

  // The rows every file holds, whatever its version.
  static constexpr int kProfileRows = 2;
  static constexpr int kMessageRows = 2;
  static constexpr int kContactRows = 2;
  static constexpr const char* kClearToken = "clear-token-of-alice";
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_OLDSCHEMAFILE_H
