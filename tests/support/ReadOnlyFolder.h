// Makes a folder take no new entries for the object's life, also for the superuser: by its
// permissions for an ordinary user, by the file system's immutable flag for root (which
// permissions do not bind). isReadOnly() is false when neither could be set; a test then
// skips. The folder's earlier state comes back when the object goes.
//
//   ReadOnlyFolder locked(folder);
//   if (!locked.isReadOnly()) GTEST_SKIP() << "the folder cannot be made read-only here";
#ifndef QUORVEX_TESTS_READONLYFOLDER_H
#define QUORVEX_TESTS_READONLYFOLDER_H

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace quorvex {
namespace test {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& folder) : mFolder(folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    mMode = info.st_mode & 07777;
    if (geteuid() != 0) {
      mByMode = chmod(folder.c_str(), mMode & ~0222) == 0;
      return;
    }
    int flags = 0;
    if (!withFlags(FS_IOC_GETFLAGS, flags)) return;
    mFlags = flags;
    flags |= FS_IMMUTABLE_FL;
    mByFlag = withFlags(FS_IOC_SETFLAGS, flags);
  }

  ~ReadOnlyFolder() {
    if (mByMode) chmod(mFolder.c_str(), mMode);
    if (mByFlag) {
      int flags = mFlags;
      withFlags(FS_IOC_SETFLAGS, flags);
    }
  }

  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool isReadOnly() const { return mByMode || mByFlag; }

 private:
  bool withFlags(unsigned long request, int& flags) const {
    const int descriptor = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool done = ioctl(descriptor, request, &flags) == 0;
    close(descriptor);
    return done;
  }

  std::string mFolder;
  mode_t mMode = 0;
  int mFlags = 0;
  bool mByMode = false;
  bool mByFlag = false;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_READONLYFOLDER_H
