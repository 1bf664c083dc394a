/*
 * Checks that whole-file reads and atomic writes treat contents as raw bytes and that a failed
 * call changes nothing. Input is prepared and results are inspected through TempDir's own helpers,
 * so a mistake in the code under test cannot hide itself. Reads are tried on regular files and
 * then on paths that are not; writes are tried on a fresh path, on an existing file and on targets
 * that cannot be written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "QVPathUtil.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::TempDir;

TEST(QVPathUtilFileContentsTest, ReadFileGivesEveryByte) {
  TempDir dir;
  // The explicit length 6 is needed, since a constructor without it would stop at the NUL and keep
  // only "a".
  const std::string bytes("a\0b\r\n\xff", 6);
  TempDir::writeFile(dir.file("f"), bytes);
  std::string contents = "old";
  EXPECT_TRUE(QVPathUtil::readFile(dir.file("f"), contents));
  EXPECT_EQ(contents, bytes);

  // contents still holds the six bytes from above, so reading an empty file must clear it.
  TempDir::writeFile(dir.file("empty"), "");
  EXPECT_TRUE(QVPathUtil::readFile(dir.file("empty"), contents));
  EXPECT_EQ(contents, "");

  const std::string large(300 * 1024, 'x');
  TempDir::writeFile(dir.file("large"), large);
  EXPECT_TRUE(QVPathUtil::readFile(dir.file("large"), contents));
  EXPECT_EQ(contents, large);
}

TEST(QVPathUtilFileContentsTest, ReadFileRefusesWhatIsNotARegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // The pipe has no writer: reading it must neither wait nor succeed.
  for (const std::string& path :
       {dir.file("missing"), dir.file("folder"), dir.file("pipe"), std::string()}) {
    std::string contents = "kept";
    EXPECT_FALSE(QVPathUtil::readFile(path, contents)) << path;
    EXPECT_EQ(contents, "kept");
  }
}

TEST(QVPathUtilFileContentsTest, WriteFileAtomicallyCreatesAndReplaces) {
  TempDir dir;
  const std::string path = dir.file("config.json");
  EXPECT_TRUE(QVPathUtil::writeFileAtomically(path, "first"));
  EXPECT_EQ(TempDir::readFile(path), "first");
  // Seven bytes with a NUL in the middle: a write that measured the text as a C string would store
  // only "sec".
  EXPECT_TRUE(QVPathUtil::writeFileAtomically(path, std::string("sec\0ond", 7)));
  EXPECT_EQ(TempDir::readFile(path), std::string("sec\0ond", 7));
  EXPECT_TRUE(QVPathUtil::writeFileAtomically(path, ""));
  EXPECT_EQ(TempDir::readFile(path), "");
  // Nothing is left beside it, and only the owner may read it.
  EXPECT_EQ(TempDir::entries(dir.path()), std::vector<std::string>{"config.json"});
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(QVPathUtilFileContentsTest, WriteFileAtomicallyFailuresLeaveNothingBehind) {
  TempDir dir;
  EXPECT_FALSE(QVPathUtil::writeFileAtomically("", "x"));
  EXPECT_FALSE(QVPathUtil::writeFileAtomically(dir.file("no/such/folder/f"), "x"));
  // A folder in the way: the rename fails and the new file is removed again.
  ASSERT_EQ(::mkdir(dir.file("taken").c_str(), 0700), 0);
  // A non-empty folder cannot be cleared away by a plain rmdir either.
  ASSERT_EQ(::mkdir(dir.file("taken/inside").c_str(), 0700), 0);
  EXPECT_FALSE(QVPathUtil::writeFileAtomically(dir.file("taken"), "x"));
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("taken")));
  EXPECT_EQ(TempDir::entries(dir.path()), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace quorvex
