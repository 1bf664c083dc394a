// The script class "QVImageSize": the width and height of an image or of its thumbnail
// (QVNSizeWrap says how it behaves).
#ifndef QUORVEX_QVNIMAGESIZE_H
#define QUORVEX_QVNIMAGESIZE_H

#include <napi.h>

#include "QVImageMessageBody.h"
#include "QVNSizeWrap.h"

namespace quorvex {

class QVNImageSize : public QVNSizeWrap<QVNImageSize, QVImageMessageBody::Size> {
 public:
  static constexpr const char* kClassName = "QVImageSize";

  // Width from argument 0 and height from argument 1, each when it is a number.
  explicit QVNImageSize(const Napi::CallbackInfo& info) : QVNSizeWrap(info) {}

  void setImageSize(const QVImageMessageBody::Size& size) { assign(size); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNIMAGESIZE_H
