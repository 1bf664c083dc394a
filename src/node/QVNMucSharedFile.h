// The script class "QVMucSharedFile": one file shared in a group, as the group manager, a
// group's file list and the group listener's upload event give it.
//
//   new QVMucSharedFile(fileId, fileName, fileOwner, create[, fileSize])
//
// Three strings and a number are needed, or the object stays empty; a size that is not a
// number is 0. Methods, in order: "fileId", "fileName", "fileOwner", "create", "fileSize";
// the two numbers read as unsigned 64-bit values turned into the nearest double.
//
// Ownership: a share of the core record, which never changes.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNMUCSHAREDFILE_H
#define QUORVEX_QVNMUCSHAREDFILE_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVMucSharedFile.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNMucSharedFile : public QVNObjectWrap<QVNMucSharedFile> {
 public:
  static constexpr const char* kClassName = "QVMucSharedFile";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setSharedFile to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNMucSharedFile(const Napi::CallbackInfo& info);

  void setSharedFile(std::shared_ptr<QVMucSharedFile> sharedFile) {
    mSharedFile = std::move(sharedFile);
  }

 private:
  template <auto Get>
  Napi::Value get(const Napi::CallbackInfo& info);

  std::shared_ptr<QVMucSharedFile> mSharedFile;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNMUCSHAREDFILE_H
