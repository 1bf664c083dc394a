#include "QVDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "QVConfigManager.h"
#include "QVDatabaseProbe.h"
#include "QVDatabaseSchema.h"
#include "QVFileDescriptor.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVProfileTable.h"
#include "QVTokenCipher.h"
#include "QVTransaction.h"
#include "QVUserListTable.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

// Not named like a user's database ("<user>.db"), so no user name leads to it.
const char* const kTokenKeyFile = "/token.key";

// A log with commits in it beside the file: what a kill before a checkpoint leaves.
bool logHoldsCommits(const std::string& path) { return QVPathUtil::fileSize(path + "-wal") > 0; }

std::string damageReason(const QVDatabaseProbe::Finding& finding) {
  return "the file is damaged (" + finding.where + ": " + std::to_string(finding.code) + ", " +
         finding.message + "); it is left untouched";
}

// A copy of a log is named "<user>.db-wal.damaged-<n>": no user's file ("<user>.db") nor
// side file of SQLite's ends so, and n counts up past the copies of earlier opens, which are
// never overwritten.
constexpr const char* kLogCopySuffix = ".damaged-";
constexpr int kLogCopyNames = 1000;

bool syncFolder(const std::string& folder) {
  QVFileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.valid() && ::fsync(directory.get()) == 0;
}

// Copies the log byte for byte to the first free copy name and syncs it, name included, so
// that it outlasts SQLite's rewriting of the log even through a power loss. The copy's path,
// or "" with `failure` telling why; nothing half written stays behind.
std::string keepCopyOfLog(const std::string& logPath, std::string& failure) {
  std::string bytes;
  if (!QVPathUtil::readFile(logPath, bytes)) {
    failure = logPath + " cannot be read";
    return std::string();
  }
  for (int number = 1; number <= kLogCopyNames; ++number) {
    const std::string copy = logPath + kLogCopySuffix + std::to_string(number);
    QVFileDescriptor file(
        ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) {
      if (errno == EEXIST) continue;
      failure = copy + ": " + std::strerror(errno);
      return std::string();
    }
    if (file.writeSyncAndClose(bytes) && syncFolder(QVPathUtil::filePath(copy))) return copy;
    failure = copy + ": " + std::strerror(errno);
    ::unlink(copy.c_str());
    return std::string();
  }
  failure = "every name up to " + logPath + kLogCopySuffix + std::to_string(kLogCopyNames) +
            " is taken";
  return std::string();
}

// A refused file keeps its log beside it: while that is still as it was found, the copy made
// of it is one too many, and one for each attempt would pile up.
void removeCopyOfUntouchedLog(const std::string& logPath, const std::string& copy) {
  std::string log;
  std::string copied;
  if (QVPathUtil::readFile(logPath, log) && QVPathUtil::readFile(copy, copied) && log == copied) {
    QVPathUtil::removeFile(copy);
  }
}

std::vector<std::string> snapshot(const QVVector<std::string>& list) {
  std::vector<std::string> names;
  synchronize(list, [&] { names = list.get(); });
  return names;
}

}  // namespace

QVDatabase::QVDatabase(std::shared_ptr<QVPathUtil> pathUtil)
    : mPathUtil(std::move(pathUtil)),
      mCallback(std::make_shared<QVCallback>(
          mCallbackHandle, [] { return true; },
          [](std::shared_ptr<QVError>) { return true; }, [](int) {})) {}

QVDatabase::~QVDatabase() { close(); }

// --- Lifecycle ---

bool QVDatabase::open(const std::string& user, const std::string& /*deviceIdentifier*/,
                      bool reserved) {
  if (reserved) return false;
  QVLog::getInstance(0)->getDebugLogStream() << "QVDatabase::open ";
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mOpenRefusal.clear();
  if (mConnection && user == mUserName) {
    const std::string refusal = performMigrationIfNecessary();
    if (!refusal.empty()) {
      refuseOpenedFile(refusal, false);
      return false;
    }
    createQueryIndexes();
    return true;
  }
  // Another user's live messages must not answer for this user's ids.
  close();

  const std::string path = mPathUtil ? mPathUtil->dbPathForUser(user) : std::string();
  // Read before SQLite opens the file, which takes a log only up to a frame that does not
  // hold and writes over the rest with its own.
  const bool foundLog = !path.empty() && logHoldsCommits(path);
  std::string logCopy;
  if (foundLog && !admitLog(path, logCopy)) return false;
  if (!openFile(user, path, foundLog)) {
    if (!logCopy.empty()) removeCopyOfUntouchedLog(path + "-wal", logCopy);
    return false;
  }
  if (!logCopy.empty()) {
    // The frames SQLite left out stay in the log behind those it took, and after a kill in
    // this session the next open would judge them again and keep one more copy of what the
    // copy already holds; emptied into the file now, the log holds none of them.
    mConnection->checkpoint();
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVDatabase::open the log held commits after a frame that does not hold, which "
           "are left out; the log as found is kept in "
        << logCopy;
  }
  ++mSession;
  mIsOpen = true;
  return true;
}

bool QVDatabase::openFile(const std::string& user, const std::string& path, bool foundLog) {
  auto connection = std::make_unique<Connection>();
  if (path.empty() || !connection->open(path, busyTimeout())) {
    mUserName.clear();
    QVLog::getInstance(0)->getDebugLogStream() << "QVDatabase::open failed ";
    return false;
  }
  mConnection = std::move(connection);
  mUserName = user;
  std::string refusal = checkOpenedFile();
  if (refusal.empty()) refusal = performMigrationIfNecessary();
  if (!refusal.empty()) {
    refuseOpenedFile(refusal, foundLog);
    return false;
  }
  // Only a file the store keeps is changed, once it is current; a file left in its rollback
  // journal still works, every commit then synced.
  mConnection->useWriteAheadLog();
  createQueryIndexes();
  readOtherSpellings(*mConnection);
  openReader(path);
  return true;
}

void QVDatabase::openReader(const std::string& path) {
  // In the rollback journal a read waits for the writer's commit anyway.
  if (!mConnection->inWriteAheadLog()) return;
  auto reader = std::make_unique<Connection>();
  if (!reader->open(path, busyTimeout())) return;
  std::lock_guard<std::mutex> lock(mReaderMutex);
  mReader = std::move(reader);
}

void QVDatabase::closeReader() {
  std::lock_guard<std::mutex> lock(mReaderMutex);
  mReader.reset();
}

bool QVDatabase::admitLog(const std::string& path, std::string& logCopy) {
  const QVDatabaseProbe::Finding probe = QVDatabaseProbe::checkLog(path + "-wal");
  if (probe.damaged) {
    noteRefusal(damageReason(probe));
    return false;
  }
  if (!probe.dropsCommits) return true;
  // What a power loss among lazy commits leaves: SQLite opens the file with the commits
  // before the frame, and the later ones live on in the copy only.
  std::string failure;
  logCopy = keepCopyOfLog(path + "-wal", failure);
  if (!logCopy.empty()) return true;
  noteRefusal("the log holds commits after a frame that does not hold (" + probe.message +
              ") and no copy of it can be kept (" + failure + "); it is left untouched");
  return false;
}

void QVDatabase::noteRefusal(const std::string& reason) {
  mUserName.clear();
  mOpenRefusal = reason;
  QVLog::getInstance(0)->getErrorLogStream() << "QVDatabase::open failed " << reason;
}

std::string QVDatabase::openRefusal() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mOpenRefusal;
}

std::string QVDatabase::checkOpenedFile() {
  int version = 0;
  if (!Schema::readVersion(*mConnection, version)) {
    // Treating an unreadable version as a new file would stamp an old file current
    // without migrating it.
    return "the file's version cannot be read";
  }
  const QVDatabaseProbe::Finding probe = QVDatabaseProbe::check(*mConnection);
  if (probe.damaged) {
    // Opening it would answer every read with nothing and let writes build on garbage;
    // the file stays exactly as it is, for whoever recovers it.
    return damageReason(probe);
  }
  if (version > Schema::kVersion) {
    // A later schema may give its columns meanings this store does not know; writing to
    // it, or stamping it older, could damage what that version stored.
    return "the file has version " + std::to_string(version) + ", newer than " +
           std::to_string(Schema::kVersion) + "; it is left untouched";
  }
  if (version == 0 && !createTableIfNotExist(*mConnection)) {
    return "the tables cannot be created";
  }
  return std::string();
}

void QVDatabase::refuseOpenedFile(const std::string& reason, bool foundLog) {
  // Closing copies the log into the file: a refused file's own log stays beside it as it
  // was. The empty one SQLite made goes when the connection closes.
  if (foundLog) mConnection->keepLogOnClose();
  mIsOpen = false;
  mConnection.reset();
  noteRefusal(reason);
}

void QVDatabase::close() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // First: SQLite removes the side files when the last connection to the file closes.
  closeReader();
  // The log emptied into the file first, so that the closed file holds everything even
  // while another connection keeps the log open.
  if (mConnection) {
    mConnection->checkpoint();
    mIsOpen = false;
    ++mSession;
  }
  mConnection.reset();
  clearMessageCache();
  forgetOtherSpellings();
  std::lock_guard<std::mutex> onTheirWay(mOnTheirWayMutex);
  mOnTheirWay.clear();
}

bool QVDatabase::isOpen() const { return mIsOpen.load(); }

std::function<void()> QVDatabase::boundToSession(const std::shared_ptr<QVDatabase>& database,
                                                 std::function<void()> task,
                                                 std::string droppedLine) {
  if (!database) return task;
  return [database, session = database->session(), task = std::move(task),
          droppedLine = std::move(droppedLine)] {
    if (database->session() == session) {
      task();
      return;
    }
    QVLog::getInstance(0)->getWarningLogStream() << droppedLine;
  };
}

bool QVDatabase::writeInOneTransaction(const std::function<void()>& work) {
  return withConnection(false, [&](Connection& connection) {
    QVTransaction transaction(connection);
    if (!transaction.isActive()) return false;
    work();
    return transaction.commit();
  });
}

void QVDatabase::setBusyTimeout(std::chrono::milliseconds busyTimeout) {
  mBusyTimeoutMs = busyTimeout.count();
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (mConnection) mConnection->setBusyTimeout(busyTimeout);
  std::lock_guard<std::mutex> readerLock(mReaderMutex);
  if (mReader) mReader->setBusyTimeout(busyTimeout);
}

std::chrono::milliseconds QVDatabase::busyTimeout() const {
  return std::chrono::milliseconds(mBusyTimeoutMs.load());
}

void QVDatabase::updatePath(std::shared_ptr<QVPathUtil> pathUtil) {
  // open() reads the pointer under the lock; replacing it under the lock too keeps the
  // shared pointer from being read and written at the same time.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPathUtil = std::move(pathUtil);
}

void QVDatabase::setConfigManager(const std::shared_ptr<QVConfigManager>& configManager) {
  std::lock_guard<std::mutex> lock(mSettingsMutex);
  mConfigManager = configManager;
  mMessageSettings = configManager;
}

std::shared_ptr<QVConfigManager> QVDatabase::getConfigManager() {
  std::lock_guard<std::mutex> lock(mSettingsMutex);
  return mConfigManager.lock();
}

void QVDatabase::clearMessageCache() { mMessageCache.clear(); }

void QVDatabase::resetDB() {
  withConnection(false, [](Connection& connection) {
    // The tables are made anew; nothing prepared over the old ones is kept.
    connection.clearStatementCache();
    QVTransaction transaction(connection);
    if (!transaction.isActive()) return false;
    // rosterversion, roster and token name tables of long-gone versions.
    for (const char* table : {"message", "conversation", "contact", "blacklist", "rosterversion",
                              "roster", "'group'", "token", "chatroom"}) {
      if (connection.StepSql(std::string("DROP TABLE IF EXISTS ") + table) != SQLITE_DONE) {
        return false;
      }
    }
    const bool reset = Schema::createTables(connection) &&
                       Schema::writeVersion(connection, Schema::kVersion) &&
                       transaction.commit();
    if (!reset) QVLog::getInstance(0)->getErrorLogStream() << "QVDatabase::resetDB failed";
    return reset;
  });
  createQueryIndexes();
  withConnection(false, [this](Connection& connection) {
    readOtherSpellings(connection);
    return true;
  });
  // What was removed leaves the log too, not only the tables.
  withConnection(false, [](Connection& connection) { return connection.checkpoint(); });
}

// --- Schema and migrations ---

int QVDatabase::getDBVersion() {
  int version = 0;
  withConnection(false, [&](Connection& connection) {
    if (!Schema::readVersion(connection, version)) version = 0;
    return true;
  });
  QVLog::getInstance(0)->getDebugLogStream() << "QVDatabase::getDBVersion: " << version;
  return version;
}

bool QVDatabase::setDBVersion(int version) {
  return withConnection(false, [version](Connection& connection) {
    return Schema::writeVersion(connection, version);
  });
}

bool QVDatabase::createTableIfNotExist(Connection& connection) {
  QVTransaction transaction(connection);
  return transaction.isActive() && Schema::createTables(connection) &&
         Schema::writeVersion(connection, Schema::kVersion) && transaction.commit();
}

void QVDatabase::createQueryIndexes() {
  withConnection(false, [](Connection& connection) {
    if (Schema::createQueryIndexes(connection)) return true;
    // The store works without them, only slower; the next open tries again.
    QVLog::getInstance(0)->getErrorLogStream()
        << "QVDatabase::createQueryIndexes failed: " << sqlite3_errmsg(connection.handle());
    return false;
  });
}

bool QVDatabase::createPasswordTableIfNotExist(Connection& connection) {
  QVTransaction transaction(connection);
  return transaction.isActive() && Schema::createPasswordTable(connection) &&
         transaction.commit();
}

std::string QVDatabase::performMigrationIfNecessary() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (!mConnection) return "no file is open";
  const int version = getDBVersion();
  QVLog::getInstance(0)->getLogStream()
      << "performMigrationIfNecessary current DB version: " << version;
  if (version >= Schema::kVersion) return std::string();
  const int failedStep = runMigrationSteps(std::max(version, 1));
  if (failedStep == 0) return std::string();
  return "the migration from version " + std::to_string(version) + " failed at step " +
         std::to_string(failedStep) + "; the file is left untouched";
}

int QVDatabase::runMigrationSteps(int firstStep) {
  // All steps or none: a file left between versions would open with tables that refuse
  // every insert of the columns it lacks, and the user's messages would be lost at each
  // login while the login itself succeeded.
  QVTransaction transaction(*mConnection);
  if (!transaction.isActive()) return firstStep;
  for (int step = firstStep; step < Schema::kVersion; ++step) {
    if (!runMigrationStep(step)) return step;
  }
  return transaction.commit() ? 0 : Schema::kVersion - 1;
}

bool QVDatabase::runMigrationStep(int fromVersion) {
  switch (fromVersion) {
    case 1: return performMigrationFromVersion1();
    case 2: return performMigrationFromVersion2();
    case 3: return performMigrationFromVersion3();
    case 4: return performMigrationFromVersion4();
    case 5: return performMigrationFromVersion5();
    default: return false;
  }
}

bool QVDatabase::migrate(int fromVersion, const std::function<bool(Connection&)>& step,
                         bool logged) {
  const bool result = withConnection(!logged, [&](Connection& connection) {
    QVTransaction transaction(connection);
    return transaction.isActive() && step(connection) &&
           Schema::writeVersion(connection, fromVersion + 1) && transaction.commit();
  });
  if (logged) {
    QVLog::getInstance(0)->getLogStream()
        << "performMigrationFromVersion" << fromVersion << " run : " << result;
  }
  return result;
}

bool QVDatabase::performMigrationFromVersion1() {
  return migrate(1, Schema::migrateFromVersion1, true);
}

bool QVDatabase::performMigrationFromVersion2() {
  return migrate(2, Schema::migrateFromVersion2, false);
}

bool QVDatabase::performMigrationFromVersion3() {
  return migrate(3, Schema::migrateFromVersion3, true);
}

bool QVDatabase::performMigrationFromVersion4() {
  const auto step = [this](Connection& connection) {
    return Schema::migrateFromVersion4(connection, mUserName);
  };
  return migrate(4, step, true);
}

bool QVDatabase::performMigrationFromVersion5() {
  return migrate(5, Schema::migrateFromVersion5, true);
}

// --- Profile row ---

std::string QVDatabase::tokenKeyPath() {
  const std::string folder = mPathUtil ? mPathUtil->dbPasswordPath() : std::string();
  return folder.empty() ? std::string() : folder + kTokenKeyFile;
}

bool QVDatabase::saveToken(const std::string& user, const std::string& token,
                           long long savedTime) {
  QVLog::getInstance(0)->getDebugLogStream()
      << "saveToken(): user: " << user << " time: " << savedTime;
  // Reading what the row keeps and writing the new row happen under one hold of the lock,
  // so a version or key saved meanwhile by another thread is not written over.
  const bool result = withConnection(false, [&](Connection& connection) {
    std::string stored;
    if (!QVTokenCipher(tokenKeyPath()).protect(token, stored)) {
      QVLog::getInstance(0)->getErrorLogStream()
          << "saveToken(): the token cannot be protected and is not stored";
      return false;
    }
    QVProfileTable profile(connection);
    std::string publicKey;
    int encryptType = 0;
    profile.encryptionInfo(publicKey, encryptType);
    return profile.writeRow(user, stored, savedTime, profile.rosterVersion(), publicKey,
                            encryptType);
  });
  QVLog::getInstance(0)->getDebugLogStream() << "savetoken() result: " << result;
  return result;
}

bool QVDatabase::getToken(const std::string& user, std::string& token, long long& savedTime) {
  if (user.empty()) return false;
  return withConnection(false, [&](Connection& connection) {
    std::string stored;
    long long time = 0;
    if (!QVProfileTable(connection).readToken(user, stored, time)) return false;
    // A damaged value reads as no token, so a fresh one is fetched.
    if (!QVTokenCipher(tokenKeyPath()).unprotect(stored, token)) return false;
    savedTime = time;
    return true;
  });
}

bool QVDatabase::saveRosterVersion(const std::string& version) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  QVLog::getInstance(0)->getDebugLogStream() << "saveRosterVersion(): user: " << mUserName;
  return withConnection(false, [&](Connection& connection) {
    return QVProfileTable(connection).saveRosterVersion(mUserName, version);
  });
}

std::string QVDatabase::getRosterVersion() {
  return withConnection(std::string(), [](Connection& connection) {
    return QVProfileTable(connection).rosterVersion();
  });
}

bool QVDatabase::saveEncryptionInfo(const std::string& publicKey, int encryptType) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  QVLog::getInstance(0)->getDebugLogStream() << "saveEncryptionInfo(): user: " << mUserName;
  const bool result = withConnection(false, [&](Connection& connection) {
    return QVProfileTable(connection).saveEncryptionInfo(mUserName, publicKey, encryptType);
  });
  QVLog::getInstance(0)->getDebugLogStream() << "saveEncryptionInfo() result: " << result;
  return result;
}

bool QVDatabase::getEncryptionInfo(std::string& publicKey, int& encryptType) {
  return withConnection(false, [&](Connection& connection) {
    return QVProfileTable(connection).encryptionInfo(publicKey, encryptType);
  });
}

// --- Contacts and block list ---

void QVDatabase::saveContact(const std::string& userName) {
  withConnection(false, [&](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableContact).add(userName);
  });
}

void QVDatabase::saveContactList(const QVVector<std::string>& userNames) {
  const std::vector<std::string> names = snapshot(userNames);
  if (names.empty()) return;
  withConnection(false, [&](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableContact).addAll(names);
  });
}

bool QVDatabase::replaceContacts(const std::vector<std::string>& userNames) {
  return withConnection(false, [&](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableContact).replaceAll(userNames);
  });
}

void QVDatabase::deleteContact(const std::string& userName) {
  withConnection(false, [&](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableContact).remove(userName);
  });
}

std::vector<std::string> QVDatabase::loadContacts() {
  return withConnection(std::vector<std::string>(), [](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableContact).names();
  });
}

bool QVDatabase::clearAllContacts() {
  return withConnection(false, [](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableContact).clear();
  });
}

std::vector<std::string> QVDatabase::getBlackList() {
  return withConnection(std::vector<std::string>(), [](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableBlacklist).names();
  });
}

bool QVDatabase::saveBlackList(const QVVector<std::string>& userNames) {
  const std::vector<std::string> names = snapshot(userNames);
  return withConnection(false, [&](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableBlacklist).replaceAll(names);
  });
}

void QVDatabase::addToBlackList(const std::string& userName) {
  withConnection(false, [&](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableBlacklist).add(userName);
  });
}

void QVDatabase::removeFromBlackList(const std::string& userName) {
  withConnection(false, [&](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableBlacklist).remove(userName);
  });
}

bool QVDatabase::clearBlackList() {
  return withConnection(false, [](Connection& connection) {
    return QVUserListTable(connection, Schema::kTableBlacklist).clear();
  });
}

}  // namespace quorvex
