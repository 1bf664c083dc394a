/*
 * Lets script build, read and change a core setting through one shared pointer. The script methods
 * are instances of two templates, set and get, each bound at compile time to a QVMucSetting
 * member. The pointer stays null until the constructor succeeds or setSetting supplies one.
 */
#include "QVNMucSetting.h"

#include <cstdint>
#include <string>

#include "QVNValue.h"

namespace quorvex {

Napi::Object QVNMucSetting::Init(Napi::Env env, Napi::Object exports) {
  using S = QVMucSetting;
  using W = QVNMucSetting;
  return defineClass(env, exports,
                     {InstanceMethod<&W::set<&S::setStyle>>("setStyle"),
                      InstanceMethod<&W::get<&S::style, uint32_t>>("style"),
                      InstanceMethod<&W::set<&S::setMaxUserCount>>("setMaxUserCount"),
                      InstanceMethod<&W::get<&S::maxUserCount>>("maxUserCount"),
                      InstanceMethod<&W::set<&S::setInviteNeedConfirm>>("setInviteNeedConfirm"),
                      InstanceMethod<&W::get<&S::inviteNeedConfirm>>("inviteNeedConfirm"),
                      InstanceMethod<&W::set<&S::setExtension>>("setExtension"),
                      InstanceMethod<&W::get<&S::extension>>("extension")});
}

Napi::Object QVNMucSetting::NewInstance(Napi::Env env) { return newInstance(env); }

QVNMucSetting::QVNMucSetting(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNMucSetting>(info) {
  QVMucSetting::QVMucStyle style{};
  int32_t maxUserCount = 0;
  bool inviteNeedConfirm = false;
  // Stops at the first argument that is missing or does not convert: with two arguments the length
  // test already returns, leaving mSetting null.
  if (info.Length() < 3 || !QVNValue::fromScript(info[0], &style) ||
      !QVNValue::fromScript(info[1], &maxUserCount) ||
      !QVNValue::fromScript(info[2], &inviteNeedConfirm)) {
    return;
  }
  std::string extension;
  if (info.Length() >= 4) {
    // Not type-tested: another value fails the new expression with the host's TypeError.
    extension = info[3].As<Napi::String>().Utf8Value();
    // A failed conversion shows only as a pending script error, so this test keeps a setting from
    // being made with an unusable extension.
    if (info.Env().IsExceptionPending()) return;
  }
  mSetting = std::make_shared<QVMucSetting>(style, maxUserCount, inviteNeedConfirm, extension);
}

template <auto Set>
void QVNMucSetting::set(const Napi::CallbackInfo& info) {
  QVNValue::write<Set>(mSetting, info[0]);
}

// Only "style" names As, as uint32_t; the other getters take the default void.
template <auto Get, class As>
Napi::Value QVNMucSetting::get(const Napi::CallbackInfo& info) {
  return QVNValue::read<Get, As>(info.Env(), mSetting);
}

}  // namespace quorvex
