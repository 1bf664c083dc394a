// Points the main log at a folder of the test for the test's length, and back at the folder
// it had afterwards, so that log files and bundles land where the test can read them.
//
//   MainLogFolder logs(dir.file("logs"));
//   ... chat->uploadLog() bundles logs.path() + "/quorvex.log" ...
#ifndef QUORVEX_TESTS_CHAT_MAINLOGFOLDER_H
#define QUORVEX_TESTS_CHAT_MAINLOGFOLDER_H

#include <gtest/gtest.h>

#include <string>

#include "QVLog.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace test {

class MainLogFolder {
 public:
  explicit MainLogFolder(std::string folder)
      : mFolder(std::move(folder)), mBefore(QVLog::getInstance(0)->logPath()) {
    EXPECT_TRUE(QVPathUtil::makeDirTree(mFolder));
    QVLog::getInstance(0)->setLogPath(mFolder);
    EXPECT_TRUE(QVLog::getInstance(0)->flush());
  }
  ~MainLogFolder() {
    QVLog::getInstance(0)->setLogPath(mBefore);
    QVLog::getInstance(0)->flush();
  }
  MainLogFolder(const MainLogFolder&) = delete;
  MainLogFolder& operator=(const MainLogFolder&) = delete;

  const std::string& path() const { return mFolder; }

 private:
  std::string mFolder;
  std::string mBefore;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_MAINLOGFOLDER_H
