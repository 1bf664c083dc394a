// The script class "QVVideoMessageBody": a video clip with its size, duration in seconds and
// a thumbnail picture.
//
//   new QVVideoMessageBody([localPath[, thumbnailPath]])   // a non-string path is ""
//
// Always holds a body (one of empty paths when none are given). Methods: the thirteen of
// QVNFileBodyWrap, then "setThumbnailLocalPath", "thumbnailLocalPath",
// "setThumbnailRemotePath", "thumbnailRemotePath", "setThumbnailSecretKey",
// "thumbnailSecretKey", "setThumbnailDownloadStatus", "thumbnailDownloadStatus", "setSize",
// "size", "setDuration", "duration". The size is a "QVVideoSize" object, copied in and out.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNVIDEOMESSAGEBODY_H
#define QUORVEX_QVNVIDEOMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVNFileBodyWrap.h"
#include "QVVideoMessageBody.h"

namespace quorvex {

class QVNVideoMessageBody : public QVNFileBodyWrap<QVNVideoMessageBody, QVVideoMessageBody> {
 public:
  static constexpr const char* kClassName = "QVVideoMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An object over a placeholder body of empty paths, for setVideoMessageBody to replace.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNVideoMessageBody(const Napi::CallbackInfo& info);

  void setVideoMessageBody(std::shared_ptr<QVVideoMessageBody> body) { hold(std::move(body)); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNVIDEOMESSAGEBODY_H
