/*
 * Copies SQLite's default VFS, gives the copy an open function that counts and refuses temporary
 * files, and keeps it as the default until the destructor restores the wrapped one.
 */
#include "TempFileRefusal.h"

#include <sqlite3.h>

namespace quorvex {
namespace test {

namespace {

sqlite3_vfs* gWrapped = nullptr;
sqlite3_vfs gRefusing;
std::atomic<int> gRefused{0};

constexpr int kTemporaryKinds = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                                SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

int refusingOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  // A file without a name is one SQLite deletes on close: a temporary one too.
  if (name == nullptr || (flags & kTemporaryKinds) != 0) {
    ++gRefused;
    return SQLITE_CANTOPEN;
  }
  return gWrapped->xOpen(gWrapped, name, file, flags, outFlags);
}

}  // namespace

TempFileRefusal::TempFileRefusal() {
  gWrapped = sqlite3_vfs_find(nullptr);
  // The copy keeps the wrapped file object size, so the files gWrapped opens fit the memory SQLite
  // allots for them.
  gRefusing = *gWrapped;
  gRefusing.zName = "quorvex-test-refusing-temp-files";
  gRefusing.xOpen = refusingOpen;
  gRefused = 0;
  sqlite3_vfs_register(&gRefusing, 1);
}

TempFileRefusal::~TempFileRefusal() {
  sqlite3_vfs_unregister(&gRefusing);
  // Registering a VFS that is already registered only makes it the default again.
  sqlite3_vfs_register(gWrapped, 1);
}

int TempFileRefusal::refused() const { return gRefused; }

}  // namespace test
}  // namespace quorvex
