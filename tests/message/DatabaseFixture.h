// A work folder of its own and a store over it, for the tests of QVDatabase.
#ifndef QUORVEX_TESTS_DATABASEFIXTURE_H
#define QUORVEX_TESTS_DATABASEFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

  TempDir dir;
  std::shared_ptr<QVPathUtil> pathUtil;
  std::unique_ptr<QVDatabase> database;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_DATABASEFIXTURE_H
