// The script class "QVVideoSize": the width and height of a video (QVNSizeWrap says how it
// behaves).
#ifndef QUORVEX_QVNVIDEOSIZE_H
#define QUORVEX_QVNVIDEOSIZE_H

#include <napi.h>

#include "QVNSizeWrap.h"
#include "QVVideoMessageBody.h"

namespace quorvex {

class QVNVideoSize : public QVNSizeWrap<QVNVideoSize, QVVideoMessageBody::Size> {
 public:
  static constexpr const char* kClassName = "QVVideoSize";

  // Width from argument 0 and height from argument 1, each when it is a number.
  explicit QVNVideoSize(const Napi::CallbackInfo& info) : QVNSizeWrap(info) {}

  void setVideoSize(const QVVideoMessageBody::Size& size) { assign(size); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNVIDEOSIZE_H
