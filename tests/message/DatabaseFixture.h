// A work folder of its own and a store over it, for the tests of QVDatabase.
#ifndef QUORVEX_TESTS_DATABASEFIXTURE_H
#define QUORVEX_TESTS_DATABASEFIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QVDatabase.h"
#include "QVPathUtil.h"
#include "TempDir.h"

namespace quorvex {
namespace test {

class DatabaseFixture : public ::testing::Test {
 protected:
  DatabaseFixture()
      : pathUtil(std::make_shared<QVPathUtil>(dir.path(), "", "")),
        database(std::make_unique<QVDatabase>(pathUtil)) {}

  // Where the store keeps the file of `user`.
  std::string dbFile(const std::string& user) const {
    return dir.path() + "/quorvexDB/" + user + ".db";
  }
  std::string keyFile() const { return dir.path() + "/quorvexDBPW/token.key"; }
  // Which of SQLite's side files (log, log index, rollback journal) stand beside the file at
  // `path` now.
  static std::vector<std::string> sideFilesOf(const std::string& path) {
    std::vector<std::string> found;
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      if (std::filesystem::exists(path + side)) found.push_back(side);
    }
    return found;
  }

  TempDir dir;
  std::shared_ptr<QVPathUtil> pathUtil;
  std::unique_ptr<QVDatabase> database;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_DATABASEFIXTURE_H
