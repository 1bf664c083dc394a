// The base of the four attachment body wrappers ("QVFileMessageBody", "QVImageMessageBody",
// "QVVoiceMessageBody", "QVVideoMessageBody"), whose core bodies all derive from
// QVFileMessageBody. It gives each class the thirteen methods they share, in their order,
// and the size methods of the image and video bodies:
//
//   "type", "setDisplayName", "displayName", "setLocalPath", "localPath", "setRemotePath",
//   "remotePath", "setSecretKey", "secretKey", "setFileLength", "fileLength",
//   "setDownloadStatus", "downloadStatus"
//
// Lengths cross as 64-bit integers (exact up to 2**53), statuses as 32-bit integers.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNFILEBODYWRAP_H
#define QUORVEX_QVNFILEBODYWRAP_H

#include <napi.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "QVFileMessageBody.h"
#include "QVNBodyWrap.h"

namespace quorvex {

template <class T, class Body>
class QVNFileBodyWrap : public QVNBodyWrap<T, Body> {
  using Base = QVNBodyWrap<T, Body>;

 public:
  using typename Base::Descriptor;
  using typename Base::Members;

 protected:
  explicit QVNFileBodyWrap(const Napi::CallbackInfo& info) : Base(info) {}

  // The thirteen shared methods followed by the class's own, in the order given.
  static Members fileBodyMembers(std::initializer_list<Members> own) {
    using F = QVFileMessageBody;
    Members members = {Base::typeGetter(),
                       Base::template setter<&F::setDisplayName>("setDisplayName"),
                       Base::template getter<&F::displayName>("displayName"),
                       Base::template setter<&F::setLocalPath>("setLocalPath"),
                       Base::template getter<&F::localPath>("localPath"),
                       Base::template setter<&F::setRemotePath>("setRemotePath"),
                       Base::template getter<&F::remotePath>("remotePath"),
                       Base::template setter<&F::setSecretKey>("setSecretKey"),
                       Base::template getter<&F::secretKey>("secretKey"),
                       Base::template setter<&F::setFileLength>("setFileLength"),
                       Base::template getter<&F::fileLength>("fileLength"),
                       Base::template setter<&F::setDownloadStatus>("setDownloadStatus"),
                       Base::template getter<&F::downloadStatus>("downloadStatus")};
    for (const Members& part : own) members.insert(members.end(), part.begin(), part.end());
    return members;
  }

  // The thumbnail's local path, remote path and access key, setter before getter: the six
  // methods the image and video bodies share.
  static Members thumbnailPathMembers() {
    return {Base::template setter<&Body::setThumbnailLocalPath>("setThumbnailLocalPath"),
            Base::template getter<&Body::thumbnailLocalPath>("thumbnailLocalPath"),
            Base::template setter<&Body::setThumbnailRemotePath>("setThumbnailRemotePath"),
            Base::template getter<&Body::thumbnailRemotePath>("thumbnailRemotePath"),
            Base::template setter<&Body::setThumbnailSecretKey>("setThumbnailSecretKey"),
            Base::template getter<&Body::thumbnailSecretKey>("thumbnailSecretKey")};
  }

  // The body of the image and video constructors: (localPath, thumbnailPath), each taken on
  // its own when it is a string, else the empty string.
  static std::shared_ptr<Body> bodyFromPaths(const Napi::CallbackInfo& info) {
    std::string localPath;
    std::string thumbnailPath;
    QVNValue::fromScript(info[0], &localPath);
    QVNValue::fromScript(info[1], &thumbnailPath);
    return std::make_shared<Body>(localPath, thumbnailPath);
  }

  // "setSize" and the like: argument 0 must be an object of SizeWrap's class (a TypeError
  // for another object, nothing for a value that is not an object); the body takes a copy
  // of its width and height.
  template <class SizeWrap, void (Body::*Set)(const typename SizeWrap::CoreSize&)>
  static Descriptor sizeSetter(const char* name) {
    return Base::method(name, &QVNFileBodyWrap::template setSize<SizeWrap, Set>);
  }
  // "size" and the like: a new size object with the body's width and height.
  template <class SizeWrap, typename SizeWrap::CoreSize (Body::*Get)() const>
  static Descriptor sizeGetter(const char* name) {
    return Base::method(name, &QVNFileBodyWrap::template size<SizeWrap, Get>);
  }

 private:
  template <class SizeWrap, void (Body::*Set)(const typename SizeWrap::CoreSize&)>
  void setSize(const Napi::CallbackInfo& info) {
    const std::shared_ptr<Body> held = this->body();
    if (!held || info.Length() < 1 || !info[0].IsObject()) return;
    const SizeWrap* size = SizeWrap::Unwrap(info[0]);
    if (size) ((*held).*Set)(size->size());
  }

  template <class SizeWrap, typename SizeWrap::CoreSize (Body::*Get)() const>
  Napi::Value size(const Napi::CallbackInfo& info) {
    const std::shared_ptr<Body> held = this->body();
    if (!held) return info.Env().Undefined();
    Napi::Object object = SizeWrap::NewInstance(info.Env());
    if (object.IsEmpty()) return Napi::Value();
    SizeWrap::Unwrap(object)->assign(((*held).*Get)());
    return object;
  }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNFILEBODYWRAP_H
