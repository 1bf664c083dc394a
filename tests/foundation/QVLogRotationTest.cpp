// Rotation, cleanup and bundles of the log's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Gunzip.h"
#include "QVLog.h"
#include "QVLogFixture.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace {

using test::fileLines;
using test::kPrefixLength;
using test::sortedFiles;
using test::TempDir;

// The fixture's writeBytes counts line text, prefix included, while a file on disk also holds one
// newline per line. onDisk adds these: 1000 bytes of text in 10 lines take 1010 bytes. The clock
// stands at 2021-03-07 09:05:02 until a test moves gOffsetMs, so rotated names can be written out
// in full.
class QVLogRotationTest : public test::QVLogTest {
 protected:
  // Bytes on disk for `text` bytes of line text in `lines` lines.
  static int64_t onDisk(int64_t text, size_t lines) { return text + static_cast<int64_t>(lines); }
  void makeFolder(const std::string& name) {
    ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0) << name;
  }
};

// The threshold is measured in line text without newlines. On disk the file is already at least
// kRotationBytes long here, one extra byte per line, and still must not rotate.
TEST_F(QVLogRotationTest, OneByteShortOfTheThresholdDoesNotRotate) {
  writeBytes(QVLog::kRotationBytes - 1);
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_TRUE(rotatedFiles().empty());
  const size_t lines = fileLines(mainFile()).size();
  EXPECT_EQ(QVPathUtil::fileSize(mainFile()), onDisk(QVLog::kRotationBytes - 1, lines));
}

TEST_F(QVLogRotationTest, TheLineThatReachesTheThresholdRotates) {
  writeBytes(QVLog::kRotationBytes - 100);
  ASSERT_TRUE(mainLog()->flush());
  ASSERT_TRUE(rotatedFiles().empty());
  // Counted while the lines are still in the current file; the 1 is for the 100-byte line that
  // follows.
  const size_t lines = fileLines(mainFile()).size() + 1;
  // kRotationBytes - 100 plus 100 lands exactly on the threshold. The line that reaches it still
  // belongs to the old file; the rotation comes after it.
  writeLineOfLength(100);
  mainLog()->getLogStream() << "first of the new file";
  ASSERT_TRUE(mainLog()->flush());

  ASSERT_EQ(rotatedFiles(), std::vector<std::string>{"quorvex_2021-03-07_09-05-02.log"});
  const std::string rotated = dir.file("quorvex_2021-03-07_09-05-02.log");
  EXPECT_EQ(QVPathUtil::fileSize(rotated), onDisk(QVLog::kRotationBytes, lines));
  ASSERT_EQ(fileLines(mainFile()).size(), 1u);
  EXPECT_EQ(fileLines(mainFile())[0].substr(kPrefixLength), "first of the new file");
}

// No line follows the rotation, so the empty file must come from the rotation itself and not from
// the next write.
TEST_F(QVLogRotationTest, NewCurrentFileIsThereAndEmptyRightAfterRotation) {
  writeBytes(QVLog::kRotationBytes);
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(rotatedFiles().size(), 1u);
  EXPECT_TRUE(QVPathUtil::isFileExist(mainFile()));
  EXPECT_EQ(QVPathUtil::fileSize(mainFile()), 0);
}

// A file found in the new folder starts the count at its size: 2000000 plus 97122 make 2097122, 30
// short, and the last line brings 2097152 and the rotation.
TEST_F(QVLogRotationTest, ExistingFileCountsTowardsTheThreshold) {
  TempDir other;
  TempDir::writeFile(other.file("quorvex.log"), std::string(2000000, 'o'));
  mainLog()->setLogPath(other.path());
  writeBytes(97152 - 30);
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_TRUE(rotatedFiles().empty());
  EXPECT_EQ(sortedFiles(other.path()), std::vector<std::string>{"quorvex.log"});

  writeLineOfLength(30);
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(sortedFiles(other.path()),
            (std::vector<std::string>{"quorvex.log", "quorvex_2021-03-07_09-05-02.log"}));
  EXPECT_EQ(QVPathUtil::fileSize(other.file("quorvex.log")), 0);
}

// If the count survived the removal, two runs of 2000000 bytes would pass the threshold. The log
// has to notice that its file is gone and count from zero.
TEST_F(QVLogRotationTest, RemovedCurrentFileIsBegunAgainAndItsCountRestarts) {
  writeBytes(2000000);
  ASSERT_TRUE(mainLog()->flush());
  ASSERT_TRUE(QVPathUtil::removeFile(mainFile()));
  mainLog()->getLogStream() << "recreated";
  writeBytes(2000000);
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_TRUE(rotatedFiles().empty());
  EXPECT_EQ(fileLines(mainFile())[0].substr(kPrefixLength), "recreated");
}

// The clock stands still, so both rotations would pick 09-05-02. The second moves on to 09-05-03
// instead of overwriting the first file, which also keeps names and contents in the same order.
TEST_F(QVLogRotationTest, TwoRotationsInOneSecondKeepBothFiles) {
  mainLog()->getLogStream() << "first file";
  writeBytes(QVLog::kRotationBytes);
  mainLog()->getLogStream() << "second file";
  writeBytes(QVLog::kRotationBytes);
  ASSERT_TRUE(mainLog()->flush());
  const std::vector<std::string> expected = {"quorvex_2021-03-07_09-05-02.log",
                                             "quorvex_2021-03-07_09-05-03.log"};
  ASSERT_EQ(rotatedFiles(), expected);
  EXPECT_EQ(fileLines(dir.file(expected[0]))[0].substr(kPrefixLength), "first file");
  EXPECT_EQ(fileLines(dir.file(expected[1]))[0].substr(kPrefixLength), "second file");
}

// Offsets of 0 to 1800 ms on a clock at 02.045 put files 0 to 4 in second 02 and files 5 to 9 in
// second 03. Cleanup frees early names while the clock still shows their second. A newer file
// given such a name would sort as the oldest and be removed first, so new names must come after
// the kept ones.
TEST_F(QVLogRotationTest, TenRotationsWithinTwoSecondsKeepTheThreeNewest) {
  for (int i = 0; i < 10; ++i) {
    test::gOffsetMs = i * 200;
    mainLog()->getLogStream() << "file " << i;
    writeBytes(QVLog::kRotationBytes);
    ASSERT_TRUE(mainLog()->flush());
  }
  const std::vector<std::string> kept = rotatedFiles();
  ASSERT_EQ(kept.size(), 3u);
  std::vector<std::string> firstLines;
  for (const std::string& name : kept) {
    firstLines.push_back(fileLines(dir.file(name))[0].substr(kPrefixLength));
  }
  EXPECT_EQ(firstLines, (std::vector<std::string>{"file 7", "file 8", "file 9"}));
}

// Three old files and two rotations make five, so 2020-01-01 and 2020-01-02 go. The foreign names
// come close to the rotated pattern but miss it, for example by a suffix, a prefix or a one-digit
// month.
TEST_F(QVLogRotationTest, CleanupKeepsTheThreeNewestAndTouchesNothingElse) {
  const std::vector<std::string> foreign = {
      "quorvexDB/user.db",          "quorvexTemp",
      "quorvex_notes.txt",          "quorvex_2020-01-01_00-00-00.log.bak",
      "my_quorvex_2020-01-01_00-00-00.log", "qv_msg_2019-01-01_00-00-00.log",
      "quorvex_2019-1-01_00-00-00.log",
  };
  makeFolder("quorvexDB");
  makeFolder("quorvexTemp");
  makeFolder("quorvex_2018-01-01_00-00-00.log");  // a folder with a rotated name
  for (const std::string& name : foreign) {
    if (name != "quorvexTemp") TempDir::writeFile(dir.file(name), "keep");
  }
  for (const char* day : {"01", "02", "03"}) {
    TempDir::writeFile(dir.file(std::string("quorvex_2020-01-") + day + "_00-00-00.log"), "old");
  }

  writeBytes(QVLog::kRotationBytes);
  ASSERT_TRUE(mainLog()->flush());  // the first rotation reads the clock before it moves
  test::gOffsetMs = 60 * 1000;
  writeBytes(QVLog::kRotationBytes);
  ASSERT_TRUE(mainLog()->flush());

  EXPECT_EQ(rotatedFiles(), (std::vector<std::string>{"quorvex_2020-01-03_00-00-00.log",
                                                      "quorvex_2021-03-07_09-05-02.log",
                                                      "quorvex_2021-03-07_09-06-02.log"}));
  for (const std::string& name : foreign) {
    EXPECT_TRUE(QVPathUtil::isFileExist(dir.file(name))) << name;
  }
  // By name this is the oldest entry, so a cleanup that did not tell folders from files would pick
  // it first.
  EXPECT_TRUE(QVPathUtil::isDirectory(dir.file("quorvex_2018-01-01_00-00-00.log")));
}

TEST_F(QVLogRotationTest, MessageLogRotatesUnderItsOwnName) {
  TempDir::writeFile(dir.file("quorvex_2020-01-01_00-00-00.log"), "main");
  writeBytesTo(1, QVLog::kRotationBytes);
  ASSERT_TRUE(messageLog()->flush());
  EXPECT_EQ(rotatedFiles("qv_msg"), std::vector<std::string>{"qv_msg_2021-03-07_09-05-02.log"});
  EXPECT_EQ(rotatedFiles("quorvex"), std::vector<std::string>{"quorvex_2020-01-01_00-00-00.log"});
  EXPECT_EQ(QVPathUtil::fileSize(messageFile()), 0);
}

// --- Listing and bundles ---

TEST_F(QVLogRotationTest, LogFilesRunFromTheOldestRotatedToTheCurrent) {
  // Written in the reverse of their dates, so the order expected below follows the time in the
  // name and not the order of creation.
  TempDir::writeFile(dir.file("quorvex_2020-01-02_00-00-00.log"), "b");
  TempDir::writeFile(dir.file("quorvex_2020-01-01_00-00-00.log"), "a");
  TempDir::writeFile(dir.file("quorvex_unrelated.txt"), "u");
  TempDir::writeFile(dir.file("qv_msg.log"), "m");
  mainLog()->getLogStream() << "current";
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(mainLog()->getLogFiles(),
            (std::vector<std::string>{"quorvex_2020-01-01_00-00-00.log",
                                      "quorvex_2020-01-02_00-00-00.log", "quorvex.log"}));
  EXPECT_TRUE(QVLog::less_fileCreateTime(dir.file("quorvex_2020-01-02_00-00-00.log"),
                                         dir.file("quorvex.log")));
  EXPECT_FALSE(QVLog::less_fileCreateTime(dir.file("quorvex.log"),
                                          dir.file("quorvex_2020-01-01_00-00-00.log")));
  EXPECT_FALSE(QVLog::less_fileCreateTime(dir.file("quorvex.log"), dir.file("qv_msg.log")));
}

TEST_F(QVLogRotationTest, BundleHoldsTheLogsFilesOldestFirst) {
  TempDir::writeFile(dir.file("quorvex_2020-01-01_00-00-00.log"), "oldest\n");
  TempDir::writeFile(dir.file("qv_msg.log"), "not the main log\n");
  TempDir::writeFile(dir.file("quorvex_notes.txt"), "not a log file\n");
  writeBytes(QVLog::kRotationBytes);
  mainLog()->getLogStream() << "current line";
  ASSERT_TRUE(mainLog()->flush());

  const std::string bundle = mainLog()->compress2GZfile("upload.gz");
  EXPECT_EQ(bundle, dir.path() + "/upload.gz");
  // Unpacked, the bundle is the files' unchanged bytes, each after a header with the full path.
  std::string expected;
  for (const char* name : {"quorvex_2020-01-01_00-00-00.log", "quorvex_2021-03-07_09-05-02.log",
                           "quorvex.log"}) {
    const std::string path = dir.path() + "/" + name;
    expected += "\n\n<<<<<<<<<<File: " + path + " >>>>>>>>>>\n\n" + TempDir::readFile(path);
  }
  bool ok = false;
  EXPECT_EQ(test::gunzipFile(bundle, ok), expected);
  EXPECT_TRUE(ok);
}

// Without files the bundle is still a complete gzip stream that unpacks to nothing.
TEST_F(QVLogRotationTest, BundleOfAFolderWithoutLogsIsEmpty) {
  ASSERT_TRUE(QVPathUtil::removeFile(mainFile()));  // the empty one that setLogPath opened
  const std::string bundle = mainLog()->compress2GZfile("empty.gz");
  EXPECT_EQ(bundle, dir.path() + "/empty.gz");
  bool ok = false;
  EXPECT_EQ(test::gunzipFile(bundle, ok), "");
  EXPECT_TRUE(ok);
}

// A returned path does not prove that a bundle exists. Neither setLogPath nor compress2GZfile
// creates the missing folder.
TEST_F(QVLogRotationTest, BundlePathIsReturnedEvenWhenItCannotBeMade) {
  mainLog()->setLogPath(dir.file("missing"));
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(mainLog()->compress2GZfile("b.gz"), dir.file("missing") + "/b.gz");
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("missing")));
}

}  // namespace
}  // namespace quorvex
