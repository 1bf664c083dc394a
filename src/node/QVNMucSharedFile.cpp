/*
 * Shows a core shared-file record to script through getters alone, all made from one template over
 * mSharedFile. The pointer is filled either by the constructor, from script arguments, or by
 * setSharedFile, from native code. The constructor makes the record last, so a failed argument
 * leaves no half-filled one.
 */
#include "QVNMucSharedFile.h"

#include <cstdint>
#include <string>

#include "QVNValue.h"

namespace quorvex {

Napi::Object QVNMucSharedFile::Init(Napi::Env env, Napi::Object exports) {
  using F = QVMucSharedFile;
  using W = QVNMucSharedFile;
  return defineClass(env, exports,
                     {InstanceMethod<&W::get<&F::fileId>>("fileId"),
                      InstanceMethod<&W::get<&F::fileName>>("fileName"),
                      InstanceMethod<&W::get<&F::fileOwner>>("fileOwner"),
                      InstanceMethod<&W::get<&F::create>>("create"),
                      InstanceMethod<&W::get<&F::fileSize>>("fileSize")});
}

Napi::Object QVNMucSharedFile::NewInstance(Napi::Env env) { return newInstance(env); }

// The times and sizes cross as signed 64-bit values, kept bit for bit by the unsigned record.
QVNMucSharedFile::QVNMucSharedFile(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNMucSharedFile>(info) {
  std::string fileId;
  std::string fileName;
  std::string fileOwner;
  long long create = 0;
  if (info.Length() < 4 || !QVNValue::fromScript(info[0], &fileId) ||
      !QVNValue::fromScript(info[1], &fileName) || !QVNValue::fromScript(info[2], &fileOwner) ||
      !QVNValue::fromScript(info[3], &create)) {
    return;
  }
  // The size is optional, so the conversion's result is not tested and a bad value does not leave
  // the object empty.
  long long fileSize = 0;
  if (info.Length() >= 5) QVNValue::fromScript(info[4], &fileSize);
  // A negative number wraps in the casts: a create of -1 is stored as 18446744073709551615.
  mSharedFile = std::make_shared<QVMucSharedFile>(
      fileId, fileName, fileOwner, static_cast<uint64_t>(create), static_cast<uint64_t>(fileSize));
}

template <auto Get>
Napi::Value QVNMucSharedFile::get(const Napi::CallbackInfo& info) {
  return QVNValue::read<Get>(info.Env(), mSharedFile);
}

}  // namespace quorvex
