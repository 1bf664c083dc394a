/*
 * Lets script build a text body from a string and read its type and text back.
 */
#include "QVNTextMessageBody.h"

#include <string>

namespace quorvex {

Napi::Object QVNTextMessageBody::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(env, exports, {typeGetter(), getter<&QVTextMessageBody::text>("text")});
}

Napi::Object QVNTextMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNTextMessageBody::QVNTextMessageBody(const Napi::CallbackInfo& info)
    : QVNBodyWrap<QVNTextMessageBody, QVTextMessageBody>(info) {
  std::string text;
  // An empty string still makes a body, while a number or a missing argument skips hold.
  if (info.Length() >= 1 && QVNValue::fromScript(info[0], &text)) {
    hold(std::make_shared<QVTextMessageBody>(text));
  }
}

}  // namespace quorvex
