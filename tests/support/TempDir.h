// A fresh folder under the system's temporary folder for one test, removed with everything
// in it when the object goes away.
#ifndef QUORVEX_TESTS_TEMPDIR_H
#define QUORVEX_TESTS_TEMPDIR_H

#include <string>
#include <vector>

namespace quorvex {
namespace test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return mPath; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

  // Helpers for fixtures: whole-file reads and writes (binary).
  static std::string readFile(const std::string& path);
  static void writeFile(const std::string& path, const std::string& contents);
  // The names in a folder, without "." and "..", sorted; empty when it cannot be read.
  static std::vector<std::string> entries(const std::string& folder);

 private:
  std::string mPath;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_TEMPDIR_H
