// The access layer: opening, preparing and binding, stepping, column reads, transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "Connection.h"
#include "LogCapture.h"
#include "QVTransaction.h"
#include "RawSqlite.h"
#include "TempDir.h"

namespace quorvex {
namespace {

// Each test gets its own file with a table t, whose UNIQUE column a lets tests provoke a
// constraint error. A fatal failure in SetUp skips the test body. Members are destroyed in reverse
// order, so connection goes before dir.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(connection.open(dir.file("test.db")));
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("CREATE TABLE t (a INTEGER UNIQUE, b TEXT)"));
  }

  // A failed query gives -1, which cannot be mistaken for the 0 of an empty table.
  int count() {
    const auto statement = connection.MakeStmt("SELECT count(*) FROM t");
    return statement && statement->Step() == SQLITE_ROW ? statement->GetColumn(0).GetInt() : -1;
  }

  test::TempDir dir;
  Connection connection;
};

TEST(ConnectionOpenTest, FolderThatDoesNotExistFailsWithCannotOpen) {
  test::TempDir dir;
  test::LogCapture log;
  Connection connection;
  EXPECT_FALSE(connection.open(dir.file("missing/test.db")));
  // 14 is SQLite's SQLITE_CANTOPEN; the missing parent folder is not created on the way.
  EXPECT_TRUE(log.contains("Failed to open conn: 14"));
}

TEST(ConnectionOpenTest, SuccessLogsTheLibraryVersion) {
  test::TempDir dir;
  test::LogCapture log;
  Connection connection;
  EXPECT_TRUE(connection.open(dir.file("test.db")));
  // sqlite3_version is the string inside the linked library, so the test holds no version number
  // of its own.
  EXPECT_TRUE(log.contains(std::string("sqlite version: ") + sqlite3_version));
}

TEST(ConnectionOpenTest, NothingPreparesBeforeOpen) {
  Connection connection;
  EXPECT_EQ(nullptr, connection.MakeStmt("SELECT 1"));
  // StepSql has no statement to run, so it reports the null from preparing as SQLITE_ERROR.
  EXPECT_EQ(SQLITE_ERROR, connection.StepSql("SELECT 1"));
}

TEST_F(ConnectionTest, SyntaxErrorGivesNoStatementAndQuotesTheSql) {
  test::LogCapture log;
  const std::string sql = "SELEC * FROM t WHERE a = ?";
  EXPECT_EQ(nullptr, connection.MakeStmt(sql, {1}));
  EXPECT_EQ(SQLITE_ERROR, connection.StepSql(sql, {1}));
  // The 1 after the SQL is the code SQLITE_ERROR, not the parameter, which the quoted text shows
  // only as a question mark.
  EXPECT_TRUE(log.contains("sqlite failed to prepare statement (" + sql + "): 1, "));
}

TEST_F(ConnectionTest, TextWithoutStatementIsRefused) {
  // SQLite reports success for text with only blanks and comments but hands back no statement, so
  // the result code alone would not reveal this case.
  EXPECT_EQ(nullptr, connection.MakeStmt("  -- nothing"));
}

TEST_F(ConnectionTest, BindFailuresNameTypeAndIndexButNeverTheValue) {
  struct Case {
    std::vector<QVAttributeValue> params;
    std::string line;
  };
  // Positions in these log lines are indexes into the value list, counted from zero, while Bind
  // counts from one.
  const Case cases[] = {
      // One value too many: the first extra one, list index 2, is out of range.
      {{1, std::string("secret-body"), std::string("secret-token")},
       "Failed to bind type: 11 to position 2, column index out of range"},
      // A list of strings cannot be bound at all.
      {{QVAttributeValue(std::vector<std::string>{"secret-list"}), std::string("x")},
       "Failed to bind type: 12 to position 0"},
  };
  for (const Case& c : cases) {
    test::LogCapture log;
    EXPECT_EQ(nullptr, connection.MakeStmt("INSERT INTO t (a, b) VALUES (?, ?)", c.params));
    EXPECT_EQ(SQLITE_ERROR, connection.StepSql("INSERT INTO t (a, b) VALUES (?, ?)", c.params));
    EXPECT_TRUE(log.contains(c.line)) << c.line;
    // The sensitive values all contain the word secret, so finding it in a line means that a bound
    // value was logged.
    for (const std::string& line : log.lines()) {
      EXPECT_EQ(std::string::npos, line.find("secret")) << line;
    }
  }
  // An insert whose values could not all be bound must not run with the rest, so the table stays
  // empty.
  EXPECT_EQ(0, count());
}

TEST_F(ConnectionTest, SingleBindFailuresNamePositionAndType) {
  const auto statement = connection.MakeStmt("INSERT INTO t (a, b) VALUES (?, ?)");
  ASSERT_NE(nullptr, statement);
  test::LogCapture log;
  // The statement has two parameters, so 7 to 10 are all out of range; a different position for
  // each kind of bind tells the log lines apart.
  statement->Bind(7, 987654321);
  statement->Bind(8, 987654321987LL);
  statement->Bind(9, std::string("secret-token"));
  statement->BindNull(10);
  for (const char* line :
       {"Failed to bind int to position 7, ", "Failed to bind sqlite3_int64 to position 8, ",
        "Failed to bind string to position 9, ", "Failed to bind NULL to position 10, "}) {
    EXPECT_TRUE(log.contains(line)) << line;
  }
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("secret")) << line;
    // 987654321 is also the beginning of 987654321987, so one search covers both numbers.
    EXPECT_EQ(std::string::npos, line.find("987654321")) << line;
  }
}

TEST_F(ConnectionTest, StepCodesOfWritesWithoutLogLines) {
  test::LogCapture log;
  // The line of the fixture's open may still be on its way to the receivers.
  const std::vector<std::string> before = log.lines();
  EXPECT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a, b) VALUES (?, ?)", {1, "x"}));
  // Column a already holds 1. The refusal reaches the caller as a step code and, as the comparison
  // below checks, adds no log line.
  EXPECT_EQ(SQLITE_CONSTRAINT,
            connection.StepSql("INSERT INTO t (a, b) VALUES (?, ?)", {1, "y"}));
  EXPECT_EQ(before, log.lines());
  // A refused insert does not change SQLite's last row id, so it is still that of the first row.
  EXPECT_EQ(1, connection.GetLastInsertId());
  EXPECT_EQ(1, count());
}

TEST_F(ConnectionTest, ValuesKeepTheirTypeAndExactBytes) {
  // The explicit length keeps all three bytes; built from the literal alone, the string would end
  // before the zero byte.
  const std::string withZero("a\0b", 3);
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through one would return
  // 9007199254740992.
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a, b) VALUES (?, ?)",
                                            {9007199254740993LL, withZero}));
  const auto statement = connection.MakeStmt("SELECT a, b, typeof(a) FROM t");
  ASSERT_EQ(SQLITE_ROW, statement->Step());
  EXPECT_EQ(9007199254740993LL, statement->GetColumn("a").GetInt64());
  EXPECT_EQ(withZero, statement->GetColumn("b").GetString());
  EXPECT_STREQ("integer", statement->GetColumn(2));
  EXPECT_EQ(SQLITE_DONE, statement->Step());
}

TEST_F(ConnectionTest, MissingColumnsAndNullsReadEmpty) {
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a, b) VALUES (1, NULL)"));
  const auto statement = connection.MakeStmt("SELECT * FROM t");
  ASSERT_EQ(SQLITE_ROW, statement->Step());
  // The table has two columns, so index 2 is just past the end and -1 before the start, while b
  // exists but holds NULL. All four must read alike.
  for (const Column& column :
       {statement->GetColumn("missing"), statement->GetColumn("b"), statement->GetColumn(2),
        statement->GetColumn(-1)}) {
    EXPECT_EQ(nullptr, column.GetText());
    EXPECT_EQ(0, column.GetInt());
    EXPECT_EQ(0, column.GetInt64());
    EXPECT_TRUE(column.IsNull());
    const std::string text = column;
    EXPECT_EQ("", text);
  }
  EXPECT_FALSE(statement->GetColumn("a").IsNull());
  EXPECT_EQ(1, static_cast<int>(statement->GetColumn("a")));
}

TEST_F(ConnectionTest, SharedColumnNameOfAJoinReadsTheFirst) {
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("CREATE TABLE u (a INTEGER, b TEXT)"));
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t VALUES (1, 'from t')"));
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO u VALUES (1, 'from u')"));
  const auto statement = connection.MakeStmt("SELECT * FROM t JOIN u ON t.a = u.a");
  ASSERT_EQ(SQLITE_ROW, statement->Step());
  // The joined row is t.a, t.b, u.a, u.b. The name b finds index 1, so the other b can be read
  // only by its index, 3.
  EXPECT_EQ("from t", statement->GetColumn("b").GetString());
  EXPECT_EQ("from u", statement->GetColumn(3).GetString());
}

TEST_F(ConnectionTest, ResetRunsAgainWithTheBindingsKept) {
  const auto insert = connection.MakeStmt("INSERT INTO t (a, b) VALUES (?, ?)");
  // Bound once, before the loop: Reset keeps bindings, so all three rows get this text though only
  // a is bound again.
  insert->Bind(2, std::string("same"));
  for (int a = 1; a <= 3; ++a) {
    insert->Bind(1, a);
    EXPECT_EQ(SQLITE_DONE, insert->Step());
    // SQLite refuses to bind to a statement that has been stepped until it is reset, so the next
    // pass depends on this.
    insert->Reset();
  }
  // A second connection sees only committed rows, which shows that the inserts reached the file.
  test::RawSqlite raw(dir.file("test.db"));
  EXPECT_EQ(3, raw.queryInt("SELECT count(*) FROM t WHERE b = 'same'"));
}

TEST_F(ConnectionTest, ExecuteSqlHandsOverThisConnection) {
  Connection* seen = nullptr;
  connection.ExecuteSql([&](Connection& given) { seen = &given; });
  // Comparing addresses rules out a copy, and checking right after the call requires that the
  // function has already run.
  EXPECT_EQ(&connection, seen);
}

TEST_F(ConnectionTest, TransactionCommitsOrRollsBack) {
  {
    QVTransaction transaction(connection);
    ASSERT_TRUE(transaction.isActive());
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a) VALUES (1)"));
    EXPECT_TRUE(transaction.commit());
  }
  {
    QVTransaction transaction(connection);
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a) VALUES (2)"));
    // Left without commit: an early return.
  }
  EXPECT_FALSE(connection.inTransaction());
  // Row 1 was committed; row 2 was undone when its transaction left scope, so one row remains.
  EXPECT_EQ(1, count());
}

TEST_F(ConnectionTest, NestedTransactionUndoesOnlyItsOwnStatements) {
  QVTransaction outer(connection);
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a) VALUES (1)"));
  {
    QVTransaction inner(connection);
    ASSERT_TRUE(inner.isActive());
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a) VALUES (2)"));
  }
  {
    QVTransaction inner(connection);
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a) VALUES (3)"));
    EXPECT_TRUE(inner.commit());
  }
  // Committing the inner transaction ends only its own level; row 3 still depends on the outer
  // commit.
  EXPECT_TRUE(connection.inTransaction());
  EXPECT_TRUE(outer.commit());
  test::RawSqlite raw(dir.file("test.db"));
  // Row 2 went with the inner transaction that was never committed, without taking row 1 along.
  EXPECT_EQ((std::vector<std::string>{"1", "3"}), raw.queryColumn("SELECT a FROM t ORDER BY a"));
}

TEST_F(ConnectionTest, FailingCommitIsReportedAndRolledBack) {
  // A deferred foreign key is checked only at commit, which then fails.
  ASSERT_EQ(SQLITE_DONE, connection.StepSql("PRAGMA foreign_keys = ON"));
  ASSERT_EQ(SQLITE_DONE,
            connection.StepSql("CREATE TABLE child (p INTEGER REFERENCES t(a) DEFERRABLE "
                               "INITIALLY DEFERRED)"));
  test::LogCapture log;
  {
    QVTransaction transaction(connection);
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO t (a) VALUES (1)"));
    // No row of t has 99 in column a, so the reference is still unmet when the commit comes.
    ASSERT_EQ(SQLITE_DONE, connection.StepSql("INSERT INTO child (p) VALUES (99)"));
    EXPECT_FALSE(transaction.commit());
  }
  // SQLite keeps the transaction open when a deferred key fails the commit, so it takes a rollback
  // to end it; the valid row 1 is lost with it.
  EXPECT_FALSE(connection.inTransaction());
  EXPECT_EQ(0, count());
  EXPECT_TRUE(log.contains("QVTransaction::commit failed"));
}

// What a write changes beside the file waits for the outermost commit and goes with any
// rollback of the transaction or savepoint it was given in.
TEST_F(ConnectionTest, WorkAfterTheCommitRunsOnlyOnceTheOutermostTransactionCommits) {
  // RAISE(ROLLBACK) makes SQLite end the whole transaction itself, without a call from
  // QVTransaction. Only a row with a = 0 sets it off, so the other cases are unaffected.
  ASSERT_EQ(SQLITE_DONE,
            connection.StepSql("CREATE TRIGGER end_transaction BEFORE INSERT ON t WHEN NEW.a = 0 "
                               "BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END"));
  std::vector<std::string> ran;
  const auto after = [&](const std::string& name) {
    // The name is captured by value because the work may run long after this call has returned;
    // ran outlives every case.
    connection.afterCommit([&ran, name] { ran.push_back(name); });
  };
  const struct {
    const char* name;
    std::function<void()> steps;
    std::vector<std::string> ran;
  } cases[] = {
      {"outside a transaction", [&] { after("alone"); }, {"alone"}},
      {"committed",
       [&] {
         QVTransaction transaction(connection);
         after("outer");
         {
           QVTransaction inner(connection);
           after("inner");
           EXPECT_TRUE(inner.commit());
         }
         // The inner commit must not run even its own work, since the outer transaction could
         // still roll back. Both entries then run in the order they were given.
         EXPECT_TRUE(ran.empty());
         EXPECT_TRUE(transaction.commit());
       },
       {"outer", "inner"}},
      {"rolled back",
       [&] {
         QVTransaction transaction(connection);
         after("outer");
       },
       {}},
      {"a savepoint rolled back",
       [&] {
         QVTransaction transaction(connection);
         after("outer");
         {
           QVTransaction inner(connection);
           after("inner");
         }
         // Only the entry given inside the abandoned savepoint is dropped; the one given before it
         // still runs.
         EXPECT_TRUE(transaction.commit());
       },
       {"outer"}},
      {"ended by the file",
       [&] {
         QVTransaction transaction(connection);
         after("outer");
         EXPECT_NE(SQLITE_DONE, connection.StepSql("INSERT INTO t (a) VALUES (0)"));
         // SQLite has already ended the transaction, so commit has nothing to make permanent and
         // must return false, and the waiting work is dropped.
         EXPECT_FALSE(transaction.commit());
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one list and one connection, so results of the previous case are cleared
    // first.
    ran.clear();
    c.steps();
    EXPECT_EQ(c.ran, ran);
    // An entry left waiting here would run at the commit of a later case.
    EXPECT_EQ(0u, connection.afterCommitCount());
  }
}

}  // namespace
}  // namespace quorvex
