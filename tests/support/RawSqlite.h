// A second, independent way into a database file for the tests: the SQLite C API called
// directly, so that what the store wrote is checked without going through our own layer.
//
//   test::RawSqlite file(path);
//   EXPECT_EQ(6, file.queryInt("PRAGMA user_version;"));
//   file.exec("INSERT INTO contact VALUES ('bob')");
#ifndef QUORVEX_TESTS_RAWSQLITE_H
#define QUORVEX_TESTS_RAWSQLITE_H

#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace quorvex {
namespace test {

class RawSqlite {
 public:
  explicit RawSqlite(const std::string& path);
  ~RawSqlite();
  RawSqlite(const RawSqlite&) = delete;
  RawSqlite& operator=(const RawSqlite&) = delete;

  // Runs every statement of the text; fails the current test when one fails.
  void exec(const std::string& sql);
  // SQLite's code of running the text, without failing the test.
  int tryExec(const std::string& sql);
  // The first column of the first row (0 or "" without a row; "<NULL>" for a NULL text).
  long long queryInt(const std::string& sql);
  std::string queryText(const std::string& sql);
  // Every column of the first row, as text ("<NULL>" for NULL); empty without a row.
  std::vector<std::string> queryRow(const std::string& sql);
  // The first column of every row, as text ("<NULL>" for NULL).
  std::vector<std::string> queryColumn(const std::string& sql);
  // (name, declared type) of every column of a table, in table order.
  std::vector<std::pair<std::string, std::string>> columns(const std::string& table);
  // The detail lines of EXPLAIN QUERY PLAN of the statement, its parameters unbound.
  std::vector<std::string> plan(const std::string& sql);
  // (type, name) of every schema object that is not SQLite's own, sorted by name.
  std::vector<std::pair<std::string, std::string>> objects();

  sqlite3* handle() const { return mDb; }

 private:
  sqlite3* mDb = nullptr;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_RAWSQLITE_H
