#include "Connection.h"

#include <sqlite3.h>

#include <cstddef>
#include <utility>

#include "QVLog.h"

namespace quorvex {

Connection::~Connection() {
  mStatementCache->clear();
  // close_v2 also copes with a statement that someone still holds: the handle goes when
  // that statement is finalized, instead of staying open for good.
  if (mHandle != nullptr) sqlite3_close_v2(mHandle);
}

bool Connection::open(const std::string& path, std::chrono::milliseconds busyTimeout) {
  const int initialized = sqlite3_initialize();
  if (initialized != SQLITE_OK) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "Failed to initialize sqlite3 library: " << initialized;
    return false;
  }
  if (mHandle != nullptr) {
    mStatementCache->clear();
    sqlite3_close_v2(mHandle);
    mHandle = nullptr;
  }
  mWriteAheadLog = false;
  mDurability = Durability::Durable;
  mSyncedCommits = true;
  // The handle comes back even when opening fails; the destructor releases it.
  const int opened = sqlite3_open_v2(path.c_str(), &mHandle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (opened != SQLITE_OK) {
    QVLog::getInstance(0)->getErrorLogStream() << "Failed to open conn: " << opened;
    return false;
  }
  setBusyTimeout(busyTimeout);
  QVLog::getInstance(0)->getErrorLogStream() << "sqlite version: " << sqlite3_version;
  return true;
}

void Connection::setBusyTimeout(std::chrono::milliseconds busyTimeout) {
  if (mHandle != nullptr) sqlite3_busy_timeout(mHandle, static_cast<int>(busyTimeout.count()));
}

bool Connection::useWriteAheadLog() {
  const auto statement = MakeStmt("PRAGMA journal_mode=WAL;");
  // The pragma answers with the mode the file is in afterwards.
  mWriteAheadLog = statement && statement->Step() == SQLITE_ROW &&
                   statement->GetColumn(0).GetString() == "wal";
  if (!mWriteAheadLog) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "Connection: the file stays in its rollback journal: " << sqlite3_errmsg(mHandle);
    return false;
  }
  return setDurability(Durability::Lazy);
}

bool Connection::setDurability(Durability durability) {
  if (durability == mDurability) return true;
  if (mHandle == nullptr || inTransaction()) return false;
  // Outside the write-ahead log only a synced commit keeps the file whole on a power loss.
  const bool synced = durability == Durability::Durable || !mWriteAheadLog;
  if (synced != mSyncedCommits &&
      StepSql(synced ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=NORMAL;") !=
          SQLITE_DONE) {
    return false;
  }
  mSyncedCommits = synced;
  mDurability = durability;
  return true;
}

bool Connection::checkpoint() {
  if (!mWriteAheadLog) return true;
  // Columns: busy (1 when a reader kept the log from being emptied), frames in the log,
  // frames copied.
  const auto statement = MakeStmt("PRAGMA wal_checkpoint(TRUNCATE);");
  const bool emptied = statement && statement->Step() == SQLITE_ROW &&
                       statement->GetColumn(0).GetInt() == 0;
  if (!emptied) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "Connection: the log was not emptied into the file: " << sqlite3_errmsg(mHandle);
  }
  return emptied;
}

void Connection::keepLogOnClose() {
  if (mHandle != nullptr) sqlite3_db_config(mHandle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Connection::clearStatementCache() { mStatementCache->clear(); }

std::shared_ptr<Statement> Connection::MakeStmt(const std::string& sql,
                                                const std::vector<QVAttributeValue>& params) {
  if (mHandle == nullptr) return nullptr;
  std::unique_ptr<Statement> statement;
  auto slot = mStatementCache->slotFor(sql, statement);
  if (!statement) {
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare_v2(mHandle, sql.c_str(), -1, &prepared, nullptr);
    if (rc != SQLITE_OK || prepared == nullptr) {
      // A text without any statement prepares to nothing and is refused the same way.
      QVLog::getInstance(0)->getErrorLogStream()
          << "sqlite failed to prepare statement (" << sql << "): " << rc << ", "
          << sqlite3_errmsg(mHandle);
      return nullptr;
    }
    statement = std::make_unique<Statement>(mHandle, prepared);
  }
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i].bind(statement->handle(), static_cast<int>(i) + 1)) continue;
    // The value itself stays out of the log: it may be a token or a message body.
    QVLog::getInstance(0)->getErrorLogStream()
        << "Failed to bind type: " << static_cast<int>(params[i].type()) << " to position "
        << i << ", " << sqlite3_errmsg(mHandle);
    mStatementCache->giveBack(slot, std::move(statement));
    return nullptr;
  }
  return share(std::move(statement), std::move(slot));
}

std::shared_ptr<Statement> Connection::share(std::unique_ptr<Statement> statement,
                                             std::shared_ptr<StatementCache::Slot> slot) {
  std::weak_ptr<StatementCache> cache = mStatementCache;
  Statement* raw = statement.release();
  return std::shared_ptr<Statement>(raw, [cache, slot](Statement* released) {
    std::unique_ptr<Statement> owned(released);
    if (const auto alive = cache.lock()) alive->giveBack(slot, std::move(owned));
  });
}

std::shared_ptr<Statement> Connection::MakeStmt(std::string sql) { return MakeStmt(sql, {}); }

int Connection::StepSql(const std::string& sql, const std::vector<QVAttributeValue>& params) {
  const auto statement = MakeStmt(sql, params);
  return statement ? statement->Step() : SQLITE_ERROR;
}

int Connection::StepSql(std::string sql) { return StepSql(sql, {}); }

void Connection::ExecuteSql(const std::function<void(Connection&)>& work) { work(*this); }

long long Connection::GetLastInsertId() {
  return mHandle != nullptr ? sqlite3_last_insert_rowid(mHandle) : 0;
}

bool Connection::inTransaction() const {
  return mHandle != nullptr && sqlite3_get_autocommit(mHandle) == 0;
}

void Connection::afterCommit(std::function<void()> work) {
  if (!work) return;
  if (!inTransaction()) {
    work();
    return;
  }
  mAfterCommit.push_back(std::move(work));
}

void Connection::dropAfterCommit(size_t from) {
  if (from < mAfterCommit.size()) {
    mAfterCommit.erase(mAfterCommit.begin() + static_cast<std::ptrdiff_t>(from),
                       mAfterCommit.end());
  }
}

void Connection::runAfterCommit() {
  // Taken first: work that writes again runs at once, outside the transaction that ended.
  std::vector<std::function<void()>> committed;
  committed.swap(mAfterCommit);
  for (const auto& work : committed) work();
}

}  // namespace quorvex
