/*
 * Runs SQL on a database file through one SQLite connection held for the object's life. The query
 * methods go through rows(), which copies a whole result into strings and finalises its statement
 * before returning, so no read stays open between calls. Failures to open, prepare or run are
 * reported as failures of the current test, except in tryExec(), which hands back the code.
 */
#include "RawSqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quorvex {
namespace test {

namespace {

const char* const kNull = "<NULL>";

std::vector<std::vector<std::string>> rows(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> result;
  sqlite3_stmt* statement = nullptr;
  // Only the first statement of the text is compiled; later ones are ignored. Use exec() for
  // several.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot prepare " << sql << ": " << sqlite3_errmsg(db);
    return result;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      // SQLite's text pointer is valid only until the next step, so it is copied into the row
      // here. A null pointer becomes the marker, which keeps NULL apart from an empty string.
      row.push_back(text ? reinterpret_cast<const char*>(text) : kNull);
    }
    result.push_back(row);
  }
  sqlite3_finalize(statement);
  return result;
}

}  // namespace

RawSqlite::RawSqlite(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
  }
  // The store under test may be writing from one of its own threads meanwhile.
  sqlite3_busy_timeout(mDb, 20000);
}

// sqlite3_close() refuses while statements are open, so one prepared through handle() must be
// finalised first.
RawSqlite::~RawSqlite() { sqlite3_close(mDb); }

void RawSqlite::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << "cannot run " << sql << ": " << (error ? error : "");
  }
  // SQLite allocates the message, so it is freed here; freeing null after a success does nothing.
  sqlite3_free(error);
}

int RawSqlite::tryExec(const std::string& sql) {
  return sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, nullptr);
}

long long RawSqlite::queryInt(const std::string& sql) {
  const auto result = rows(mDb, sql);
  // A value that is read must start with a number: std::stoll throws on other text, the NULL
  // marker included.
  return result.empty() || result[0].empty() ? 0 : std::stoll(result[0][0]);
}

std::string RawSqlite::queryText(const std::string& sql) {
  const auto result = rows(mDb, sql);
  return result.empty() || result[0].empty() ? std::string() : result[0][0];
}

std::vector<std::string> RawSqlite::queryRow(const std::string& sql) {
  const auto result = rows(mDb, sql);
  return result.empty() ? std::vector<std::string>() : result[0];
}

std::vector<std::string> RawSqlite::queryColumn(const std::string& sql) {
  std::vector<std::string> values;
  for (const auto& row : rows(mDb, sql)) values.push_back(row.empty() ? "" : row[0]);
  return values;
}

std::vector<std::pair<std::string, std::string>> RawSqlite::columns(const std::string& table) {
  std::vector<std::pair<std::string, std::string>> result;
  for (const auto& row : rows(mDb, "SELECT name, type FROM pragma_table_info('" + table + "')")) {
    // The SELECT names two columns, so both indexes exist in every row. An unknown table gives no
    // rows and an empty result.
    result.emplace_back(row[0], row[1]);
  }
  return result;
}

std::vector<std::string> RawSqlite::plan(const std::string& sql) {
  std::vector<std::string> details;
  // Columns: id, parent, notused, detail.
  for (const auto& row : rows(mDb, "EXPLAIN QUERY PLAN " + sql)) {
    if (row.size() > 3) details.push_back(row[3]);
  }
  return details;
}

std::vector<std::pair<std::string, std::string>> RawSqlite::objects() {
  std::vector<std::pair<std::string, std::string>> result;
  // The name filter drops SQLite's internal objects, such as sqlite_sequence and the automatic
  // indexes.
  for (const auto& row : rows(mDb,
                              "SELECT type, name FROM sqlite_master WHERE name NOT LIKE "
                              "'sqlite_%' ORDER BY name")) {
    result.emplace_back(row[0], row[1]);
  }
  return result;
}

}  // namespace test
}  // namespace quorvex
