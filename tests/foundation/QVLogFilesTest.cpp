// Names of rotated log files: each new one sorts after every rotated file already there.
#include "QVLogFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "QVLogFixture.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::march7;  // 7 March 2021, 09:05:02.045 local time
using test::TempDir;

// The new name takes the clock's time, unless a rotated file of the same log is as late or later.
// In that case it takes the latest such time plus one second. With the clock at 09:05:02 and a
// file of 09-05-05 present, the result is 09-05-06.
TEST(QVLogFilesTest, NextRotatedNameSortsAfterEveryRotatedFileOfTheLog) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const char* expected;
  };
  // The last case has no successor, since the second after 9999-12-31 23:59:59 needs a five-digit
  // year. The name then falls back to the clock's time.
  const Case cases[] = {
      {"nothing rotated yet", {}, {}, "quorvex_2021-03-07_09-05-02.log"},
      {"older files only",
       {"quorvex_2020-01-01_00-00-00.log"},
       {},
       "quorvex_2021-03-07_09-05-02.log"},
      {"a rotation earlier in the same second",
       {"quorvex_2021-03-07_09-05-02.log"},
       {},
       "quorvex_2021-03-07_09-05-03.log"},
      {"rotations that ran ahead of the clock",
       {"quorvex_2021-03-07_09-05-02.log", "quorvex_2021-03-07_09-05-05.log"},
       {},
       "quorvex_2021-03-07_09-05-06.log"},
      {"the clock went back an hour",
       {"quorvex_2021-03-07_10-05-02.log"},
       {},
       "quorvex_2021-03-07_10-05-03.log"},
      {"after the last second of a year",
       {"quorvex_2021-12-31_23-59-59.log"},
       {},
       "quorvex_2022-01-01_00-00-00.log"},
      {"after the last second of a leap February",
       {"quorvex_2024-02-29_23-59-59.log"},
       {},
       "quorvex_2024-03-01_00-00-00.log"},
      {"other logs and other files do not count",
       {"qv_msg_2030-01-01_00-00-00.log", "quorvex_2030-01-01_00-00-00.log.bak",
        "quorvex_notes.txt"},
       {},
       "quorvex_2021-03-07_09-05-02.log"},
      {"a folder under the name",
       {},
       {"quorvex_2021-03-07_09-05-02.log"},
       "quorvex_2021-03-07_09-05-03.log"},
      {"nothing of the pattern sorts after the last one",
       {"quorvex_9999-12-31_23-59-59.log"},
       {},
       "quorvex_2021-03-07_09-05-02.log"},
  };
  const QVLogFiles files("quorvex");
  for (const Case& c : cases) {
    // A fresh folder for each case, so files of an earlier one cannot influence the result.
    TempDir dir;
    for (const std::string& name : c.files) TempDir::writeFile(dir.file(name), "x");
    // Folders are made apart from files because a folder takes up a name too, and the next second
    // has to be chosen.
    for (const std::string& name : c.folders) ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
    EXPECT_EQ(files.nextRotatedPath(dir.path(), march7()), dir.file(c.expected)) << c.what;
  }
}

}  // namespace
}  // namespace quorvex
