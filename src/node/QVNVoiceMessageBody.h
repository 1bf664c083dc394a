// The script class "QVVoiceMessageBody": a recorded voice clip with its duration in seconds.
//
//   new QVVoiceMessageBody([localPath[, duration]])   // a non-string path is "", duration 0
//
// Always holds a body. Methods: the thirteen of QVNFileBodyWrap, then "setDuration" and
// "duration".
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNVOICEMESSAGEBODY_H
#define QUORVEX_QVNVOICEMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVNFileBodyWrap.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {

class QVNVoiceMessageBody : public QVNFileBodyWrap<QVNVoiceMessageBody, QVVoiceMessageBody> {
 public:
  static constexpr const char* kClassName = "QVVoiceMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An object over a placeholder body (empty path, duration 0), for setVoiceMessageBody to
  // replace.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNVoiceMessageBody(const Napi::CallbackInfo& info);

  void setVoiceMessageBody(std::shared_ptr<QVVoiceMessageBody> body) { hold(std::move(body)); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNVOICEMESSAGEBODY_H
