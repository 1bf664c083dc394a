/*
 * Defines the script face of a video body, binding each script method to an accessor of the native
 * body at compile time and giving every constructed object a body to work on.
 */
#include "QVNVideoMessageBody.h"

#include "QVNVideoSize.h"

namespace quorvex {

Napi::Object QVNVideoMessageBody::Init(Napi::Env env, Napi::Object exports) {
  using B = QVVideoMessageBody;
  // The size goes through QVNVideoSize because QVNValue converts only single plain values, not a
  // width and height pair.
  return defineClass(
      env, exports,
      fileBodyMembers(
          {thumbnailPathMembers(),
           {setter<&B::setThumbnailDownloadStatus>("setThumbnailDownloadStatus"),
            getter<&B::thumbnailDownloadStatus>("thumbnailDownloadStatus"),
            sizeSetter<QVNVideoSize, &B::setSize>("setSize"),
            sizeGetter<QVNVideoSize, &B::size>("size"), setter<&B::setDuration>("setDuration"),
            getter<&B::duration>("duration")}}));
}

Napi::Object QVNVideoMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNVideoMessageBody::QVNVideoMessageBody(const Napi::CallbackInfo& info)
    : QVNFileBodyWrap<QVNVideoMessageBody, QVVideoMessageBody>(info) {
  hold(bodyFromPaths(info));
}

}  // namespace quorvex
