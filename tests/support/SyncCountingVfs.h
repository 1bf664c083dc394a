// How often SQLite asks the disk to make what it wrote durable: a VFS over the default one
// that counts every xSync of every file it opens (database, rollback journal, write-ahead
// log), for the whole program. install() makes it the default, so every connection opened
// afterwards, the store's included, goes through it: tests see which writes reach the disk,
// benchmarks report the syncs per text or per page. Each such xSync is one fsync or
// fdatasync of the unix VFS (which may add one of the file's folder on the first sync after
// a journal was made).
//
//   SyncCountingVfs::install();
//   const long long before = SyncCountingVfs::syncs();
//   ... sends ...
//   state.counters["syncs_per_text"] = double(SyncCountingVfs::syncs() - before) / texts;
//
// Thread safety: the counter is atomic; install() once, before the first open (further calls
// do nothing). The wrapped files forward every call unchanged.
#ifndef QUORVEX_TESTS_SYNCCOUNTINGVFS_H
#define QUORVEX_TESTS_SYNCCOUNTINGVFS_H

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace quorvex {
namespace test {

class SyncCountingVfs {
 public:
  static void install() {
    static const bool installed = [] {
      sqlite3_initialize();
      sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
      if (real == nullptr) return false;
      static sqlite3_vfs counting;
      counting = *real;
      counting.zName = "qv-sync-counting";
      counting.pAppData = real;
      counting.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
      counting.xOpen = &open;
      return sqlite3_vfs_register(&counting, 1) == SQLITE_OK;
    }();
    (void)installed;
  }

  static long long syncs() { return counter().load(); }

 private:
  // The real file lies right behind this header, in the memory SQLite gives the VFS.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };

  static std::atomic<long long>& counter() {
    static std::atomic<long long> count{0};
    return count;
  }
  static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }
  static const sqlite3_io_methods* methods(sqlite3_file* file) { return real(file)->pMethods; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                  int* outFlags) {
    sqlite3_vfs* realVfs = static_cast<sqlite3_vfs*>(vfs->pAppData);
    File* wrapper = reinterpret_cast<File*>(file);
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    std::memset(wrapper->real, 0, static_cast<size_t>(realVfs->szOsFile));
    const int rc = realVfs->xOpen(realVfs, name, wrapper->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set: without a real file there is nothing
    // to forward to.
    wrapper->base.pMethods = wrapper->real->pMethods != nullptr ? &ioMethods() : nullptr;
    return rc;
  }

  static const sqlite3_io_methods& ioMethods() {
    static const sqlite3_io_methods forwarding = {
        3,
        [](sqlite3_file* f) { return methods(f)->xClose(real(f)); },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
          return methods(f)->xRead(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
          return methods(f)->xWrite(real(f), data, amount, offset);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return methods(f)->xTruncate(real(f), size); },
        [](sqlite3_file* f, int flags) {
          counter().fetch_add(1);
          return methods(f)->xSync(real(f), flags);
        },
        [](sqlite3_file* f, sqlite3_int64* size) { return methods(f)->xFileSize(real(f), size); },
        [](sqlite3_file* f, int lock) { return methods(f)->xLock(real(f), lock); },
        [](sqlite3_file* f, int lock) { return methods(f)->xUnlock(real(f), lock); },
        [](sqlite3_file* f, int* reserved) {
          return methods(f)->xCheckReservedLock(real(f), reserved);
        },
        [](sqlite3_file* f, int op, void* arg) {
          return methods(f)->xFileControl(real(f), op, arg);
        },
        [](sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return methods(f)->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** memory) {
          return methods(f)->xShmMap(real(f), page, size, extend, memory);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
          return methods(f)->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { methods(f)->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return methods(f)->xShmUnmap(real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** pages) {
          return methods(f)->xFetch(real(f), offset, amount, pages);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* pages) {
          return methods(f)->xUnfetch(real(f), offset, pages);
        },
    };
    return forwarding;
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SYNCCOUNTINGVFS_H
