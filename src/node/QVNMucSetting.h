// The script class "QVMucSetting": the settings of a group or chat room, which script builds
// to create one and receives from a group's or room's setting query.
//
//   new QVMucSetting(style, maxUserCount, inviteNeedConfirm[, extension])
//
// Two numbers and a boolean are needed, or the object stays empty; a fourth argument must be
// a string (the host's TypeError otherwise). Methods, in order: "setStyle", "style",
// "setMaxUserCount", "maxUserCount", "setInviteNeedConfirm", "inviteNeedConfirm",
// "setExtension", "extension". Numbers cross as signed 32-bit integers (2.9 is 2), the style
// reads as unsigned; nothing is range-checked.
//
// Ownership: the object holds a share of its setting. Given a group's or room's own setting
// (setSetting), its setters change that group's setting; getSetting hands out a copy.
//
// Thread safety: loop thread only; the core setting locks itself against the threads of the
// group and chat-room managers.
#ifndef QUORVEX_QVNMUCSETTING_H
#define QUORVEX_QVNMUCSETTING_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVMucSetting.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNMucSetting : public QVNObjectWrap<QVNMucSetting> {
 public:
  static constexpr const char* kClassName = "QVMucSetting";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setSetting to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNMucSetting(const Napi::CallbackInfo& info);

  // Keeps the very setting given (shared, not copied).
  void setSetting(std::shared_ptr<QVMucSetting> setting) { mSetting = std::move(setting); }
  // A copy of the held setting; callers test hasSetting() first.
  QVMucSetting getSetting() const { return *mSetting; }
  bool hasSetting() const { return mSetting != nullptr; }

 private:
  template <auto Set>
  void set(const Napi::CallbackInfo& info);
  template <auto Get, class As = void>
  Napi::Value get(const Napi::CallbackInfo& info);

  std::shared_ptr<QVMucSetting> mSetting;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNMUCSETTING_H
