/*
 * Exercises the file operations and the path text functions of QVPathUtil. The fixture gives each
 * of its tests a fresh temporary folder, in which touch and mkdir build small trees; the functions
 * are then called and the result is read back from the file system. Links matter in two places:
 * removal must not follow them, while the check for lying inside a folder must resolve them. The
 * splitting and URI tests work on text alone and use tables of cases.
 */
#include "QVPathUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TempDir.h"

namespace quorvex {
namespace {

using test::TempDir;

// Helper names are relative to dir, and a parent folder must be made before what goes into it.
class QVPathUtilTest : public ::testing::Test {
 protected:
  void touch(const std::string& name, const std::string& contents = "") {
    TempDir::writeFile(dir.file(name), contents);
  }
  // The leading :: is needed because this member hides the system call of the same name. A failing
  // ASSERT leaves only this helper, so the calling test carries on.
  void mkdir(const std::string& name) { ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0); }

  TempDir dir;
};

TEST_F(QVPathUtilTest, ExistenceAndFolders) {
  touch("a.txt", "abc");
  mkdir("sub");
  EXPECT_TRUE(QVPathUtil::isFileExist(dir.file("a.txt")));
  EXPECT_TRUE(QVPathUtil::isFileExist(dir.file("sub")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("missing")));
  EXPECT_FALSE(QVPathUtil::isFileExist(""));
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("sub")));
  EXPECT_FALSE(QVPathUtil::isDirectory(dir.file("a.txt")));
  EXPECT_FALSE(QVPathUtil::isDirectory(dir.file("missing")));
}

TEST_F(QVPathUtilTest, FileSizeCountsOnlyRegularFiles) {
  touch("a.txt", std::string(12345, 'x'));
  touch("empty.txt");
  mkdir("sub");
  EXPECT_EQ(QVPathUtil::fileSize(dir.file("a.txt")), 12345);
  EXPECT_EQ(QVPathUtil::fileSize(dir.file("empty.txt")), 0);
  // A folder has a size of its own in stat, but it is reported as 0. A result of 0 therefore does
  // not tell an empty file from a folder or a missing path.
  EXPECT_EQ(QVPathUtil::fileSize(dir.file("sub")), 0);
  EXPECT_EQ(QVPathUtil::fileSize(dir.file("missing")), 0);
  EXPECT_EQ(QVPathUtil::fileSize(""), 0);
}

TEST_F(QVPathUtilTest, RenameNeedsAnExistingSourceAndReplacesTheTarget) {
  EXPECT_FALSE(QVPathUtil::renameFile(dir.file("missing"), dir.file("b")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("b")));
  touch("a", "new");
  touch("b", "old");
  EXPECT_TRUE(QVPathUtil::renameFile(dir.file("a"), dir.file("b")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("a")));
  EXPECT_EQ(TempDir::readFile(dir.file("b")), "new");
  // The source exists at this point, as the rename above created it, so only the missing target
  // folder can cause the failure.
  EXPECT_FALSE(QVPathUtil::renameFile(dir.file("b"), dir.file("no/such/folder/b")));
}

// Files at two depths and an empty folder force the removal to go down first, since a folder can
// be deleted only once it is empty.
TEST_F(QVPathUtilTest, RemoveDeletesAWholeTree) {
  mkdir("tree");
  mkdir("tree/a");
  mkdir("tree/a/b");
  mkdir("tree/empty");
  touch("tree/top.txt", "1");
  touch("tree/a/b/deep.txt", "2");
  EXPECT_TRUE(QVPathUtil::removeFile(dir.file("tree")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("tree")));
  touch("single");
  EXPECT_TRUE(QVPathUtil::removeFile(dir.file("single")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("single")));
}

TEST_F(QVPathUtilTest, RemoveOfAMissingPathFails) {
  EXPECT_FALSE(QVPathUtil::removeFile(dir.file("missing")));
  EXPECT_FALSE(QVPathUtil::removeFile(""));
}

TEST_F(QVPathUtilTest, RemoveTakesALinkNotWhatItPointsTo) {
  mkdir("elsewhere");
  touch("elsewhere/precious.txt", "keep me");
  mkdir("tree");
  touch("tree/own.txt");
  ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("tree/link").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("elsewhere/precious.txt").c_str(),
                    dir.file("tree/filelink").c_str()), 0);
  // A check that follows links would take this one for missing and skip it; the folder would then
  // not be empty and could not be removed.
  ASSERT_EQ(symlink(dir.file("nowhere").c_str(), dir.file("tree/dangling").c_str()), 0);

  EXPECT_TRUE(QVPathUtil::removeFile(dir.file("tree")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("tree")));
  EXPECT_EQ(TempDir::readFile(dir.file("elsewhere/precious.txt")), "keep me");

  // A link given directly is removed too, and its target stays.
  ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("top-link").c_str()), 0);
  EXPECT_TRUE(QVPathUtil::removeFile(dir.file("top-link")));
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("elsewhere")));
}

TEST_F(QVPathUtilTest, RemoveStopsAtAnEntryItCannotRemove) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  mkdir("tree");
  mkdir("tree/locked");
  touch("tree/locked/f");
  // Deleting an entry needs write permission on its folder, not on the file, so taking it from
  // "locked" protects f.
  ASSERT_EQ(chmod(dir.file("tree/locked").c_str(), 0555), 0);
  EXPECT_FALSE(QVPathUtil::removeFile(dir.file("tree")));
  EXPECT_TRUE(QVPathUtil::isFileExist(dir.file("tree/locked/f")));
  // Gives the permission back so that the temporary tree can be deleted.
  chmod(dir.file("tree/locked").c_str(), 0755);
}

TEST_F(QVPathUtilTest, FreeNameNumbersBeforeTheExtension) {
  mkdir("x");
  std::string path = dir.file("x/b.txt");
  // False means that the path was free and is left as it was; true means that it was taken and has
  // been rewritten to a free one.
  EXPECT_FALSE(QVPathUtil::existFileChangePath(path));
  EXPECT_EQ(path, dir.file("x/b.txt"));

  touch("x/b.txt");
  EXPECT_TRUE(QVPathUtil::existFileChangePath(path));
  EXPECT_EQ(path, dir.file("x/b(1).txt"));

  touch("x/b(1).txt");
  // The path is set back to the original name, because the call above replaced it with the
  // numbered one.
  path = dir.file("x/b.txt");
  EXPECT_TRUE(QVPathUtil::existFileChangePath(path));
  EXPECT_EQ(path, dir.file("x/b(2).txt"));

  // Together with b.txt and b(1).txt this fills the numbers up to 9, so the search has to go on to
  // two digits.
  for (int i = 2; i <= 9; ++i) touch("x/b(" + std::to_string(i) + ").txt");
  path = dir.file("x/b.txt");
  EXPECT_TRUE(QVPathUtil::existFileChangePath(path));
  EXPECT_EQ(path, dir.file("x/b(10).txt"));
}

TEST_F(QVPathUtilTest, FreeNameWithoutExtension) {
  mkdir("f.d");
  touch("f.d/plain");
  std::string path = dir.file("f.d/plain");  // the dot of the folder is no extension
  EXPECT_TRUE(QVPathUtil::existFileChangePath(path));
  EXPECT_EQ(path, dir.file("f.d/plain(1)"));

  mkdir("folder");
  path = dir.file("folder");
  EXPECT_TRUE(QVPathUtil::existFileChangePath(path));
  EXPECT_EQ(path, dir.file("folder(1)"));
}

TEST_F(QVPathUtilTest, FreeNameUsesTheLastBackslashAsSeparatorWhenThereIsOne) {
  // On POSIX a backslash is an ordinary character, so this creates one file with a long name and
  // no folders.
  touch("w\\a.b\\c");
  std::string path = dir.file("w\\a.b\\c");
  EXPECT_TRUE(QVPathUtil::existFileChangePath(path));
  // With the backslash as separator the name is "c", which has no extension, so the number goes at
  // the end. With the slash, the last dot would have counted and given "w\a(1).b\c".
  EXPECT_EQ(path, dir.file("w\\a.b\\c(1)"));
}

TEST(QVPathUtilSplitTest, ComponentsAndFolders) {
  struct Case {
    const char* path;
    const char* last;
    const char* folder;
  };
  // Whichever separator comes last splits the path, and it belongs to neither half. A trailing one
  // leaves an empty name, and "/top" yields an empty folder, not "/", just as a bare name does.
  const Case cases[] = {
      {"/a/b/c.txt", "c.txt", "/a/b"},
      {"a\\b\\c", "c", "a\\b"},
      {"a/b\\c", "c", "a/b"},
      {"a\\b/c", "c", "a\\b"},
      {"/a/b/", "", "/a/b"},
      {"name", "name", ""},
      {"/top", "top", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QVPathUtil::lastPathComponent(c.path), c.last) << c.path;
    EXPECT_EQ(QVPathUtil::filePath(c.path), c.folder) << c.path;
  }
}

TEST(QVPathUtilSplitTest, UriKinds) {
  struct Case {
    const char* text;
    bool file;
    bool content;
  };
  // The cases fix a loose test: the leading word and some text beyond the short form count, not
  // the punctuation. "filexyz" passes while "file:/" does not, and "contents/a/b" passes while
  // "content:/" does not.
  const Case cases[] = {
      {"file:///x", true, false},  {"file:/x", true, false},   {"file:/", false, false},
      {"filexyz", true, false},    {"content://a", false, true}, {"content:/", false, false},
      {"contents/a/b", false, true}, {"http://example", false, false}, {"", false, false},
      {"/local/file", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QVPathUtil::isUriStartWithFile(c.text), c.file) << c.text;
    EXPECT_EQ(QVPathUtil::isUriStartWithContent(c.text), c.content) << c.text;
    EXPECT_EQ(QVPathUtil::isUriPath(c.text), c.file || c.content) << c.text;
  }
  EXPECT_EQ(QVPathUtil::filePathByUri("/sdcard/a.jpg"), "/sdcard/a.jpg");
  // A file URI is not converted to a path; the result is empty, and only a plain path comes back
  // unchanged.
  EXPECT_EQ(QVPathUtil::filePathByUri("file:///sdcard/a.jpg"), "");
  EXPECT_EQ(QVPathUtil::filePathByUri(""), "");
}

// The last component is judged by where it lies, and what comes before it is resolved through
// links. So bob/linked is inside bob, but bob/linked/a.jpg resolves to elsewhere/a.jpg and is not.
// The file itself need not exist, as a.jpg is never created here, but its parent folder must. A
// path ending in "/", "." or ".." names no entry and is refused.
TEST_F(QVPathUtilTest, InsideAFolderIsJudgedOnResolvedFoldersComponentByComponent) {
  mkdir("bob");
  mkdir("bob/sub");
  mkdir("bobby");
  mkdir("elsewhere");
  ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("bob/linked").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("bob").c_str(), dir.file("alias").c_str()), 0);
  const std::string bob = dir.file("bob");
  const struct {
    std::string path;
    std::string folder;
    bool inside;
  } cases[] = {
      {bob + "/a.jpg", bob, true},
      {bob + "/sub/a.jpg", bob, true},
      {bob + "/sub/../a.jpg", bob, true},
      {dir.file("alias/a.jpg"), bob, true},    // a link to the folder leads into it
      {bob + "/a.jpg", dir.file("alias"), true},
      {bob + "/linked", bob, true},            // the link itself lies in the folder
      {bob + "/linked/a.jpg", bob, false},     // what it points to does not
      {dir.file("bobby/a.jpg"), bob, false},   // a longer name is another folder
      {bob + "/../bobby/a.jpg", bob, false},
      {bob + "/..", bob, false},
      {bob + "/.", bob, false},
      {bob + "/", bob, false},
      {bob, bob, false},                       // the folder is not inside itself
      {bob + "/missing/a.jpg", bob, false},
      {bob + "/a.jpg", dir.file("missing"), false},
      {"", bob, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.inside, QVPathUtil::isInsideFolder(c.path, c.folder)) << c.path << " in "
                                                                      << c.folder;
  }
}

}  // namespace
}  // namespace quorvex
