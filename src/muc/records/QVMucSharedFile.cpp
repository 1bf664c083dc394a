/*
 * Stores a shared file's record at construction and orders such records by creation time.
 */
#include "QVMucSharedFile.h"

namespace quorvex {

QVMucSharedFile::QVMucSharedFile(const std::string& fileId, const std::string& fileName,
                                 const std::string& fileOwner, uint64_t create,
                                 uint64_t fileSize)
    : mFileId(fileId),
      mFileName(fileName),
      mFileOwner(fileOwner),
      mCreate(create),
      mFileSize(fileSize) {}

QVMucSharedFile::~QVMucSharedFile() = default;

bool sharedFileSort(std::shared_ptr<QVMucSharedFile> a, std::shared_ptr<QVMucSharedFile> b) {
  // Strictly greater, so equal times give false both ways, as std::sort requires.
  return a->create() > b->create();
}

}  // namespace quorvex
