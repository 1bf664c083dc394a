// The script class "QVTextMessageBody": a body of plain text.
//
//   new QVTextMessageBody("hi")   // anything but a string first: an empty object
//
// Methods "type" (0) and "text"; the text cannot be changed from script.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNTEXTMESSAGEBODY_H
#define QUORVEX_QVNTEXTMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVNBodyWrap.h"
#include "QVTextMessageBody.h"

namespace quorvex {

class QVNTextMessageBody : public QVNBodyWrap<QVNTextMessageBody, QVTextMessageBody> {
 public:
  static constexpr const char* kClassName = "QVTextMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setTextMessageBody to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNTextMessageBody(const Napi::CallbackInfo& info);

  void setTextMessageBody(std::shared_ptr<QVTextMessageBody> body) { hold(std::move(body)); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNTEXTMESSAGEBODY_H
