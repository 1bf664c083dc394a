// A configuration manager over a fresh work folder and resource folder, with the main log at
// debug level so that every line the manager writes can be checked.
#ifndef QUORVEX_TESTS_CONFIGMANAGERFIXTURE_H
#define QUORVEX_TESTS_CONFIGMANAGERFIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "TempDir.h"

namespace quorvex {
namespace test {

class ConfigManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layout has already made the work folder.
    ASSERT_TRUE(QVPathUtil::isDirectory(workPath()));
    ASSERT_EQ(::mkdir(resourcePath().c_str(), 0700), 0);
    QVLog::getInstance(0)->setLogLevel(QVLog::LOG_DEBUG);
  }

  std::string workPath() const { return dir.file("work"); }
  std::string resourcePath() const { return dir.file("res"); }
  std::string workFile() const { return workPath() + "/config.json"; }
  std::string resourceFile() const { return resourcePath() + "/config.json"; }
  std::string savedText() const { return TempDir::readFile(workFile()); }

  std::shared_ptr<QVChatConfigs> newConfigs() const {
    return std::make_shared<QVChatConfigs>(resourcePath(), workPath(), "org#app", 0);
  }
  // A manager as the client makes it: no database open yet, a layout over the work folder.
  std::shared_ptr<QVConfigManager> newManager() const {
    return std::make_shared<QVConfigManager>(nullptr,
                                             std::make_shared<QVPathUtil>(workPath(), "", ""));
  }
  // A second manager that reads what this one saved, as the next start of the client would.
  std::shared_ptr<QVConfigManager> reloaded() const {
    auto next = newManager();
    next->init(newConfigs());
    return next;
  }

  TempDir dir;
  std::shared_ptr<QVChatConfigs> configs = newConfigs();
  std::shared_ptr<QVConfigManager> manager = newManager();
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONFIGMANAGERFIXTURE_H
