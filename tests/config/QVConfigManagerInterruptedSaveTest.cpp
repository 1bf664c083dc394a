// A save that cannot finish, because the process may write no more than a few hundred bytes
// to any file (as on a full disk), must leave the previous "config.json" whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "ConfigManagerFixture.h"
#include "QVConstants.h"
#include "QVPathUtil.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::TempDir;

constexpr rlim_t kFileSizeLimit = 512;

enum ChildResult {
  kPreviousFileWhole = 0,
  kPreviousFileDamaged = 1,
  kSaveWasNotLimited = 2,
  kTemporaryLeftBehind = 3,
};

bool hasTemporaryBeside(const std::string& folder) {
  for (const std::string& name : TempDir::entries(folder)) {
    if (name.rfind("config.json.", 0) == 0) return true;
  }
  return false;
}

class QVConfigManagerInterruptedSaveTest : public test::ConfigManagerFixture {
 protected:
  // Runs in the child process of the death test; its exit code tells the parent what the
  // save left behind.
  [[noreturn]] void saveUnderAFileSizeLimit(const std::string& previous) {
    // Writes past the limit then fail with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kFileSizeLimit, kFileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(kSaveWasNotLimited);
    manager->setConfig("large", std::string(8 * kFileSizeLimit, 'x'));
    manager->saveConfigs();
    const std::string now = savedText();
    if (now.size() > kFileSizeLimit) std::_Exit(kSaveWasNotLimited);
    if (now != previous) std::_Exit(kPreviousFileDamaged);
    if (hasTemporaryBeside(workPath())) std::_Exit(kTemporaryLeftBehind);
    std::_Exit(kPreviousFileWhole);
  }
};

TEST_F(QVConfigManagerInterruptedSaveTest, PreviousFileStaysWhole) {
  // The child re-runs this test up to the statement, so it works on a folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  manager->init(configs);
  manager->setConfig(CONFIG_KEY_DNS_TIME, std::string("1700000000000"));
  manager->saveConfigs();
  const std::string previous = savedText();
  ASSERT_EQ(previous, "{\n    \"dns_time\":\"1700000000000\"\n}");

  EXPECT_EXIT(saveUnderAFileSizeLimit(previous), ::testing::ExitedWithCode(kPreviousFileWhole),
              "");

  // The file that stayed is read by the next start.
  std::string dnsTime;
  EXPECT_TRUE(reloaded()->getConfig(CONFIG_KEY_DNS_TIME, dnsTime));
  EXPECT_EQ(dnsTime, "1700000000000");
}

}  // namespace
}  // namespace quorvex
