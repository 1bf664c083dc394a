/*
 * Registers the file attachment class with the shared methods alone and gives a new object its
 * core body when script passes a path string.
 */
#include "QVNFileMessageBody.h"

#include <string>

namespace quorvex {

Napi::Object QVNFileMessageBody::Init(Napi::Env env, Napi::Object exports) {
  // The empty list adds no methods of its own.
  return defineClass(env, exports, fileBodyMembers({}));
}

Napi::Object QVNFileMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNFileMessageBody::QVNFileMessageBody(const Napi::CallbackInfo& info)
    : QVNFileBodyWrap<QVNFileMessageBody, QVFileMessageBody>(info) {
  std::string localPath;
  if (info.Length() >= 1 && QVNValue::fromScript(info[0], &localPath)) {
    hold(std::make_shared<QVFileMessageBody>(localPath, QVMessageBody::FILE));
  }
}

}  // namespace quorvex
