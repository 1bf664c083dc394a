// Damaged files: a file whose header is intact but whose pages were overwritten, or whose
// log holds such pages, is refused at open and left byte for byte as it was, its log with
// it; a log that a power loss broke before later commits is kept as a copy and the file
// opens with the commits before the break; sound files of every version still open.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DatabaseFixture.h"
#include "LogCapture.h"
#include "OldSchemaFile.h"
#include "RawSqlite.h"
#include "WriteAheadLogFile.h"

namespace quorvex {
namespace {

using test::RawSqlite;
using test::TempDir;

const char* const kDamaged = "QVDatabase::open failed the file is damaged (";
const char* const kLogKept =
    "QVDatabase::open the log held commits after a frame that does not hold, which are left "
    "out; the log as found is kept in ";

// The name of the n-th copy of the log of the file at `path`.
std::string logCopyOf(const std::string& path, int n) {
  return path + "-wal.damaged-" + std::to_string(n);
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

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

  // The user's files as a kill leaves them after more contacts, each its own commit in the
  // log only, and the contact table's first page.
  struct KilledFiles {
    std::string file;
    std::string log;
    std::uint32_t contactRoot = 0;
    // Writes them as the files of "alice" in the work folder; the path of the file.
    std::string placeIn(const test::TempDir& work) const {
      std::filesystem::create_directories(work.path() + "/quorvexDB");
      const std::string path = work.path() + "/quorvexDB/alice.db";
      TempDir::writeFile(path, file);
      TempDir::writeFile(path + "-wal", log);
      return path;
    }
  };
  KilledFiles killAfterContacts(const std::vector<std::string>& contacts) {
    KilledFiles killed;
    EXPECT_TRUE(database->open("alice", "device", false));
    for (const std::string& contact : contacts) database->saveContact(contact);
    killed.file = TempDir::readFile(dbFile("alice"));
    killed.log = TempDir::readFile(dbFile("alice") + "-wal");
    killed.contactRoot = static_cast<std::uint32_t>(
        RawSqlite(dbFile("alice"))
            .queryInt("SELECT rootpage FROM sqlite_master WHERE name = 'contact'"));
    database->close();
    return killed;
  }

  // Breaks the first frame of the log's transaction `transaction` (0 the first), its
  // checksums left as they were: what a power loss among lazy commits can leave, the later
  // commits whole.
  static void breakTransaction(test::WriteAheadLogFile& log, int transaction) {
    std::size_t frame = 0;
    for (int ended = 0; ended < transaction; ++frame) ended += log.endsATransaction(frame);
    ASSERT_LT(frame + 1, log.frameCount());
    log.overwritePage(frame, 100, std::string(8, '\xa5'),
                      test::WriteAheadLogFile::Checksums::LeftAsTheyWere);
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
    // Nothing of the refused open stays beside it either.
    EXPECT_EQ(std::vector<std::string>(), sideFilesOf(dbFile("alice"))) << c.name;
  }
}

TEST_F(QVDatabaseDamageTest, ALogThatIsDamagedIsRefusedAndKeptAsItWas) {
  using Checksums = test::WriteAheadLogFile::Checksums;
  const KilledFiles killed = killAfterContacts({"dave", "erin"});
  {
    test::TempDir work;
    const test::WriteAheadLogFile log(killed.placeIn(work) + "-wal");
    ASSERT_GE(log.lastFrameOf(killed.contactRoot), 0);
  }
  const struct {
    const char* name;
    std::function<void(test::WriteAheadLogFile&)> damage;
    std::string where;
  } cases[] = {
      // SQLite takes the frame, and the probe reads the page through it.
      {"the contact table's page, its checksums made right",
       [&](test::WriteAheadLogFile& log) {
         log.overwritePage(log.lastFrameOf(killed.contactRoot), 0, std::string(8, '\xa5'),
                           Checksums::MadeRight);
       },
       "table contact"},
      {"the header", [](test::WriteAheadLogFile& log) { log.overwriteHeader(16, "salt"); },
       "the log"},
  };
  for (const auto& c : cases) {
    test::TempDir work;
    const std::string copy = killed.placeIn(work);
    test::WriteAheadLogFile log(copy + "-wal");
    ASSERT_GE(log.frameCount(), 2u) << c.name;
    c.damage(log);
    const std::string file = TempDir::readFile(copy);
    const std::string damagedLog = TempDir::readFile(copy + "-wal");

    QVDatabase store(std::make_shared<QVPathUtil>(work.path(), "", ""));
    test::LogCapture capture;
    EXPECT_FALSE(store.open("alice", "device", false)) << c.name;
    EXPECT_TRUE(capture.contains(kDamaged + c.where)) << c.name;
    EXPECT_EQ(0u, store.openRefusal().rfind("the file is damaged (" + c.where, 0)) << c.name;
    EXPECT_TRUE(file == TempDir::readFile(copy)) << c.name;
    EXPECT_TRUE(damagedLog == TempDir::readFile(copy + "-wal")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(logCopyOf(copy, 1))) << c.name;
  }
}

TEST_F(QVDatabaseDamageTest, ALogBrokenBeforeLaterCommitsIsKeptAndTheFileOpensWithWhatCameBefore) {
  const KilledFiles killed = killAfterContacts({"dave", "erin", "frank"});
  const struct {
    const char* name;
    int brokenTransaction;
    // Copies that earlier recoveries left beside the file.
    std::vector<int> earlierCopies;
    std::vector<std::string> contacts;
    int copyNumber;
  } cases[] = {
      {"the first commit broken", 0, {}, {"bob", "carol"}, 1},
      {"the second commit broken", 1, {}, {"bob", "carol", "dave"}, 1},
      {"an earlier copy", 1, {1}, {"bob", "carol", "dave"}, 2},
      {"two earlier copies", 1, {1, 2}, {"bob", "carol", "dave"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir work;
    const std::string path = killed.placeIn(work);
    for (int n : c.earlierCopies) {
      TempDir::writeFile(logCopyOf(path, n), "earlier copy " + std::to_string(n));
    }
    test::WriteAheadLogFile log(path + "-wal");
    breakTransaction(log, c.brokenTransaction);
    const std::string brokenLog = TempDir::readFile(path + "-wal");

    QVDatabase store(std::make_shared<QVPathUtil>(work.path(), "", ""));
    test::LogCapture capture;
    ASSERT_TRUE(store.open("alice", "device", false));
    EXPECT_EQ("", store.openRefusal());
    EXPECT_EQ(c.contacts, sorted(store.loadContacts()));
    const std::string copy = logCopyOf(path, c.copyNumber);
    EXPECT_TRUE(capture.contains(kLogKept + copy));
    // SQLite writes over the log from the break on; the copy keeps what it held.
    store.saveContact("gina");
    store.close();
    EXPECT_TRUE(brokenLog == TempDir::readFile(copy));
    for (int n : c.earlierCopies) {
      EXPECT_EQ("earlier copy " + std::to_string(n), TempDir::readFile(logCopyOf(path, n)));
    }
    EXPECT_FALSE(std::filesystem::exists(logCopyOf(path, c.copyNumber + 1)));
  }
}

// The commits SQLite left out live on in the copy only: a kill later in that session, before
// or after more writes, leaves a log the next open takes whole, with no second copy of them.
TEST_F(QVDatabaseDamageTest, AKillAfterALogWasKeptLeavesNoSecondCopy) {
  const KilledFiles killed = killAfterContacts({"dave", "erin", "frank"});
  const struct {
    const char* name;
    std::vector<std::string> writtenBeforeTheKill;
    std::vector<std::string> contacts;
  } cases[] = {
      {"killed at once", {}, {"bob", "carol", "dave"}},
      {"killed after a write", {"gina"}, {"bob", "carol", "dave", "gina"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir work;
    const std::string path = killed.placeIn(work);
    test::WriteAheadLogFile log(path + "-wal");
    breakTransaction(log, 1);
    const std::string brokenLog = TempDir::readFile(path + "-wal");
    KilledFiles again;
    {
      QVDatabase store(std::make_shared<QVPathUtil>(work.path(), "", ""));
      ASSERT_TRUE(store.open("alice", "device", false));
      for (const std::string& contact : c.writtenBeforeTheKill) store.saveContact(contact);
      again.file = TempDir::readFile(path);
      again.log = TempDir::readFile(path + "-wal");
    }
    again.placeIn(work);

    QVDatabase store(std::make_shared<QVPathUtil>(work.path(), "", ""));
    test::LogCapture capture;
    ASSERT_TRUE(store.open("alice", "device", false));
    EXPECT_EQ(c.contacts, sorted(store.loadContacts()));
    EXPECT_FALSE(capture.contains(kLogKept));
    EXPECT_TRUE(brokenLog == TempDir::readFile(logCopyOf(path, 1)));
    EXPECT_FALSE(std::filesystem::exists(logCopyOf(path, 2)));
  }
}

// A damaged file stays refused whatever its log; the log it keeps beside it is the one
// found, so no copy of it stays either.
TEST_F(QVDatabaseDamageTest, ADamagedFileWithALogBrokenBeforeLaterCommitsIsRefusedWithoutACopy) {
  KilledFiles damaged = killAfterContacts({"dave", "erin", "frank"});
  const size_t messageRoot = rootOffset("message");
  for (size_t i = messageRoot; i < messageRoot + pageSize; ++i) damaged.file[i] = '\xa5';
  test::TempDir work;
  const std::string path = damaged.placeIn(work);
  test::WriteAheadLogFile log(path + "-wal");
  breakTransaction(log, 1);
  const std::string brokenLog = TempDir::readFile(path + "-wal");

  QVDatabase store(std::make_shared<QVPathUtil>(work.path(), "", ""));
  test::LogCapture capture;
  EXPECT_FALSE(store.open("alice", "device", false));
  EXPECT_TRUE(capture.contains(kDamaged + std::string("table message")));
  EXPECT_FALSE(capture.contains(kLogKept));
  EXPECT_TRUE(damaged.file == TempDir::readFile(path));
  EXPECT_TRUE(brokenLog == TempDir::readFile(path + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(logCopyOf(path, 1)));
}

// How the open went in the child process of the death test below, as its exit code.
enum NoRoomForACopy {
  kRefusedAsItWas = 0,
  kOpened = 1,
  kFileChanged = 2,
  kLogChanged = 3,
  kCopyLeftBehind = 4,
  kRefusalNotSaid = 5,
  kNotLimited = 6,
};

// The process may write no more than this to any file, as on a full disk: less than a log
// of one page.
constexpr rlim_t kRoomOnTheDisk = 1024;

[[noreturn]] void openWithoutRoomForACopy(const std::string& work, const std::string& path) {
  const std::string file = TempDir::readFile(path);
  const std::string log = TempDir::readFile(path + "-wal");
  // Writes past the limit then fail with EFBIG instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{kRoomOnTheDisk, kRoomOnTheDisk};
  if (log.size() <= kRoomOnTheDisk || setrlimit(RLIMIT_FSIZE, &limit) != 0) _Exit(kNotLimited);
  QVDatabase store(std::make_shared<QVPathUtil>(work, "", ""));
  test::LogCapture capture;
  if (store.open("alice", "device", false)) _Exit(kOpened);
  if (TempDir::readFile(path) != file) _Exit(kFileChanged);
  if (TempDir::readFile(path + "-wal") != log) _Exit(kLogChanged);
  if (std::filesystem::exists(logCopyOf(path, 1))) _Exit(kCopyLeftBehind);
  const std::string refusal = store.openRefusal();
  if (!capture.contains("QVDatabase::open failed " + refusal) ||
      refusal.rfind("the log holds commits after a frame that does not hold (frame ", 0) != 0 ||
      refusal.find(") and no copy of it can be kept (" + logCopyOf(path, 1) + ": ") ==
          std::string::npos) {
    _Exit(kRefusalNotSaid);
  }
  _Exit(kRefusedAsItWas);
}

// Rather than lose the only record of the later commits, the file is refused as before.
TEST_F(QVDatabaseDamageTest, ALogBrokenBeforeLaterCommitsThatCannotBeCopiedRefusesTheFile) {
  // The child runs this test again up to the statement, in a folder of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const KilledFiles killed = killAfterContacts({"dave", "erin", "frank"});
  test::TempDir work;
  const std::string path = killed.placeIn(work);
  test::WriteAheadLogFile log(path + "-wal");
  breakTransaction(log, 1);
  EXPECT_EXIT(openWithoutRoomForACopy(work.path(), path),
              ::testing::ExitedWithCode(kRefusedAsItWas), "");
}

TEST_F(QVDatabaseDamageTest, ALogCutOffInItsLastTransactionOpensWithTheCommitsBefore) {
  const KilledFiles killed = killAfterContacts({"dave", "erin"});
  test::TempDir work;
  const std::string copy = killed.placeIn(work);
  test::WriteAheadLogFile log(copy + "-wal");
  // The last frame half written when the process died: its transaction never committed.
  log.overwritePage(log.frameCount() - 1, 0, std::string(64, '\0'),
                    test::WriteAheadLogFile::Checksums::LeftAsTheyWere);

  QVDatabase store(std::make_shared<QVPathUtil>(work.path(), "", ""));
  ASSERT_TRUE(store.open("alice", "device", false));
  const std::vector<std::string> contacts = store.loadContacts();
  EXPECT_NE(contacts.end(), std::find(contacts.begin(), contacts.end(), "dave"));
  EXPECT_EQ(contacts.end(), std::find(contacts.begin(), contacts.end(), "erin"));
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
