// Damaged files: a file whose header is intact but whose pages were overwritten is refused
// at open and left byte for byte as it was; sound files of every version still open.
#include <filesystem>
#include <gtest/gtest.h>

#include "DatabaseFixture.h"
#include "LogCapture.h"
#include "OldSchemaFile.h"
#include "RawSqlite.h"

namespace quorvex {
namespace {

using test::RawSqlite;
using test::TempDir;

const char* const kDamaged = "QVDatabase::open failed the file is damaged (";

class QVDatabaseDamageTest : public test::DatabaseFixture {
 protected:
  // A file of the current version with rows enough for tables and indexes of several
  // levels, written by the store and then closed.
  void SetUp() override {
    ASSERT_TRUE(database->open("alice", "device", false));
    ASSERT_TRUE(database->saveToken("alice", "t", 1));
    database->saveContactList(QVVector<std::string>{"bob", "carol"});
    database->close();
    RawSqlite file(dbFile("alice"));
    file.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO message (msgid, msgtime, conversation, msgbody, servertime) "
        "SELECT i, i, 'peer' || (i % 17), printf('%.200c', 'b'), i FROM n;");
    pageSize = static_cast<size_t>(file.queryInt("PRAGMA page_size;"));
  }

  // Where an object's first page starts in the file.
  size_t rootOffset(const std::string& name) {
    const long long page = RawSqlite(dbFile("alice"))
                               .queryInt("SELECT rootpage FROM sqlite_master WHERE name = '" +
                                         name + "'");
    return static_cast<size_t>(page - 1) * pageSize;
  }

  // Overwrites `length` bytes from `offset` (up to the end of the file) with a pattern no
  // page starts with, and returns the file as it now is.
  std::string overwrite(size_t offset, size_t length) {
    std::string bytes = TempDir::readFile(dbFile("alice"));
    for (size_t i = offset; i < bytes.size() && i < offset + length; ++i) bytes[i] = '\xa5';
    TempDir::writeFile(dbFile("alice"), bytes);
    return bytes;
  }

  size_t pageSize = 0;
};

TEST_F(QVDatabaseDamageTest, FileWithOverwrittenPagesIsRefusedAndLeftAsItWas) {
  const std::string sound = TempDir::readFile(dbFile("alice"));
  const struct {
    const char* name;
    size_t offset;
    size_t length;
    const char* where;
  } cases[] = {
      {"every page after the first", pageSize, sound.size(), ""},
      {"the schema's page after the header", 100, pageSize - 100, "the schema"},
      {"the message table's first page", rootOffset("message"), pageSize, "table message"},
      {"the contact table's first page", rootOffset("contact"), pageSize, "table contact"},
      {"the message index's first page", rootOffset("message_index"), pageSize,
       "index message_index"},
      {"the message id index's first page", rootOffset("sqlite_autoindex_message_1"), pageSize,
       "index sqlite_autoindex_message_1"},
  };
  for (const auto& c : cases) {
    TempDir::writeFile(dbFile("alice"), sound);
    const std::string damaged = overwrite(c.offset, c.length);
    test::LogCapture log;
    EXPECT_FALSE(database->open("alice", "device", false)) << c.name;
    EXPECT_FALSE(database->isOpen()) << c.name;
    EXPECT_TRUE(log.contains(kDamaged + std::string(c.where))) << c.name;
    EXPECT_TRUE(damaged == TempDir::readFile(dbFile("alice"))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dbFile("alice") + "-journal")) << c.name;
  }
}

TEST_F(QVDatabaseDamageTest, RefusedFileLeavesTheStoreClosedAndOthersStillOpen) {
  ASSERT_TRUE(database->open("bob", "device", false));
  overwrite(rootOffset("message"), pageSize);
  EXPECT_FALSE(database->open("alice", "device", false));
  EXPECT_FALSE(database->isOpen());
  EXPECT_EQ("", database->getRosterVersion());
  EXPECT_TRUE(database->open("bob", "device", false));
}

TEST_F(QVDatabaseDamageTest, SoundFilesOfEveryVersionOpen) {
  for (int version = 1; version <= 6; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    database->close();
    std::filesystem::remove_all(dir.path() + "/quorvexDB");
    std::filesystem::create_directories(dir.path() + "/quorvexDB");
    test::OldSchemaFile::write(dbFile("alice"), version);
    test::LogCapture log;
    EXPECT_TRUE(database->open("alice", "device", false));
    EXPECT_FALSE(log.contains("is damaged"));
    EXPECT_EQ(2u, database->loadContacts().size());
  }
  // And the file the store writes itself, with many rows.
  database->close();
  std::filesystem::remove_all(dir.path() + "/quorvexDB");
  SetUp();
  EXPECT_TRUE(database->open("alice", "device", false));
}

}  // namespace
}  // namespace quorvex
