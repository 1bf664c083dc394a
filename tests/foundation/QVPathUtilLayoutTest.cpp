/*
 * Pins down which folders and database files a QVPathUtil hands out for a work folder, and how
 * folder trees are created. The tests build the object from a work, a log and a download path,
 * where an empty log or download path selects a default below the work folder. They then ask for
 * paths and look at the file system, because asking for a path may also create its folder. User
 * and conversation names get special attention: database paths refuse dangerous ones, while
 * attachment folders encode them. A second fixture changes the current folder to cover relative
 * paths.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>

#include "LogCapture.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::TempDir;

// Returns 0 when stat fails, which can never equal the 0700 expected by the caller. The mask 07777
// also keeps the setuid, setgid and sticky bits, so a stray one of these fails the comparison too.
mode_t permissionsOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Resolves links and ".." through the file system. realpath needs the whole path to exist, so an
// empty result also means that the folder was not created.
std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

class QVPathUtilLayoutTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Needs dir to be constructed already, so it must stay declared after it. Only the name is
  // formed here; a test may put a plain file in this place.
  std::string work = dir.file("work");
};

TEST_F(QVPathUtilLayoutTest, DefaultFoldersLieBelowTheWorkFolder) {
  QVPathUtil paths(work, "", "");
  EXPECT_EQ(paths.logPath(), work + "/quorvexLog");
  EXPECT_EQ(paths.downloadPath(), work + "/appdata");
  EXPECT_TRUE(QVPathUtil::isDirectory(work + "/quorvexLog"));
  EXPECT_TRUE(QVPathUtil::isDirectory(work + "/appdata"));
}

TEST_F(QVPathUtilLayoutTest, ConfiguredFoldersAreKeptAndNotCreated) {
  QVPathUtil paths(work, dir.file("logs"), dir.file("downloads"));
  EXPECT_EQ(paths.logPath(), dir.file("logs"));
  EXPECT_EQ(paths.downloadPath(), dir.file("downloads"));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("logs")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("downloads")));
}

TEST_F(QVPathUtilLayoutTest, DatabasePathsCreateTheirFolders) {
  QVPathUtil paths(work, "", "");
  EXPECT_EQ(paths.dbPathForUser("bob"), work + "/quorvexDB/bob.db");
  EXPECT_TRUE(QVPathUtil::isDirectory(work + "/quorvexDB"));
  // Both databases of a user have the same file name, so only the folder keeps them apart.
  EXPECT_EQ(paths.dbPasswordPathForUser("bob"), work + "/quorvexDBPW/bob.db");
  EXPECT_TRUE(QVPathUtil::isDirectory(work + "/quorvexDBPW"));
  const std::string temp = paths.dbTempPathForUser("bob");
  const std::string prefix = work + "/quorvexTemp/";
  // This must be an ASSERT: substr below throws when the path is shorter than the prefix, for
  // instance when it is empty.
  ASSERT_EQ(temp.compare(0, prefix.size(), prefix), 0) << temp;
  // regex_match has to cover the whole rest of the path, so a user name or a further folder in it
  // would fail.
  EXPECT_TRUE(std::regex_match(temp.substr(prefix.size()), std::regex("[0-9]+\\.db"))) << temp;
  EXPECT_TRUE(QVPathUtil::isDirectory(work + "/quorvexTemp"));
}

TEST_F(QVPathUtilLayoutTest, FoldersAreForTheOwnerOnly) {
  QVPathUtil paths(work, "", "");
  // Called only because it creates quorvexDB; the returned path is not needed.
  paths.dbPath();
  paths.userAttachmentsPathForConversation("bob", "alice");
  // The list includes appdata/bob, which is made only on the way to bob/alice and must be just as
  // private.
  for (const std::string& folder :
       {work, work + "/quorvexLog", work + "/appdata", work + "/quorvexDB",
        work + "/appdata/bob", work + "/appdata/bob/alice"}) {
    EXPECT_EQ(permissionsOf(folder), 0700u) << folder;
  }
}

TEST_F(QVPathUtilLayoutTest, UnusableWorkFolderGivesEmptyPaths) {
  // With a regular file in this place no folder can be created below it, so the database paths
  // have to come back empty instead of naming something unusable.
  TempDir::writeFile(work, "a file where the work folder should be");
  QVPathUtil paths(work, "", "");
  EXPECT_EQ(paths.dbPath(), "");
  EXPECT_EQ(paths.dbPathForUser("bob"), "");
  EXPECT_EQ(paths.dbPasswordPathForUser("bob"), "");
  EXPECT_EQ(paths.dbTempPathForUser("bob"), "");
}

TEST_F(QVPathUtilLayoutTest, UnsafeUserNamesGetNoDatabasePath) {
  QVPathUtil paths(work, "", "");
  // These names are refused outright, not encoded as attachment folders are. The last one needs
  // its length of 3, or it would shrink to the harmless "a".
  for (const std::string& user :
       {std::string(""), std::string("."), std::string(".."), std::string("../x"),
        std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3)}) {
    EXPECT_EQ(paths.dbPathForUser(user), "") << user;
    EXPECT_EQ(paths.dbPasswordPathForUser(user), "") << user;
  }
}

TEST_F(QVPathUtilLayoutTest, AttachmentsFolderOfAConversation) {
  QVPathUtil paths(work, "", dir.file("downloads"));
  const std::string folder = paths.userAttachmentsPathForConversation("bob", "alice");
  EXPECT_EQ(folder, dir.file("downloads") + "/bob/alice");
  EXPECT_TRUE(QVPathUtil::isDirectory(folder));
}

TEST_F(QVPathUtilLayoutTest, AttachmentsFolderOfAUserHoldsItsConversations) {
  QVPathUtil paths(work, "", dir.file("downloads"));
  const std::string folder = paths.userAttachmentsPath("bob");
  EXPECT_EQ(folder, dir.file("downloads") + "/bob");
  EXPECT_TRUE(QVPathUtil::isDirectory(folder));
  EXPECT_EQ(paths.userAttachmentsPathForConversation("bob", "alice"), folder + "/alice");
  // ".." is encoded to "%2E%2E", 2E being the hexadecimal code of the dot, so it names an ordinary
  // folder and not the parent.
  EXPECT_EQ(paths.userAttachmentsPath(".."), dir.file("downloads") + "/%2E%2E");
}

// Conversation ids and user names come from peers and servers; none of them may reach
// outside the download folder, and no two may share a folder.
TEST_F(QVPathUtilLayoutTest, PeerNamesNeverLeaveTheDownloadFolder) {
  QVPathUtil paths(work, "", "");
  // Resolved once up front, so that a link somewhere above the temporary folder does not make the
  // comparisons below fail.
  const std::string downloads = realPath(work + "/appdata");
  ASSERT_FALSE(downloads.empty());
  // Several names are chosen to collide under a careless encoding. If "a/b" became "a%2Fb" and the
  // percent sign were left alone, the literal name "a%2Fb" would land in the same folder.
  const std::string names[] = {"..",    ".",     "",      "a/b",       "../x",
                               "../../etc", "/abs", "a\\b", "..\\x",     std::string("a\0b", 3),
                               "%2E",   "%",     "%2F",   "a%2Fb",     "x/../.."};
  std::set<std::string> folders;
  for (const std::string& user : {std::string("bob"), std::string("..")}) {
    for (const std::string& name : names) {
      const std::string folder = paths.userAttachmentsPathForConversation(user, name);
      const std::string resolved = realPath(folder);
      ASSERT_FALSE(resolved.empty()) << folder;
      // The slash is part of the compared text, hence size() + 1. Without it a sibling such as
      // "appdata2" would pass, and so would the download folder itself.
      EXPECT_EQ(resolved.compare(0, downloads.size() + 1, downloads + "/"), 0) << resolved;
      // Two steps up must arrive exactly at the download folder, which shows that a user and a
      // conversation each add one level, even for "" or "x/../..".
      EXPECT_EQ(realPath(resolved + "/../.."), downloads) << resolved;
      folders.insert(resolved);
    }
  }
  // The set drops duplicates, so 2 users times 15 names must leave 30 folders; two names sharing
  // one would give fewer.
  EXPECT_EQ(folders.size(), 2 * (sizeof names / sizeof names[0]));
}

TEST(QVPathUtilNameTest, SafeComponents) {
  EXPECT_TRUE(QVPathUtil::isSafePathComponent("bob"));
  // Only "." and ".." have a special meaning to the file system; three dots are an ordinary name.
  EXPECT_TRUE(QVPathUtil::isSafePathComponent("..."));
  EXPECT_TRUE(QVPathUtil::isSafePathComponent("1234567890"));
  EXPECT_EQ(QVPathUtil::safePathComponent("bob.smith-1_2"), "bob.smith-1_2");
  EXPECT_EQ(QVPathUtil::safePathComponent(".."), "%2E%2E");
  // The dots stay here because, once the slash is encoded, the component is no longer ".." as a
  // whole.
  EXPECT_EQ(QVPathUtil::safePathComponent("../x"), "..%2Fx");
  // Encoding the percent sign itself keeps a literal "%2F" distinct from an encoded slash.
  EXPECT_EQ(QVPathUtil::safePathComponent("a%b"), "a%25b");
  EXPECT_EQ(QVPathUtil::safePathComponent(std::string("a\0\\", 3)), "a%00%5C");
}

TEST_F(QVPathUtilLayoutTest, MakeDirTreeCreatesEveryMissingParent) {
  const std::string deep = dir.file("a/b/c/d");
  EXPECT_TRUE(QVPathUtil::makeDirTree(deep));
  for (const std::string& folder : {dir.file("a"), dir.file("a/b"), dir.file("a/b/c"), deep}) {
    EXPECT_TRUE(QVPathUtil::isDirectory(folder)) << folder;
  }
  EXPECT_TRUE(QVPathUtil::makeDirTree(deep));  // already there
  EXPECT_TRUE(QVPathUtil::makeDirTree(dir.file("x/y/")));
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("x/y")));
}

TEST_F(QVPathUtilLayoutTest, MakeDirTreeFailures) {
  EXPECT_FALSE(QVPathUtil::makeDirTree(""));
  TempDir::writeFile(dir.file("file"), "x");
  EXPECT_FALSE(QVPathUtil::makeDirTree(dir.file("file/sub")));
  // Here the parent is missing as well, so the failure has to travel back from creating the
  // parent.
  EXPECT_FALSE(QVPathUtil::makeDirTree(dir.file("file/sub/deeper")));
  EXPECT_TRUE(QVPathUtil::makeDirectory(dir.file("file")));  // exists, whatever it is
}

TEST_F(QVPathUtilLayoutTest, MakeDirTreeTellsTheMainLogWhatHappened) {
  QVLog::getInstance(0)->setLogLevel(QVLog::LOG_DEBUG);
  test::LogCapture capture;
  // 300 characters exceed the 255 that common file systems allow for one name, so mkdir fails even
  // for root. In the next call the same name is the parent, which leads to the parentPath message.
  EXPECT_FALSE(QVPathUtil::makeDirTree(dir.file(std::string(300, 'n'))));
  EXPECT_FALSE(QVPathUtil::makeDirTree(dir.file(std::string(300, 'n') + "/sub")));
  EXPECT_TRUE(QVPathUtil::makeDirTree(dir.file("made")));
  EXPECT_TRUE(QVPathUtil::makeDirTree(dir.file("made")));
  EXPECT_TRUE(capture.contains("mkdir failed: File name too long"));
  EXPECT_TRUE(capture.contains("parentPath mkdir failed: File name too long"));
  EXPECT_TRUE(capture.contains("mkdir success"));
  EXPECT_TRUE(capture.contains("directory exist: " + dir.file("made")));
}

TEST_F(QVPathUtilLayoutTest, MakeDirTreeNeedsRightsOnTheParent) {
  if (geteuid() == 0) GTEST_SKIP() << "root passes every permission check";
  // Mode 0500 lets the owner list and enter the folder but not add entries to it.
  ASSERT_EQ(::mkdir(dir.file("locked").c_str(), 0500), 0);
  EXPECT_FALSE(QVPathUtil::makeDirTree(dir.file("locked/sub")));
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("locked/sub")));
  chmod(dir.file("locked").c_str(), 0700);
}

// Relative paths resolve against the current folder; the fixture moves into a fresh one.
class QVPathUtilRelativeTest : public ::testing::Test {
 protected:
  // The old folder must be saved before chdir. The current folder belongs to the whole process, so
  // a test that left it changed would affect the tests after it.
  void SetUp() override {
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    mPrevious = current;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  // Runs before the members are destroyed, so the process has left the temporary folder by the
  // time dir goes away.
  void TearDown() override { ASSERT_EQ(chdir(mPrevious.c_str()), 0); }

  TempDir dir;

 private:
  std::string mPrevious;
};

TEST_F(QVPathUtilRelativeTest, EmptyWorkFolderMeansTheCurrentFolder) {
  QVPathUtil paths("", "", "");
  EXPECT_EQ(paths.logPath(), "./quorvexLog");
  EXPECT_EQ(paths.downloadPath(), "./appdata");
  EXPECT_EQ(paths.dbPathForUser("bob"), "./quorvexDB/bob.db");
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("quorvexLog")));
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("appdata")));
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("quorvexDB")));
}

TEST_F(QVPathUtilRelativeTest, BareNameIsCreatedInTheCurrentFolder) {
  // A bare name has no parent part. That must not count as a failure, although makeDirTree fails
  // for an empty path given directly.
  EXPECT_TRUE(QVPathUtil::makeDirTree("plain"));
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("plain")));
}

}  // namespace
}  // namespace quorvex
