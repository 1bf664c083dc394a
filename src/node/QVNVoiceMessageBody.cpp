/*
 * Defines the script face of a voice body: the shared file members plus a duration.
 */
#include "QVNVoiceMessageBody.h"

#include <cstdint>
#include <string>

namespace quorvex {

Napi::Object QVNVoiceMessageBody::Init(Napi::Env env, Napi::Object exports) {
  using B = QVVoiceMessageBody;
  return defineClass(env, exports,
                     fileBodyMembers({{setter<&B::setDuration>("setDuration"),
                                       getter<&B::duration>("duration")}}));
}

Napi::Object QVNVoiceMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNVoiceMessageBody::QVNVoiceMessageBody(const Napi::CallbackInfo& info)
    : QVNFileBodyWrap<QVNVoiceMessageBody, QVVoiceMessageBody>(info) {
  std::string localPath;
  int32_t duration = 0;
  // fromScript leaves its target alone when the kind is wrong, and an absent argument reads as
  // undefined, so the defaults above survive: ("a", "5") gives duration 0, ("a", 2.9) gives 2.
  QVNValue::fromScript(info[0], &localPath);
  QVNValue::fromScript(info[1], &duration);
  hold(std::make_shared<QVVoiceMessageBody>(localPath, duration));
}

}  // namespace quorvex
