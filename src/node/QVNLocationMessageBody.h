// The script class "QVLocationMessageBody": a position and its address.
//
//   new QVLocationMessageBody(latitude, longitude[, address])
//
// Two numbers are needed, or the object stays empty; an address that is not a string is the
// empty string. Methods, in order: "type" (3), "setLatitude", "latitude", "setLongitude",
// "longitude", "setAddress", "address".
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNLOCATIONMESSAGEBODY_H
#define QUORVEX_QVNLOCATIONMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVLocationMessageBody.h"
#include "QVNBodyWrap.h"

namespace quorvex {

class QVNLocationMessageBody : public QVNBodyWrap<QVNLocationMessageBody, QVLocationMessageBody> {
 public:
  static constexpr const char* kClassName = "QVLocationMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setLocationMessageBody to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNLocationMessageBody(const Napi::CallbackInfo& info);

  void setLocationMessageBody(std::shared_ptr<QVLocationMessageBody> body) {
    hold(std::move(body));
  }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLOCATIONMESSAGEBODY_H
