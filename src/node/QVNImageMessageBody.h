// The script class "QVImageMessageBody": a picture with its size and a thumbnail.
//
//   new QVImageMessageBody([localPath[, thumbnailPath]])   // a non-string path is ""
//
// Always holds a body (one of empty paths when none are given). Methods: the thirteen of
// QVNFileBodyWrap, then "setThumbnailDisplayName", "thumbnailDisplayName",
// "setThumbnailLocalPath", "thumbnailLocalPath", "setThumbnailRemotePath",
// "thumbnailRemotePath", "setThumbnailSecretKey", "thumbnailSecretKey", "setThumbnailSize",
// "thumbnailSize", "setThumbnailFileLength", "thumbnailFileLength",
// "setThumbnailDownloadStatus", "thumbnailDownloadStatus", "setSize", "size". The sizes are
// "QVImageSize" objects, copied in and out.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNIMAGEMESSAGEBODY_H
#define QUORVEX_QVNIMAGEMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVImageMessageBody.h"
#include "QVNFileBodyWrap.h"

namespace quorvex {

class QVNImageMessageBody : public QVNFileBodyWrap<QVNImageMessageBody, QVImageMessageBody> {
 public:
  static constexpr const char* kClassName = "QVImageMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An object over a placeholder body of empty paths, for setImageMessageBody to replace.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNImageMessageBody(const Napi::CallbackInfo& info);

  void setImageMessageBody(std::shared_ptr<QVImageMessageBody> body) { hold(std::move(body)); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNIMAGEMESSAGEBODY_H
