/*
 * Builds the script class for image message bodies. Init joins the file-body members with the
 * thumbnail and size accessors, each bound at compile time to a method of the native body. Sizes
 * cross to script through QVNImageSize objects, and the constructor supplies the body that the
 * accessors work on.
 */
#include "QVNImageMessageBody.h"

#include "QVNImageSize.h"

namespace quorvex {

Napi::Object QVNImageMessageBody::Init(Napi::Env env, Napi::Object exports) {
  using B = QVImageMessageBody;
  return defineClass(
      env, exports,
      fileBodyMembers({{setter<&B::setThumbnailDisplayName>("setThumbnailDisplayName"),
                        getter<&B::thumbnailDisplayName>("thumbnailDisplayName")},
                       thumbnailPathMembers(),
                       {sizeSetter<QVNImageSize, &B::setThumbnailSize>("setThumbnailSize"),
                        sizeGetter<QVNImageSize, &B::thumbnailSize>("thumbnailSize"),
                        setter<&B::setThumbnailFileLength>("setThumbnailFileLength"),
                        getter<&B::thumbnailFileLength>("thumbnailFileLength"),
                        setter<&B::setThumbnailDownloadStatus>("setThumbnailDownloadStatus"),
                        getter<&B::thumbnailDownloadStatus>("thumbnailDownloadStatus"),
                        sizeSetter<QVNImageSize, &B::setSize>("setSize"),
                        sizeGetter<QVNImageSize, &B::size>("size")}}));
}

Napi::Object QVNImageMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

// A number first and a string second give an empty local path and that thumbnail path.
QVNImageMessageBody::QVNImageMessageBody(const Napi::CallbackInfo& info)
    : QVNFileBodyWrap<QVNImageMessageBody, QVImageMessageBody>(info) {
  // Done on each construction, so the accessors have a body to reach before setImageMessageBody
  // puts another in its place.
  hold(bodyFromPaths(info));
}

}  // namespace quorvex
