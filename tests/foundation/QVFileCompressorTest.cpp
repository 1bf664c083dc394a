/*
 * Checks the writer that packs several files into one gzip bundle, each file's bytes placed behind
 * a header that names its path. A typical test opens a bundle, adds files or raw bytes, closes it,
 * then unpacks it and compares the whole content. The close has to come before the reading,
 * because it completes the gzip stream. Other tests cover refused sources, sizes around the block
 * size, calls on a closed compressor, and bundles completed by destruction or by opening the next
 * one.
 */
#include "QVFileCompressor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "Gunzip.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::TempDir;

// Builds the expected header apart from the compressor's own code, so a change of the format there
// fails the tests. The path goes in unaltered, with two line breaks before and after the marker
// line, also for the first file of a bundle.
std::string header(const std::string& path) {
  return "\n\n<<<<<<<<<<File: " + path + " >>>>>>>>>>\n\n";
}

// Unpacks a bundle and records a failure if the stream is cut short. It uses EXPECT because
// gtest's fatal assertions need a function returning void; the content read so far is still
// returned.
std::string gunzip(const std::string& path) {
  bool ok = false;
  std::string content = test::gunzipFile(path, ok);
  EXPECT_TRUE(ok) << path << " is not a complete gzip stream";
  return content;
}

// Runs the test body inside a folder so that paths can be given as bare names.
class WorkingDirectory {
 public:
  // The working folder belongs to the whole process, so the old one is remembered here and
  // restored by the destructor.
  explicit WorkingDirectory(const std::string& path) {
    // Given a null buffer, getcwd allocates the result with malloc, so it must be released with
    // free. If it fails, "." is kept and the later chdir stays where it is.
    char* previous = getcwd(nullptr, 0);
    mPrevious = previous ? previous : ".";
    free(previous);
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() { EXPECT_EQ(chdir(mPrevious.c_str()), 0); }

 private:
  std::string mPrevious;
};

// Members are destroyed in reverse order, so a bundle still open is completed before the folder
// object goes.
class QVFileCompressorTest : public ::testing::Test {
 protected:
  TempDir dir;
  QVFileCompressor compressor;
};

TEST_F(QVFileCompressorTest, BundleHoldsEachFileBehindItsHeader) {
  // Bare names keep the temporary folder's path out of the headers, so the expected text can be
  // written out in full.
  WorkingDirectory inside(dir.path());
  TempDir::writeFile("a.log", "x");
  // An empty file counts as added and still gets its header.
  TempDir::writeFile("b.log", "");
  ASSERT_TRUE(compressor.createGZFile("bundle.gz"));
  EXPECT_TRUE(compressor.addFileToGZ("a.log"));
  EXPECT_TRUE(compressor.addFileToGZ("b.log"));
  compressor.closeGZFile();

  const std::string expected =
      "\n\n<<<<<<<<<<File: a.log >>>>>>>>>>\n\nx"
      "\n\n<<<<<<<<<<File: b.log >>>>>>>>>>\n\n";
  EXPECT_EQ(gunzip("bundle.gz"), expected);
  // The checks above have already run by now; only the cross-check with the system's own tool is
  // skipped.
  if (!test::commandSucceeds("command -v gzip")) GTEST_SKIP() << "no gzip tool here";
  EXPECT_TRUE(test::commandSucceeds("gzip -t bundle.gz"));
  EXPECT_EQ(test::commandOutput("zcat bundle.gz"), expected);
}

TEST_F(QVFileCompressorTest, HeaderCarriesThePathAsGiven) {
  TempDir::writeFile(dir.file("one.log"), "first\n");
  TempDir::writeFile(dir.file("two.log"), "second\n");
  ASSERT_TRUE(compressor.createGZFile(dir.file("b.gz")));
  // Files appear in the order they were added, not sorted by name, hence "two" before "one".
  EXPECT_TRUE(compressor.addFileToGZ(dir.file("two.log")));
  EXPECT_TRUE(compressor.addFileToGZ(dir.file("one.log")));
  compressor.closeGZFile();
  EXPECT_EQ(gunzip(dir.file("b.gz")),
            header(dir.file("two.log")) + "second\n" + header(dir.file("one.log")) + "first\n");
}

TEST_F(QVFileCompressorTest, MissingOrNonRegularSourcesAddNothing) {
  TempDir::writeFile(dir.file("a.log"), "a");
  // The folder exists and has a log-like name, so only a check of the file type can turn it down.
  ASSERT_EQ(mkdir(dir.file("folder.log").c_str(), 0755), 0);
  ASSERT_TRUE(compressor.createGZFile(dir.file("b.gz")));
  EXPECT_FALSE(compressor.addFileToGZ(dir.file("missing.log")));
  EXPECT_FALSE(compressor.addFileToGZ(dir.file("folder.log")));
  // A refused source must not spoil the bundle: the next file is added as usual, with no stray
  // header before it.
  EXPECT_TRUE(compressor.addFileToGZ(dir.file("a.log")));
  compressor.closeGZFile();
  EXPECT_EQ(gunzip(dir.file("b.gz")), header(dir.file("a.log")) + "a");
}

TEST_F(QVFileCompressorTest, UnreadableSourceAddsNothing) {
  // The superuser can read a file whatever its mode bits say, so the refusal could not be
  // provoked.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir::writeFile(dir.file("secret.log"), "s");
  ASSERT_EQ(chmod(dir.file("secret.log").c_str(), 0), 0);
  ASSERT_TRUE(compressor.createGZFile(dir.file("b.gz")));
  EXPECT_FALSE(compressor.addFileToGZ(dir.file("secret.log")));
  compressor.closeGZFile();
  // Not even a header is left, so the source has to be opened before its header is written.
  EXPECT_EQ(gunzip(dir.file("b.gz")), "");
}

TEST_F(QVFileCompressorTest, ContentAroundTheBlockSizeSurvivesUnchanged) {
  // The fixed seed gives the same bytes in each run. They include zero bytes, so code that treated
  // the content as a C string would cut it short.
  std::mt19937 random(42);
  // The sizes cover no data, a block just short, exactly full and just exceeded, and three full
  // blocks followed by a rest of 7 bytes.
  for (size_t size : {size_t{0}, QVFileCompressor::kBlockSize - 1, QVFileCompressor::kBlockSize,
                      QVFileCompressor::kBlockSize + 1, 3 * QVFileCompressor::kBlockSize + 7}) {
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>(random());
    const std::string source = dir.file("src-" + std::to_string(size));
    TempDir::writeFile(source, content);
    // Each round writes to the same b.gz, so opening must replace the old bundle. Appending would
    // make the comparison fail from the second round on.
    QVFileCompressor bundle;
    ASSERT_TRUE(bundle.createGZFile(dir.file("b.gz")));
    EXPECT_TRUE(bundle.addFileToGZ(source));
    bundle.closeGZFile();
    EXPECT_EQ(gunzip(dir.file("b.gz")), header(source) + content) << size;
  }
}

TEST_F(QVFileCompressorTest, BundleClosedAtOnceIsAnEmptyGzipFile) {
  ASSERT_TRUE(compressor.createGZFile(dir.file("empty.gz")));
  compressor.closeGZFile();
  EXPECT_EQ(gunzip(dir.file("empty.gz")), "");
  compressor.closeGZFile();  // closing twice is harmless
}

TEST_F(QVFileCompressorTest, ClosedCompressorWritesNothing) {
  TempDir::writeFile(dir.file("a.log"), "a");
  EXPECT_EQ(compressor.write("abc", 3), 0);
  EXPECT_FALSE(compressor.addFileToGZ(dir.file("a.log")));
  // A failed open leaves the compressor closed, which the write after it confirms.
  EXPECT_FALSE(compressor.createGZFile(dir.file("no/such/folder/b.gz")));
  EXPECT_EQ(compressor.write("abc", 3), 0);
}

TEST_F(QVFileCompressorTest, WriteReportsTheBytesAccepted) {
  ASSERT_TRUE(compressor.createGZFile(dir.file("b.gz")));
  EXPECT_EQ(compressor.write("hello", 5), 5);
  // Writing nothing to an open bundle also returns 0, so this result alone does not tell an open
  // bundle from a closed one.
  EXPECT_EQ(compressor.write("", 0), 0);
  compressor.closeGZFile();
  // Raw bytes go in without a header; only addFileToGZ adds one.
  EXPECT_EQ(gunzip(dir.file("b.gz")), "hello");
}

TEST_F(QVFileCompressorTest, DestructionAndReopeningCompleteTheOpenBundle) {
  {
    QVFileCompressor scoped;
    ASSERT_TRUE(scoped.createGZFile(dir.file("first.gz")));
    // There is no explicit close here: the destructor at the end of the block has to complete the
    // stream.
    scoped.write("one", 3);
  }
  EXPECT_EQ(gunzip(dir.file("first.gz")), "one");

  ASSERT_TRUE(compressor.createGZFile(dir.file("second.gz")));
  compressor.write("two", 3);
  // The second bundle is still open at this point. Opening the third must first complete it, or
  // "two" would be lost or its stream cut short.
  ASSERT_TRUE(compressor.createGZFile(dir.file("third.gz")));
  compressor.write("three", 5);
  compressor.closeGZFile();
  EXPECT_EQ(gunzip(dir.file("second.gz")), "two");
  EXPECT_EQ(gunzip(dir.file("third.gz")), "three");
}

}  // namespace
}  // namespace quorvex
