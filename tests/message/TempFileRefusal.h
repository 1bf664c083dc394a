// While it lives, every SQLite connection opened through the default file system cannot
// open a temporary file: SQLite's own file system is wrapped in one whose open refuses the
// temporary kinds (SQLITE_CANTOPEN) and hands every other file on. For the paths a store
// takes when SQLite's temporary storage fails.
//
//   test::TempFileRefusal refusal;   // before the connection is opened
//   ... open, run what spills to a temporary file ...
//   EXPECT_GT(refusal.refused(), 0);
//
// Connections opened before it keep the file system they were opened with. The previous
// default comes back when the object goes. One at a time; not for tests that run threads of
// their own while it is made or goes.
#ifndef QUORVEX_TESTS_TEMPFILEREFUSAL_H
#define QUORVEX_TESTS_TEMPFILEREFUSAL_H

#include <atomic>

struct sqlite3_vfs;

namespace quorvex {
namespace test {

class TempFileRefusal {
 public:
  TempFileRefusal();
  ~TempFileRefusal();
  TempFileRefusal(const TempFileRefusal&) = delete;
  TempFileRefusal& operator=(const TempFileRefusal&) = delete;

  // How many temporary files were refused so far.
  int refused() const;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_TEMPFILEREFUSAL_H
