// Statements used again: seen from outside the connection, through the SQLite C API (the
// handle's list of statements, and a second connection that needs the file unlocked).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Connection.h"
#include "RawSqlite.h"
#include "TempDir.h"

namespace quorvex {
namespace {

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(connection.open(dir.file("test.db")));
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("CREATE TABLE t (a INTEGER, b TEXT)"));
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t VALUES (?, ?)", {i, "row"}));
    }
    connection.clearStatementCache();
  }

  // The statements the handle has, kept or held.
  int statementsOfTheHandle() const {
    int count = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(connection.handle(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(connection.handle(), s)) {
      ++count;
    }
    return count;
  }
  // True when another connection may write the file now: no statement of ours reads it.
  bool fileIsFree() {
    test::RawSqlite other(dir.file("test.db"));
    const bool free = other.tryExec("BEGIN EXCLUSIVE") == SQLITE_OK;
    if (free) other.exec("ROLLBACK");
    return free;
  }

  test::TempDir dir;
  Connection connection;
};

// How many times SQLite has run this prepared statement.
int runs(const std::shared_ptr<Statement>& statement) {
  return sqlite3_stmt_status(statement->handle(), SQLITE_STMTSTATUS_RUN, 0);
}

TEST_F(StatementCacheTest, AThousandUsesOfATextLeaveOneStatement) {
  for (int i = 1; i <= 1000; ++i) {
    const auto statement = connection.MakeStmt("SELECT b FROM t WHERE a = ?", {i % 3});
    ASSERT_NE(nullptr, statement);
    ASSERT_EQ(SQLITE_ROW, statement->Step());
    ASSERT_EQ("row", statement->GetColumn("b").GetString());
    // Prepared once, run for the i-th time.
    ASSERT_EQ(i, runs(statement));
  }
  EXPECT_EQ(1, statementsOfTheHandle());
}

TEST_F(StatementCacheTest, AStatementLetGoHoldsNoLockOfTheFile) {
  {
    const auto statement = connection.MakeStmt("SELECT a FROM t ORDER BY a");
    ASSERT_EQ(SQLITE_ROW, statement->Step());
    // Standing on a row, it keeps the file's read lock.
    EXPECT_FALSE(fileIsFree());
  }
  EXPECT_TRUE(fileIsFree());
  EXPECT_EQ(1, statementsOfTheHandle());
}

TEST_F(StatementCacheTest, ATextInUseGetsAStatementOfItsOwn) {
  const std::string sql = "SELECT a FROM t WHERE a >= ? ORDER BY a";
  const auto outer = connection.MakeStmt(sql, {0});
  ASSERT_EQ(SQLITE_ROW, outer->Step());
  {
    const auto inner = connection.MakeStmt(sql, {2});
    ASSERT_NE(outer, inner);
    ASSERT_NE(outer->handle(), inner->handle());
    ASSERT_EQ(SQLITE_ROW, inner->Step());
    EXPECT_EQ(2, inner->GetColumn(0).GetInt());
    EXPECT_EQ(SQLITE_DONE, inner->Step());
  }
  // The outer walk goes on where it stood.
  ASSERT_EQ(SQLITE_ROW, outer->Step());
  EXPECT_EQ(1, outer->GetColumn(0).GetInt());
  EXPECT_EQ(2, statementsOfTheHandle());
}

TEST_F(StatementCacheTest, ANestedUseLeavesOneStatementOnceBothAreLetGo) {
  const std::string sql = "SELECT count(*) FROM t";
  {
    const auto outer = connection.MakeStmt(sql);
    const auto inner = connection.MakeStmt(sql);
    ASSERT_EQ(SQLITE_ROW, outer->Step());
    ASSERT_EQ(SQLITE_ROW, inner->Step());
  }
  EXPECT_EQ(1, statementsOfTheHandle());
  EXPECT_TRUE(fileIsFree());
}

TEST_F(StatementCacheTest, AUsedStatementStartsWithNoValueBound) {
  const std::string sql = "SELECT ?1, ?2";
  {
    const auto first = connection.MakeStmt(sql, {7, "seven"});
    ASSERT_EQ(SQLITE_ROW, first->Step());
  }
  const auto again = connection.MakeStmt(sql, {8});
  ASSERT_EQ(SQLITE_ROW, again->Step());
  EXPECT_EQ(8, again->GetColumn(0).GetInt());
  EXPECT_TRUE(again->GetColumn(1).IsNull());
}

TEST_F(StatementCacheTest, NoMoreStatementsAreKeptThanTheBound) {
  const int texts = static_cast<int>(StatementCache::kCapacity) + 20;
  for (int i = 0; i < texts; ++i) {
    const auto statement = connection.MakeStmt("SELECT " + std::to_string(i));
    ASSERT_EQ(SQLITE_ROW, statement->Step());
  }
  EXPECT_EQ(static_cast<int>(StatementCache::kCapacity), statementsOfTheHandle());
  // The texts used last are the ones kept; the first one was let go.
  const auto last = connection.MakeStmt("SELECT " + std::to_string(texts - 1));
  ASSERT_EQ(SQLITE_ROW, last->Step());
  EXPECT_EQ(2, runs(last));
  const auto first = connection.MakeStmt("SELECT 0");
  ASSERT_EQ(SQLITE_ROW, first->Step());
  EXPECT_EQ(1, runs(first));
}

TEST_F(StatementCacheTest, ClearingFinalizesTheKeptAndSparesTheHeld) {
  const auto held = connection.MakeStmt("SELECT a FROM t ORDER BY a");
  { const auto kept = connection.MakeStmt("SELECT b FROM t"); }
  EXPECT_EQ(2, statementsOfTheHandle());
  connection.clearStatementCache();
  EXPECT_EQ(1, statementsOfTheHandle());
  ASSERT_EQ(SQLITE_ROW, held->Step());
  EXPECT_EQ(0, held->GetColumn(0).GetInt());
}

TEST_F(StatementCacheTest, AKeptStatementSeesAChangedTable) {
  const std::string sql = "SELECT * FROM t WHERE a = 0";
  {
    const auto before = connection.MakeStmt(sql);
    ASSERT_EQ(SQLITE_ROW, before->Step());
    EXPECT_TRUE(before->GetColumn("c").IsNull());
  }
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("ALTER TABLE t ADD c TEXT"));
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("UPDATE t SET c = 'new'"));
  const auto after = connection.MakeStmt(sql);
  ASSERT_EQ(SQLITE_ROW, after->Step());
  EXPECT_EQ("new", after->GetColumn("c").GetString());
}

TEST(StatementCacheLifetimeTest, AStatementHeldPastItsConnectionIsFinalizedWhenLetGo) {
  test::TempDir dir;
  std::shared_ptr<Statement> held;
  {
    Connection connection;
    ASSERT_TRUE(connection.open(dir.file("test.db")));
    held = connection.MakeStmt("SELECT 42");
    ASSERT_NE(nullptr, held);
  }
  // The cache is gone with its connection: the statement is finalized, which also releases
  // the handle (the sanitizer builds see a leak or a use after free otherwise).
  held.reset();
}

}  // namespace
}  // namespace quorvex
