// One file shared in a group: its id, name, owner, creation time and size as the service
// reports them.
//
// Immutable after construction and shared by pointer (a group's state, its copies, listener
// events and script wrappers hold the same object), so any thread may read it without a lock.
#ifndef QUORVEX_QVMUCSHAREDFILE_H
#define QUORVEX_QVMUCSHAREDFILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "QVBaseObject.h"

namespace quorvex {

class QVMucSharedFile : public QVBaseObject {
 public:
  QVMucSharedFile(const std::string& fileId, const std::string& fileName,
                  const std::string& fileOwner, uint64_t create, uint64_t fileSize);
  ~QVMucSharedFile() override;

  std::string fileId() const { return mFileId; }
  std::string fileName() const { return mFileName; }
  std::string fileOwner() const { return mFileOwner; }
  // The creation time, in the service's own unit.
  uint64_t create() const { return mCreate; }
  // In bytes.
  uint64_t fileSize() const { return mFileSize; }

 private:
  const std::string mFileId;
  const std::string mFileName;
  const std::string mFileOwner;
  const uint64_t mCreate;
  const uint64_t mFileSize;
};

// The order of shared-file lists: true when `a` was created after `b`, so that a sort puts
// the newest file first. Both must be non-null.
bool sharedFileSort(std::shared_ptr<QVMucSharedFile> a, std::shared_ptr<QVMucSharedFile> b);

}  // namespace quorvex

#endif  // QUORVEX_QVMUCSHAREDFILE_H
